// The address options of the command line: hexadecimal addresses, labels and source lines.
#include "corvel/shell/start_options.h"

#include "corvel/core/text.h"

namespace corvel {

namespace {

// True when `text` is written as a hexadecimal number, with or without 0x or $, of any length.
bool ReadsAsNumber(std::string_view text) {
    text = WithoutHexPrefix(text);
    // The length is left open on purpose: 12345 still counts as a number, so Read can refuse it
    // instead of taking it for a label. A label spelt only in hex digits, such as FACE, counts as
    // a number too.
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

} // namespace

std::optional<AddressArgument> AddressArgument::Read(std::string_view option, const std::string& text,
                                                     std::string& error) {
    if (text.empty()) {
        error = std::string(option) + " needs a value";
        return std::nullopt;
    }
    AddressArgument argument;
    argument.text = text;
    // The last colon splits the text, so a file name may hold colons itself: C:\a.s:12 gives
    // C:\a.s and 12. Text with a colon is either a source line or an error, never a label.
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        const std::string_view line = std::string_view(text).substr(colon + 1);
        // Nine digits at most, 999999999, fit 32 bits, so std::stoul cannot throw. Anything else
        // becomes 0 and is refused like a typed 0.
        const bool lineNumber = !line.empty() && line.size() <= 9 &&
                                line.find_first_not_of("0123456789") == std::string_view::npos;
        argument.sourceLine = lineNumber ? static_cast<std::uint32_t>(std::stoul(std::string(line))) : 0;
        argument.sourceFile = text.substr(0, colon);
        if (argument.sourceLine != 0 && !argument.sourceFile.empty()) return argument;
        error =
            std::string(option) + " takes a source line as FILE:LINE, with a line number from 1, not " + text;
        return std::nullopt;
    }
    // START, say, is no hex number: it goes back as text without a number, and whether such a
    // label exists is not checked here.
    if (!ReadsAsNumber(text)) return argument;
    argument.number = ParseAddress(text);
    if (argument.number) return argument;
    error = std::string(option) + " takes a hexadecimal address from 0 to FFFF or a label, not " + text;
    return std::nullopt;
}

std::string UnknownAddressMessage(std::string_view option, const AddressArgument& argument) {
    if (argument.sourceLine != 0)
        return std::string(option) + ": " + argument.text +
               " is no source line with code in the debug information of the firmware or the program loaded";
    return std::string(option) + ": " + argument.text +
           " is neither a hexadecimal address nor a label of the firmware or the program loaded";
}

} // namespace corvel
