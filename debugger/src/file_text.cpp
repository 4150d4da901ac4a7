// Reading the debugger's input files.
#include "file_text.h"

#include "corvel/core/file_handle.h"

#include <cstdio>
#include <sys/stat.h>

namespace corvel {

std::optional<std::string> ReadFileText(const std::string& path, std::uintmax_t limit,
                                        FileTextProblem& problem) {
    problem = FileTextProblem::None;
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        problem = FileTextProblem::Missing;
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit) {
        problem = FileTextProblem::TooLarge;
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (text.size() + count > limit) { // it grew while read
            problem = FileTextProblem::TooLarge;
            return std::nullopt;
        }
        text.append(buffer, count);
    }
    if (std::ferror(file.get())) {
        problem = FileTextProblem::Unreadable;
        return std::nullopt;
    }
    return text;
}

std::string WithExtension(std::string_view path, std::string_view extension) {
    const std::size_t nameStart = path.find_last_of('/') + 1; // npos + 1 is 0
    const std::size_t dot = path.find_last_of('.');
    const std::size_t stem = dot != std::string_view::npos && dot >= nameStart ? dot : path.size();
    return std::string(path.substr(0, stem)).append(extension);
}

} // namespace corvel
