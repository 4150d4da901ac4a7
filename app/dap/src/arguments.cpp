// A request's arguments, read by type.
#include "arguments.h"

namespace corvel::dap {

namespace {

// A key that is absent and one that is null come out alike, as nullptr. The pointer leads into
// `arguments` and is good only as long as that is.
const nlohmann::json* Find(const nlohmann::json& arguments, const char* key) {
    const auto found = arguments.find(key);
    if (found == arguments.end() || found->is_null()) return nullptr;
    return &*found;
}

// Never returns, so its callers may read the value right after their type check.
[[noreturn]] void Wrong(const char* key, const char* what) {
    throw RequestError(std::string("'") + key + "' must be " + what);
}

} // namespace

std::optional<std::string> OptionalString(const nlohmann::json& arguments, const char* key) {
    const nlohmann::json* value = Find(arguments, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) Wrong(key, "a string");
    return value->get<std::string>();
}

// Find runs first, so OptionalString has a value to give here or throws for a wrong type; the
// dereference never meets an empty optional.
std::string RequiredString(const nlohmann::json& arguments, const char* key) {
    if (!Find(arguments, key)) throw RequestError(std::string("'") + key + "' is missing");
    return *OptionalString(arguments, key);
}

bool OptionalBool(const nlohmann::json& arguments, const char* key, bool absent) {
    const nlohmann::json* value = Find(arguments, key);
    if (!value) return absent;
    if (!value->is_boolean()) Wrong(key, "true or false");
    return value->get<bool>();
}

std::int64_t OptionalInteger(const nlohmann::json& arguments, const char* key, std::int64_t absent,
                             std::int64_t low, std::int64_t high) {
    const nlohmann::json* value = Find(arguments, key);
    if (!value) return absent;
    const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!value->is_number_integer()) Wrong(key, range.c_str());
    // A number above `high` is refused while still unsigned: 18446744073709551615 converted to a
    // signed 64-bit number would be -1 and could pass a range that starts below zero.
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        Wrong(key, range.c_str());
    const auto number = value->get<std::int64_t>();
    if (number < low || number > high) Wrong(key, range.c_str());
    return number;
}

std::int64_t RequiredInteger(const nlohmann::json& arguments, const char* key, std::int64_t low,
                             std::int64_t high) {
    if (!Find(arguments, key)) throw RequestError(std::string("'") + key + "' is missing");
    // The 0 is never given back, as the key is known to be there.
    return OptionalInteger(arguments, key, 0, low, high);
}

// The reference is to a part of `arguments` or to one shared empty object, so nothing is copied;
// the caller must keep `arguments` alive while it uses the result.
const nlohmann::json& OptionalObject(const nlohmann::json& arguments, const char* key) {
    static const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json* value = Find(arguments, key);
    if (!value) return empty;
    if (!value->is_object()) Wrong(key, "an object");
    return *value;
}

const nlohmann::json& OptionalArray(const nlohmann::json& arguments, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json* value = Find(arguments, key);
    if (!value) return empty;
    if (!value->is_array()) Wrong(key, "an array");
    return *value;
}

} // namespace corvel::dap
