// The field rules of the Load RAM and Save RAM dialogs and of the capture dialog, without widgets:
// how the address and length fields are shown and read, which file the lists offer, and what OK
// asks the simulator to load or save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// An address or length as its field shows it: "0x%04X".
std::string FormatHexField(std::uint16_t value);

// An address or length field: its first 8 characters read as hexadecimal (blanks, a sign and a 0x
// prefix allowed, digits up to the first other character, none gives 0), cut to 16 bits.
std::uint16_t ParseHexField(std::string_view text);

// The file name a typed save name gives: at most 11 characters, everything from the first full stop
// replaced by ".ram" ("prog" -> "prog.ram", "prog.x.y" -> "prog.ram"); empty when `typed` is empty.
std::string RamFileNameFromTyped(std::string_view typed);

// The fields a file's header fills: address and length, or 0x0000 twice when there is no header.
struct HeaderFields {
    std::string address = "0x0000";
    std::string length = "0x0000";
};
HeaderFields HeaderFieldsFor(std::optional<std::uint16_t> address, std::optional<std::uint16_t> length);

// The RAM image files a dialog lists, and how to read one's header fields.
struct RamDialogFiles {
    std::vector<std::string> names;
    std::function<HeaderFields(const std::string& name)> headerFields;
};

// What the Load RAM dialog's OK asks for: the file, the address (none: the file's own) and the
// length (0: the file's own).
struct RamLoadRequest {
    std::string name;
    std::optional<std::uint16_t> address;
    std::uint16_t length = 0;
    // A file found with Browse instead, anywhere: loaded as a program file of any kind; the
    // fields above are then unused.
    std::string browsedPath;
};
// The load request from the list's selection and the two fields; none when no file is selected.
std::optional<RamLoadRequest> PlanRamLoad(const std::string& selectedName, std::string_view addressField,
                                          std::string_view lengthField);

// What the Save RAM dialog's OK asks for.
struct RamSaveRequest {
    std::string name;
    std::uint16_t address = 0;
    std::uint16_t length = 0;
};
// The save request: a typed name wins over the list; the selected file is only overwritten with
// the confirmation box set. None (nothing saved, no message) without an address, with length 0,
// without a name or with a block that starts at the device page or above.
std::optional<RamSaveRequest> PlanRamSave(std::string_view addressField, std::string_view lengthField,
                                          std::string_view typedName, bool confirmOverwrite,
                                          const std::string& selectedName);

// The capture dialog's OK: the name to open, or none when the field is empty (capture stays off).
std::optional<std::string> PlanCapture(std::string_view typedName);

} // namespace corvel
