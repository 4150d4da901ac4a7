// The debugger's files in the program folder.
#include "corvel/shell/debugger_files.h"

#include "corvel/core/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvel {

namespace {
// A trace grows by a line per step: written in large blocks.
constexpr std::size_t TraceBufferBytes = 1 << 16;
} // namespace

FileHandle ProgramFolderFiles::Create(const std::string& name) {
    FileHandle file(std::fopen(folder.Resolve(name).c_str(), "w"));
    if (file) std::setvbuf(file.get(), nullptr, _IOFBF, TraceBufferBytes);
    return file;
}

std::string ProgramFolderFiles::FindName(const std::string& typed) {
    if (typed.empty() || typed.find('/') != std::string::npos) return typed;
    std::error_code error;
    if (std::filesystem::exists(folder.Resolve(typed), error)) return typed;
    std::string found;
    // Increments that fail end the look; nothing here throws.
    for (std::filesystem::directory_iterator entry(folder.Path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (EqualsIgnoringCase(name, typed) && (found.empty() || name < found)) found = name;
    }
    return found.empty() ? typed : found;
}

} // namespace corvel
