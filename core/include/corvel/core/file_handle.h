// An open C stream that closes itself. Shared by every layer that reads or appends a file.
#pragma once

#include <cstdio>
#include <memory>

namespace corvel {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace corvel
