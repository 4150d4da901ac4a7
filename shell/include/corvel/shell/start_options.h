// What the command line asks of the start of a run, the same in the window and headless: a saved
// state to restore, a program to load, where it starts, and a file to record its sound in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

// An address option's value (--run, --until, --debug-at): a hexadecimal address, the name of a
// label, or a source line as FILE:LINE. Text that reads as a hexadecimal number is the number, as in
// the debugger (ADD is 0x0ADD, never a label); text with a colon is a source line (no label has
// one). A name or a source line is looked up once the start-up pass has read the firmware's symbols
// and debug information and those of the program loaded.
struct AddressArgument {
    std::string text;
    std::optional<std::uint16_t> number; // when the text is a hexadecimal address
    std::string sourceFile;              // when it is FILE:LINE: the file,
    std::uint32_t sourceLine = 0;        //   and the line (from 1)

    // Reads `option`'s value `text`; a hexadecimal number beyond FFFF, a FILE:LINE without a line
    // number, or no text, sets `error`.
    static std::optional<AddressArgument> Read(std::string_view option, const std::string& text,
                                               std::string& error);
};

// The error for an address option whose name is no label, or whose source line has no code.
std::string UnknownAddressMessage(std::string_view option, const AddressArgument& argument);

struct StartOptions {
    std::optional<std::string> stateFile;     // --state FILE
    std::optional<std::string> loadFile;      // --load FILE[@ADDR]
    std::optional<std::uint16_t> loadAddress; //   its @ADDR
    std::optional<AddressArgument> runAt;     // --run ADDR or NAME
    std::optional<std::string> wavFile;       // --wav FILE
};

} // namespace corvel
