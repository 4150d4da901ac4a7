// Programs from anywhere: a file named on the command line or dropped on the window, loaded into
// memory whatever tool made it. Four kinds are known:
//   - our RAM image (a 4-byte header of address and length, then the block), by its .RAM name or,
//     under any name, when its size is exactly its header's length plus the header;
//   - Intel HEX, by its records (lines starting with ':'), each checked against its checksum;
//   - a binary with a 2-byte load-address header, as the cc65 tools write for many targets, by
//     its .prg name;
//   - a raw binary, at the address the user gives with FILE@ADDR.
// A file that fits none, or fits one badly, is refused with a message that names the file and the
// reason; nothing is loaded then.
#pragma once

#include "corvel/core/machine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

enum class ProgramFormat : std::uint8_t { RamImage, IntelHex, LoadAddressHeader, Raw };

// Bytes for consecutive addresses from `address` on.
struct ProgramBlock {
    std::uint16_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct Program {
    ProgramFormat format = ProgramFormat::Raw;
    std::vector<ProgramBlock> blocks;
    // The entry an Intel HEX start-address record gives, if any.
    std::optional<std::uint16_t> start;
    // Loaded somewhere else than the file's own address (FILE@ADDR on a RAM image or .prg file):
    // the labels the program was built with do not fit it.
    bool moved = false;
};

// The largest file of each kind, looked at before it is read: an Intel HEX file of a whole 40 KB
// program is about 110 KB; a RAM image holds its 4-byte header and at most 64 KB; the others at
// most what fits below the device page, and a .prg file its 2-byte load address besides.
inline constexpr std::uintmax_t IntelHexFileLimit = 1 << 20;
inline constexpr std::uintmax_t RamImageFileLimit = 4 + 0xFFFF;
inline constexpr std::uintmax_t RawProgramLimit = IoPageBase;

// A program, or why there is none.
struct ProgramRead {
    std::optional<Program> program;
    std::string error; // names the file and the reason; empty with a program
    // The file was refused only because its bytes need an address (a raw binary without @ADDR).
    bool needsAddress = false;
};

// "FILE" or "FILE@ADDR": the file and the address. A name holding '@' that names an existing file
// is taken whole.
struct ProgramName {
    std::string path;
    std::optional<std::uint16_t> address;
    std::string error; // set when the address after '@' is not an address
};
ProgramName ParseProgramName(std::string_view text);

// Reads `contents`, the bytes of the file called `name` (whose extension tells a RAM image and a
// load-address header apart from raw bytes), placing a raw binary or a RAM image at `address`.
ProgramRead ReadProgram(std::string_view name, std::string_view contents,
                        std::optional<std::uint16_t> address);
// The same for the ordinary file at `path`, refused unread when it is larger than its kind (by
// its name and `address`) can be.
ProgramRead ReadProgramFile(const std::string& path, std::optional<std::uint16_t> address);

// Stores the program's blocks straight into memory, past the CPU's write rules as a RAM image load
// does. Every block lies below the device page (ReadProgram refuses others).
void StoreProgram(Machine& machine, const Program& program);

} // namespace corvel
