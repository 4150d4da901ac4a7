// Field rules of the RAM image and capture dialogs.
#include "corvel/dialogs/ram_dialog_rules.h"

#include "corvel/core/machine.h"
#include "corvel/core/text.h"

namespace corvel {

std::string FormatHexField(std::uint16_t value) {
    return "0x" + Hex(value, 4);
}

std::uint16_t ParseHexField(std::string_view text) {
    // The cast keeps the low 16 bits, so "12345" gives 0x2345 and "-1" gives 0xFFFF.
    return static_cast<std::uint16_t>(ReadLeadingNumber(text.substr(0, 8), 16, true).Bits());
}

std::string RamFileNameFromTyped(std::string_view typed) {
    // The cut comes before the search for a full stop, so "longfilename.x" becomes
    // "longfilenam.ram".
    typed = typed.substr(0, 11);
    if (typed.empty()) return {};
    // Without a full stop, find returns npos and substr keeps the whole name.
    return std::string(typed.substr(0, typed.find('.'))) + ".ram";
}

HeaderFields HeaderFieldsFor(std::optional<std::uint16_t> address, std::optional<std::uint16_t> length) {
    HeaderFields fields;
    // One value alone counts as no header: both fields then stay 0x0000.
    if (address && length) {
        fields.address = FormatHexField(*address);
        fields.length = FormatHexField(*length);
    }
    return fields;
}

std::optional<RamLoadRequest> PlanRamLoad(const std::string& selectedName, std::string_view addressField,
                                          std::string_view lengthField) {
    if (selectedName.empty()) return std::nullopt;
    RamLoadRequest request;
    request.name = selectedName;
    // Only an empty field leaves the address to the file; text without digits, such as "xyz", asks
    // for address 0.
    if (!addressField.empty()) request.address = ParseHexField(addressField);
    if (!lengthField.empty()) request.length = ParseHexField(lengthField);
    return request;
}

std::optional<RamSaveRequest> PlanRamSave(std::string_view addressField, std::string_view lengthField,
                                          std::string_view typedName, bool confirmOverwrite,
                                          const std::string& selectedName) {
    if (addressField.empty()) return std::nullopt;
    RamSaveRequest request;
    request.address = ParseHexField(addressField);
    if (!lengthField.empty()) request.length = ParseHexField(lengthField);
    // Catches an empty length field as well as a typed 0 or "10000", which is cut to 0.
    if (request.length == 0) return std::nullopt;
    request.name = RamFileNameFromTyped(typedName);
    // A list name is used as it stands, without the cut or the ".ram" ending.
    if (request.name.empty() && confirmOverwrite) request.name = selectedName;
    if (request.name.empty() || request.address >= IoPageBase) return std::nullopt;
    return request;
}

std::optional<std::string> PlanCapture(std::string_view typedName) {
    if (typedName.empty()) return std::nullopt;
    // Unlike a save name, this keeps its full length and its own extension.
    return std::string(typedName);
}

} // namespace corvel
