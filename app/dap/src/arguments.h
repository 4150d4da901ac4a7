// Reading a request's arguments: each of the type the protocol gives it, or a refusal that names
// the argument (RequestError, answered as the request's error response).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvel::dap {

class RequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `key` of `arguments`: none when absent or null.
std::optional<std::string> OptionalString(const nlohmann::json& arguments, const char* key);
std::string RequiredString(const nlohmann::json& arguments, const char* key);
bool OptionalBool(const nlohmann::json& arguments, const char* key, bool absent);
// A whole number from `low` to `high`.
std::int64_t OptionalInteger(const nlohmann::json& arguments, const char* key, std::int64_t absent,
                             std::int64_t low, std::int64_t high);
std::int64_t RequiredInteger(const nlohmann::json& arguments, const char* key, std::int64_t low,
                             std::int64_t high);
// An object or an array under `key`; an empty one when absent.
const nlohmann::json& OptionalObject(const nlohmann::json& arguments, const char* key);
const nlohmann::json& OptionalArray(const nlohmann::json& arguments, const char* key);

} // namespace corvel::dap
