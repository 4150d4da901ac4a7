// The address options of the command line.
#include "corvel/shell/start_options.h"

#include "corvel/core/text.h"

namespace corvel {

namespace {

// True when `text` is written as a hexadecimal number, with or without 0x or $, of any length.
bool ReadsAsNumber(std::string_view text) {
    text = WithoutHexPrefix(text);
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

} // namespace

std::optional<AddressArgument> AddressArgument::Read(std::string_view option, const std::string& text,
                                                     std::string& error) {
    if (text.empty()) {
        error = std::string(option) + " needs a value";
        return std::nullopt;
    }
    AddressArgument argument{text, std::nullopt};
    if (!ReadsAsNumber(text)) return argument;
    argument.number = ParseAddress(text);
    if (argument.number) return argument;
    error = std::string(option) + " takes a hexadecimal address from 0 to FFFF or a label, not " + text;
    return std::nullopt;
}

std::string UnknownAddressMessage(std::string_view option, const AddressArgument& argument) {
    return std::string(option) + ": " + argument.text +
           " is neither a hexadecimal address nor a label of the firmware or the program loaded";
}

} // namespace corvel
