// Programs from anywhere: each kind of file read to its blocks, and each kind of damage refused with
// a message that names the file and the reason.
#include "corvel/shell/program_file.h"
#include "corvel/test/hang_guard.h"
#include "corvel/test/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvel {
namespace {

using namespace std::string_literals;

// The blocks of a program as "ADDR:BYTES" texts, e.g. "0400:A9 42".
std::vector<std::string> Blocks(const Program& program) {
    std::vector<std::string> texts;
    for (const ProgramBlock& block : program.blocks) {
        // Room for the longer of the two uses: four hex digits, a colon and the terminating zero
        // take six characters.
        char text[8];
        std::snprintf(text, sizeof text, "%04X:", block.address);
        // Copied out at once, because the loop below reuses the buffer for each byte.
        std::string line = text;
        for (std::size_t i = 0; i < block.bytes.size(); ++i) {
            std::snprintf(text, sizeof text, i == 0 ? "%02X" : " %02X", block.bytes[i]);
            line += text;
        }
        texts.push_back(line);
    }
    return texts;
}

TEST(ProgramFile, EachKindIsReadToItsBlocks) {
    const struct {
        const char* name;
        // A std::string made with the s suffix keeps zero bytes; a plain literal would end at the
        // first one, and most headers here contain one.
        std::string contents;
        // With no value, the address comes from the file itself; a given one takes its place, so
        // the header's 0x0300 becomes 0x0500. Raw bytes have no address of their own and need one.
        std::optional<std::uint16_t> address;
        ProgramFormat format;
        // Header numbers are stored low byte first. 00 03 02 00 means address 0x0300 and length 2;
        // 10 00 03 00 means 0x0010 and length 3, which the three bytes that follow match. In the
        // first Intel HEX case, three bytes at 0x0030 end where the record at 0x0033 begins, so
        // they join, while 0x0040 leaves a gap after 0x0034.
        std::vector<std::string> blocks;
    } cases[] = {
        {"prog.RAM", "\x00\x03\x02\x00\xA9\x42"s, std::nullopt, ProgramFormat::RamImage, {"0300:A9 42"}},
        {"prog.ram", "\x00\x03\x02\x00\xA9\x42"s, 0x0500, ProgramFormat::RamImage, {"0500:A9 42"}},
        // A RAM image under another name, known by its size matching its header exactly.
        {"saved.bin",
         "\x10\x00\x03\x00\x01\x02\x03"s,
         std::nullopt,
         ProgramFormat::RamImage,
         {"0010:01 02 03"}},
        {"game.prg", "\x01\x08\xEA\x60"s, std::nullopt, ProgramFormat::LoadAddressHeader, {"0801:EA 60"}},
        {"game.PRG", "\x01\x08\xEA\x60"s, 0x2000, ProgramFormat::LoadAddressHeader, {"2000:EA 60"}},
        {"code.bin", "\xA9\x00\x60"s, 0x1234, ProgramFormat::Raw, {"1234:A9 00 60"}},
        // Intel HEX: records joined where they meet, a gap starts a new block, an extended linear
        // address of 0 changes nothing, a start record gives the entry, CR LF line ends.
        {"prog.hex",
         ":020000040000FA\r\n:0300300002337A1E\r\n:02003300C0DE2D\r\n:02004000AABB59\r\n:"
         "0400000500000040B7\r\n"
         ":00000001FF\r\n",
         std::nullopt,
         ProgramFormat::IntelHex,
         {"0030:02 33 7A C0 DE", "0040:AA BB"}},
        // Known by its first character whatever its name; blank lines pass.
        {"from-the-monitor.txt",
         "\n:0100FF0042BE\n\n:00000001FF",
         std::nullopt,
         ProgramFormat::IntelHex,
         {"00FF:42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRead read = ReadProgram(c.name, c.contents, c.address);
        // Ends the test before the empty program is dereferenced, and prints the reader's own
        // reason.
        ASSERT_TRUE(read.program) << read.error;
        EXPECT_EQ(read.program->format, c.format);
        EXPECT_EQ(Blocks(*read.program), c.blocks);
    }
    // The start record's four data bytes, 00000040, are the entry address, high byte first. It
    // comes before the data record here, so its place among the records does not matter.
    EXPECT_EQ(ReadProgram("start.hex", ":0400000500000040B7\n:01004000EAD5\n:00000001FF", {}).program->start,
              0x0040);
}

TEST(ProgramFile, DamageIsRefusedWithTheReason) {
    // The last address counts, not the end: 0x9F00 plus 0x200 bytes reaches 0xA0FF, and 0x9F80
    // plus 0x100 bytes reaches 0xA07F, both past the limit of 0x9FFF.
    const struct {
        const char* name;
        // A record's bytes, checksum included, add up to 0 modulo 256. 03 00 30 00 02 33 7A add up
        // to 0xE2, so 1E is right and 1F is refused. The records with a bad address or type carry
        // correct checksums, so that they are refused for the reason under test.
        std::string contents;
        // An Intel HEX file carries its addresses in its records, so a given address is refused
        // instead of moving the program.
        std::optional<std::uint16_t> address;
        // A part of the message, looked for below. The record that claims four bytes but holds
        // three has a wrong sum as well, yet its length is what is reported. ":junk" stands after
        // the end-of-file record and draws no complaint of its own; that file is refused because
        // it holds no bytes.
        const char* reason;
    } cases[] = {
        {"prog.ram", "\x00\x03"s, std::nullopt, "shorter than a RAM image's 4-byte header"},
        {"prog.ram", "\x00\x03\x04\x00\xA9"s, std::nullopt,
         "holds 1 bytes after its header, which promises 4"},
        {"prog.ram", "\x00\x03\x01\x00\xA9\x42"s, std::nullopt,
         "holds 2 bytes after its header, which promises 1"},
        {"prog.ram", "\x00\x9F\x00\x02"s + std::string(0x200, '\xEA'), std::nullopt, "would reach 0xA0FF"},
        {"plain.bin", "\xA9\x00\x60"s, std::nullopt, "need an address: name it as FILE@ADDR"},
        {"empty.bin", "", 0x0200, "holds no bytes"},
        {"big.bin", std::string(0x100, '\xEA'), 0x9F80, "would reach 0xA07F"},
        {"game.prg", "\x01"s, std::nullopt, "shorter than its 2-byte load address"},
        {"prog.hex", ":0300300002337A1F\n:00000001FF\n", std::nullopt, "line 1 fails its checksum"},
        {"prog.hex", ":0300300002337A1E\n", std::nullopt, "without its end-of-file record"},
        {"prog.hex", ":0300300002337A1E\n:00000001FF\n", 0x0200, "leave out @ADDR"},
        {"prog.hex", ":03003000023G7A1E\n", std::nullopt, "line 1 holds a character that is not hexadecimal"},
        {"prog.hex", ":0400300002337A1E\n", std::nullopt, "line 1: its length does not match"},
        {"prog.hex", "\n\n:00000001FF\n:junk", std::nullopt, "holds no bytes"},
        {"prog.hex", ":01A00000421D\n:00000001FF\n", std::nullopt, "line 1 puts bytes at 0xA000"},
        {"prog.hex", ":020000040001F9\n:0100000042BD\n:00000001FF\n", std::nullopt, "beyond 64 KB"},
        {"prog.hex", "hello\n", std::nullopt, "line 1 is not an Intel HEX record"},
        {"prog.hex", ":0100000642B7\n:00000001FF\n", std::nullopt, "unknown record type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const ProgramRead read = ReadProgram(c.name, c.contents, c.address);
        EXPECT_FALSE(read.program);
        // rfind with position 0 matches only at the very start, so the message has to begin with
        // the file's name.
        EXPECT_EQ(read.error.rfind(std::string(c.name) + ": ", 0), 0u) << read.error;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    }
}

// Each kind is refused by its size before it is read, with the limit named (sparse files: no disk
// is used); a file just within its limit is read.
TEST(ProgramFile, AFileLargerThanItsKindCanBeIsRefusedUnread) {
    const test::HangGuard guard;
    const test::TemporaryFolder folder;
    const struct {
        const char* name;
        // Each refused size but one is a single byte over its limit. A RAM image may have 4 header
        // bytes and the 65535 that a 16-bit length can state, 65539 together; a .prg file has 2
        // address bytes and 40960 more. The 3 GB file needs a type wider than a 32-bit int.
        std::uintmax_t size;
        std::optional<std::uint16_t> address;
        const char* reason; // none: read, whatever its bytes then make of it
    } cases[] = {
        {"big.hex", (1 << 20) + 1, std::nullopt, "is larger than 1 MB, the most an Intel HEX file can be"},
        {"big.ram", 65540, std::nullopt, "is larger than 65539 bytes, the most a RAM image can be"},
        {"big.prg", 40963, std::nullopt,
         "is larger than 40962 bytes, the most a .prg file (40 KB below 0xA000 and its address) can be"},
        {"big.bin", 40961, 0x0000, "is larger than 40 KB, the most a program that loads below 0xA000 can be"},
        {"huge.bin", std::uintmax_t{3} << 30, std::nullopt,
         "is larger than 1 MB, the most any program file can be"},
        {"fits.bin", 40960, 0x0000, nullptr},
        {"fits.prg", 40962, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        // resize_file works only on a file that exists, so an empty one is made first. The added
        // part reads as zeros, which gives fits.prg the load address 0x0000 and its last byte the
        // address 0x9FFF.
        folder.Write(c.name, "");
        std::filesystem::resize_file(path, c.size);
        const ProgramRead read = ReadProgramFile(path, c.address);
        // The files within their limits have no message to compare; it is enough that they are
        // read.
        if (!c.reason) {
            EXPECT_TRUE(read.program) << read.error;
            continue;
        }
        EXPECT_FALSE(read.program);
        // The whole message is compared, and it begins with the full path, since ReadProgramFile
        // was given the path and not the bare name.
        EXPECT_EQ(read.error, path + ": " + c.reason);
    }
}

TEST(ProgramFile, NamesAndAddressesFromTheCommandLine) {
    // The address follows the @ and is not part of the path. A name without @ yields no address,
    // while text after it that is not an address yields an error.
    const ProgramName raw = ParseProgramName("build/out.bin@0x0400");
    EXPECT_EQ(raw.path, "build/out.bin");
    EXPECT_EQ(raw.address, 0x0400);
    EXPECT_EQ(ParseProgramName("prog.RAM").address, std::nullopt);
    EXPECT_NE(ParseProgramName("out.bin@where").error.find("not an address"), std::string::npos);
    EXPECT_EQ(ReadProgramFile("/no/such/file.bin", 0x0200).error,
              "/no/such/file.bin: cannot be opened: no such file");
    // A directory exists and can even be opened on POSIX systems, so it needs a refusal of its
    // own, apart from that of a missing file.
    EXPECT_NE(ReadProgramFile("/tmp", 0x0200).error.find("not an ordinary file"), std::string::npos);
}

} // namespace
} // namespace corvel
