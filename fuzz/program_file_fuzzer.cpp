// Program files of any kind as --load and a drop on the window read them: a refused file gets a
// reason that names the file and gives no program; an accepted one is non-empty blocks below the
// device page, storing it changes exactly the blocks' bytes, and the same blocks written as an
// Intel HEX file read back as they were. A raw binary refused for want of an address is taken
// with one.
#include "corvel/shell/program_file.h"
#include "fuzz_support.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

using namespace corvel;

using Memory = std::array<std::uint8_t, 0x10000>;

// The blocks as Intel HEX: data records of up to 16 bytes, the start address, the end.
std::string AsIntelHex(const Program& program) {
    std::string text;
    const auto record = [&text](std::uint8_t type, std::uint16_t offset, const std::uint8_t* data,
                                std::size_t count) {
        std::uint8_t sum = static_cast<std::uint8_t>(count + (offset >> 8) + offset + type);
        char field[16];
        std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(count), offset, type);
        text += field;
        for (std::size_t k = 0; k < count; ++k) {
            std::snprintf(field, sizeof field, "%02X", data[k]);
            text += field;
            sum = static_cast<std::uint8_t>(sum + data[k]);
        }
        std::snprintf(field, sizeof field, "%02X\n", static_cast<std::uint8_t>(0x100 - sum));
        text += field;
    };
    for (const ProgramBlock& block : program.blocks) {
        for (std::size_t at = 0; at < block.bytes.size(); at += 16) {
            record(0x00, static_cast<std::uint16_t>(block.address + at), block.bytes.data() + at,
                   std::min<std::size_t>(16, block.bytes.size() - at));
        }
    }
    if (program.start) {
        const std::uint8_t start[4] = {0, 0, static_cast<std::uint8_t>(*program.start >> 8),
                                       static_cast<std::uint8_t>(*program.start)};
        record(0x05, 0, start, 4);
    }
    record(0x01, 0, nullptr, 0);
    return text;
}

bool SameBlocks(const Program& a, const Program& b) {
    return std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(), b.blocks.end(),
                      [](const ProgramBlock& x, const ProgramBlock& y) {
                          return x.address == y.address && x.bytes == y.bytes;
                      });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto machine = std::make_unique<Machine>();
    static const Memory pattern = [] {
        Memory memory{};
        for (std::uint32_t address = 0; address < memory.size(); ++address)
            memory[address] = static_cast<std::uint8_t>(address * 7 + 3);
        return memory;
    }();
    // The first three bytes: the file name's extension and whether an address is given, then the
    // address; the rest is the file.
    if (size < 3) return 0;
    static constexpr const char* Names[] = {"PROG",     "prog.ram", "prog.hex", "prog.prg",
                                            "prog.bin", "PROG.RAM", "prog.ihx", "dir.x/PROG.PRG"};
    const std::string name = Names[data[0] & 7];
    const std::optional<std::uint16_t> address =
        (data[0] & 8) != 0 ? std::optional(static_cast<std::uint16_t>(data[1] | data[2] << 8)) : std::nullopt;
    const std::string_view contents = fuzz::AsText(data + 3, size - 3);

    const ProgramRead read = ReadProgram(name, contents, address);
    if (!read.program) {
        fuzz::Check(read.error.starts_with(name + ": ") && read.error.size() > name.size() + 2,
                    "a refused file is told by its name and a reason");
        if (read.needsAddress) {
            fuzz::Check(!address, "only a file without an address needs one");
            const ProgramRead placed = ReadProgram(name, contents, 0x0000);
            fuzz::Check(placed.program.has_value() == (!contents.empty() && contents.size() <= IoPageBase),
                        "a raw binary is taken at an address when it fits below the device page");
        }
        return 0;
    }
    const Program& program = *read.program;
    fuzz::Check(read.error.empty(), "an accepted file has no error");
    fuzz::Check(!program.blocks.empty(), "an accepted program has bytes");
    Memory expected = pattern;
    for (const ProgramBlock& block : program.blocks) {
        fuzz::Check(!block.bytes.empty(), "no block is empty");
        fuzz::Check(block.address + block.bytes.size() <= IoPageBase,
                    "every block lies below the device page");
        std::copy(block.bytes.begin(), block.bytes.end(), expected.begin() + block.address);
    }
    fuzz::Check(!program.moved || address, "only a given address moves a program");
    machine->memory = pattern;
    StoreProgram(*machine, program);
    fuzz::Check(machine->memory == expected, "storing a program changes exactly its blocks' bytes");

    const ProgramRead again = ReadProgram("again.hex", AsIntelHex(program), std::nullopt);
    fuzz::Check(again.program && SameBlocks(*again.program, program) && again.program->start == program.start,
                "the blocks written as Intel HEX read back the same");
    return 0;
}
