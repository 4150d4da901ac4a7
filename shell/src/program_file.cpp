// Reading programs of the four known kinds.
#include "corvel/shell/program_file.h"

#include "corvel/core/text.h"
#include "corvel/shell/files.h"

#include <filesystem>

namespace corvel {

namespace {

// Keeps the low 16 bits, so 0x12000 reads as 0x2000. ReadIntelHex adds "and beyond 64 KB" to its
// message for that reason.
std::string Hex4(unsigned value) {
    return "0x" + Hex(value & 0xFFFFu, 4);
}

// The extension with its dot, in lower case, or an empty string if there is none. Only A to Z are
// converted, so the result does not depend on the locale.
std::string Extension(std::string_view name) {
    const std::string extension = std::filesystem::path(name).extension().string();
    std::string lower;
    for (const char c : extension)
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return lower;
}

// Low byte first: the bytes 00 10 give 0x1000. The casts to unsigned keep a char of 0x80 or more
// from spreading its sign into the high byte. Both bytes must exist, so callers check the length
// first.
std::uint16_t Word(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// A refusal is a ProgramRead without a program, whose message starts with the file's name. A
// successful read has a program and an empty message.
ProgramRead Refuse(std::string_view name, const std::string& reason) {
    return ProgramRead{std::nullopt, std::string(name) + ": " + reason};
}

// One block of `bytes` at `address`, checked to lie below the device page.
ProgramRead OneBlock(std::string_view name, ProgramFormat format, std::uint16_t address,
                     std::string_view bytes, bool moved = false) {
    if (bytes.empty()) return Refuse(name, "holds no bytes to load");
    Program program;
    program.format = format;
    program.moved = moved;
    program.blocks.push_back(ProgramBlock{address, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    // The sum is one past the last byte, so a block may end right at the device page. It is formed
    // in more than 16 bits, because a wrapped sum would let a block near the top of memory pass.
    if (std::uint32_t{address} + bytes.size() > IoPageBase) {
        return Refuse(name,
                      "its bytes would reach " + Hex4(static_cast<unsigned>(address + bytes.size() - 1)) +
                          ": programs load below " + Hex4(IoPageBase) + ", where the device page begins");
    }
    return ProgramRead{std::move(program), {}};
}

// Intel HEX: data (00), end of file (01), extended segment (02) and linear (04) addresses, which
// must keep the data inside 64 KB, and the start addresses (03, 05).
ProgramRead ReadIntelHex(std::string_view name, std::string_view contents) {
    Program program;
    program.format = ProgramFormat::IntelHex;
    // Stays in force for all data records that follow, until another address record replaces it.
    std::uint32_t base = 0;
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t from = 0;
    // Reading stops at the end-of-file record, and whatever follows it is ignored.
    while (from < contents.size() && !ended) {
        std::size_t to = contents.find('\n', from);
        if (to == std::string_view::npos) to = contents.size();
        std::string_view line = contents.substr(from, to - from);
        from = to + 1;
        // Counted before blank lines are skipped, so that messages give the line number an editor
        // shows.
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty()) continue;
        const std::string where = "line " + std::to_string(lineNumber);
        if (line.front() != ':') return Refuse(name, where + " is not an Intel HEX record");
        line.remove_prefix(1);
        // Ten digits are the five bytes each record has: count, two offset bytes, type and
        // checksum. This lets the code below read bytes[0] to bytes[3] without further checks.
        if (line.size() < 10 || line.size() % 2 != 0) return Refuse(name, where + " is cut short");
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < line.size(); i += 2) {
            const int high = HexDigitValue(line[i]);
            const int low = HexDigitValue(line[i + 1]);
            if (high < 0 || low < 0)
                return Refuse(name, where + " holds a character that is not hexadecimal");
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        }
        // In :0300300002337A1E the count is 3 and there are 3 + 5 = 8 bytes. They add up to 0x100,
        // which is 0 in eight bits, so the checksum holds, and 02 33 7A belong at offset 0x0030.
        const std::size_t count = bytes[0];
        if (bytes.size() != count + 5)
            return Refuse(name, where + ": its length does not match its byte count");
        std::uint8_t sum = 0;
        for (const std::uint8_t byte : bytes)
            sum = static_cast<std::uint8_t>(sum + byte);
        if (sum != 0) return Refuse(name, where + " fails its checksum");
        // High byte first, unlike the header words that Word reads.
        const std::uint16_t offset = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t type = bytes[3];
        const std::vector<std::uint8_t> data(bytes.begin() + 4, bytes.end() - 1);
        switch (type) {
        case 0x00: {
            if (data.empty()) break;
            // Cannot wrap: the highest base, 0xFFFF0000, plus the highest offset, 0xFFFF, still
            // fits in 32 bits.
            const std::uint32_t address = base + offset;
            if (address + data.size() > IoPageBase) {
                return Refuse(name, where + " puts bytes at " + Hex4(static_cast<unsigned>(address)) +
                                        (address > 0xFFFF ? " and beyond 64 KB" : "") +
                                        ": programs load below " + Hex4(IoPageBase) +
                                        ", where the device page begins");
            }
            // A record that continues the latest block is joined to it, so a file in address order
            // becomes one block per gapless stretch. Records that jump back or overlap get blocks
            // of their own, kept in file order.
            ProgramBlock* last = program.blocks.empty() ? nullptr : &program.blocks.back();
            if (last && last->address + last->bytes.size() == address)
                last->bytes.insert(last->bytes.end(), data.begin(), data.end());
            else
                program.blocks.push_back(ProgramBlock{static_cast<std::uint16_t>(address), data});
            break;
        }
        case 0x01: ended = true; break;
        case 0x02:
        case 0x04:
            if (data.size() != 2) return Refuse(name, where + ": an address record holds two bytes");
            // A segment counts in steps of 16, so 0x0100 in a type 02 record gives base 0x1000. A
            // type 04 record holds the upper 16 bits: 0x0001 gives 0x10000. Such a base is
            // accepted here, and it is the data placed there that is refused.
            base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << (type == 0x02 ? 4 : 16);
            break;
        case 0x03:
        case 0x05: {
            if (data.size() != 4) return Refuse(name, where + ": a start record holds four bytes");
            // Type 03 holds a segment and an offset, so 0100:0200 gives 0x1000 + 0x0200 = 0x1200.
            // Type 05 holds one 32-bit address, high byte first. If a file has several start
            // records, the last one counts.
            const std::uint32_t start = type == 0x03
                                            ? (std::uint32_t{data[0]} << 12 | std::uint32_t{data[1]} << 4) +
                                                  (std::uint32_t{data[2]} << 8 | data[3])
                                            : std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                                                  std::uint32_t{data[2]} << 8 | data[3];
            if (start > 0xFFFF) return Refuse(name, where + " starts the program beyond 64 KB");
            program.start = static_cast<std::uint16_t>(start);
            break;
        }
        default: return Refuse(name, where + " is of an unknown record type");
        }
    }
    // A file cut off between two lines passes each check on its records, and this is the one that
    // catches it.
    if (!ended) return Refuse(name, "ends without its end-of-file record: it may be cut short");
    if (program.blocks.empty()) return Refuse(name, "holds no bytes to load");
    return ProgramRead{std::move(program), {}};
}

// The header is the load address and then the number of bytes, both low byte first: 00 10 03 00
// promises three bytes for 0x1000. A file that is too long is refused just like one that is too
// short.
ProgramRead ReadRamImage(std::string_view name, std::string_view contents,
                         std::optional<std::uint16_t> address) {
    if (contents.size() < 4) return Refuse(name, "is shorter than a RAM image's 4-byte header");
    const std::size_t promised = Word(contents, 2);
    const std::size_t held = contents.size() - 4;
    if (held != promised) {
        return Refuse(name, "holds " + std::to_string(held) + " bytes after its header, which promises " +
                                std::to_string(promised) + (held < promised ? ": it may be cut short" : ""));
    }
    // An address given by the user replaces the header's, and the program counts as moved only
    // when the two differ.
    return OneBlock(name, ProgramFormat::RamImage, address.value_or(Word(contents, 0)), contents.substr(4),
                    address && *address != Word(contents, 0));
}

bool LooksLikeIntelHex(std::string_view contents) {
    const std::size_t first = contents.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && contents[first] == ':';
}

} // namespace

// Splits FILE@ADDR at the last @, so a path may hold others before it. When the address cannot be
// read, `path` keeps the whole text and `error` is set.
ProgramName ParseProgramName(std::string_view text) {
    ProgramName result;
    result.path = std::string(text);
    const std::size_t at = text.rfind('@');
    std::error_code error;
    // A file that really has the whole text as its name comes first, so a name with an @ in it can
    // still be opened. With `error` passed, a failed lookup does not throw but counts as no such
    // file.
    if (at == std::string_view::npos || std::filesystem::exists(result.path, error)) return result;
    result.address = ParseAddress(text.substr(at + 1));
    if (!result.address) {
        result.error = "the part after @ is not an address from 0 to FFFF: ";
        result.error.append(text.substr(at + 1));
        return result;
    }
    result.path = std::string(text.substr(0, at));
    return result;
}

// Decides the kind by extension first, with Intel HEX also known by its leading colon, then by a
// given address, and last by length.
ProgramRead ReadProgram(std::string_view name, std::string_view contents,
                        std::optional<std::uint16_t> address) {
    const std::string extension = Extension(name);
    if (extension == ".hex" || extension == ".ihx" || extension == ".ihex" || LooksLikeIntelHex(contents)) {
        if (address) return Refuse(name, "is Intel HEX, which gives its own addresses: leave out @ADDR");
        return ReadIntelHex(name, contents);
    }
    if (extension == ".ram") return ReadRamImage(name, contents, address);
    if (extension == ".prg") {
        if (contents.size() < 2) return Refuse(name, "is shorter than its 2-byte load address");
        return OneBlock(name, ProgramFormat::LoadAddressHeader, address.value_or(Word(contents, 0)),
                        contents.substr(2), address && *address != Word(contents, 0));
    }
    // With an address and no known extension, all bytes are loaded as they are, including any that
    // look like a header.
    if (address) return OneBlock(name, ProgramFormat::Raw, *address, contents);
    // Without any other hint, a length that agrees with the header is taken as proof of a RAM
    // image: 7 bytes in all with 03 00 at offset 2 fit, as 4 + 3 = 7. The size test comes first
    // because Word needs four bytes here.
    if (contents.size() > 4 && contents.size() == 4u + Word(contents, 2))
        return ReadRamImage(name, contents, std::nullopt);
    ProgramRead refused =
        Refuse(name, "is not a RAM image, an Intel HEX file or a .prg file, so its bytes need "
                     "an address: name it as FILE@ADDR");
    // Sets this refusal apart from the others: the same file can be read once an address is given.
    refused.needsAddress = true;
    return refused;
}

namespace {

// The most a file called `name` may hold for the kind its name and `address` make it, and what
// the user is told of that kind. A name that tells no kind may be Intel HEX, the largest.
std::pair<std::uintmax_t, std::string> ProgramFileLimit(std::string_view name,
                                                        std::optional<std::uint16_t> address) {
    // These tests follow the order in ReadProgram and have to change with it, or a file would be
    // measured against the limit of another kind.
    const std::string extension = Extension(name);
    const std::string below = "a program that loads below " + Hex4(IoPageBase);
    if (extension == ".hex" || extension == ".ihx" || extension == ".ihex")
        return {IntelHexFileLimit, "an Intel HEX file"};
    if (extension == ".ram") return {RamImageFileLimit, "a RAM image"};
    if (extension == ".prg")
        return {RawProgramLimit + 2, "a .prg file (40 KB below " + Hex4(IoPageBase) + " and its address)"};
    if (address) return {RawProgramLimit, below};
    return {IntelHexFileLimit, "any program file"};
}

} // namespace

// The size limit is chosen from the name before anything is read, so that an oversized file is
// turned down by ReadRegularFile instead of being parsed.
ProgramRead ReadProgramFile(const std::string& path, std::optional<std::uint16_t> address) {
    const auto [limit, kind] = ProgramFileLimit(path, address);
    std::string why;
    const std::optional<std::string> contents = ReadRegularFile(path, &why, limit);
    if (!contents) {
        // These comparisons depend on the exact wording ReadRegularFile puts in `why`. If it
        // changes there, the messages here fall through to the general one.
        if (why == "no such file") return Refuse(path, "cannot be opened: no such file");
        if (why.starts_with("larger")) return Refuse(path, "is " + why + ", the most " + kind + " can be");
        return Refuse(path, "is " + why);
    }
    return ReadProgram(path, *contents, address);
}

// Does no range check of its own: it relies on ReadProgram having refused blocks that reach the
// device page. Blocks are copied in file order, so where two overlap the later one wins. The start
// address is left for the caller to use.
void StoreProgram(Machine& machine, const Program& program) {
    for (const ProgramBlock& block : program.blocks)
        std::copy(block.bytes.begin(), block.bytes.end(), machine.memory.begin() + block.address);
}

} // namespace corvel
