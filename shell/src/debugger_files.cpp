// The debugger's files in the program folder.
#include "corvel/shell/debugger_files.h"

#include <cstdio>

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

} // namespace corvel
