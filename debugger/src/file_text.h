// Reading the debugger's input files whole, within a size limit, and naming a program's companion
// files (the symbol file, the debug information) after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

enum class FileTextProblem : std::uint8_t { None, Missing, TooLarge, Unreadable };

// The bytes of the file at `path`, none when it cannot be opened (`problem` Missing), is larger
// than `limit` bytes, also when it grows past it while read (TooLarge), or fails while read
// (Unreadable).
std::optional<std::string> ReadFileText(const std::string& path, std::uintmax_t limit,
                                        FileTextProblem& problem);

// `path` with the extension of its file name replaced by `extension` (".sym"), added when the name
// has none.
std::string WithExtension(std::string_view path, std::string_view extension);

} // namespace corvel
