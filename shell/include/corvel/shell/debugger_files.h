// The debugger's files in the program folder: the trace, the profile, the memory dump, saved ranges
// and label files are named relative to it; the profile, the dump and a saved range replace an
// older file only once written whole. A typed name finds a file whose name differs in letter case.
#pragma once

#include "corvel/debugger/debugger.h"
#include "corvel/shell/files.h"

namespace corvel {

class ProgramFolderFiles final : public DebuggerFiles {
public:
    // Files in `folder`, which must outlive this.
    explicit ProgramFolderFiles(const ProgramFolder& programFolder) : folder(programFolder) {}
    bool WriteWhole(const std::string& name, std::string_view bytes) override {
        return WriteFileWhole(folder.Resolve(name), bytes);
    }
    FileHandle Create(const std::string& name) override;
    std::string FindName(const std::string& typed) override;
    std::optional<std::string> ReadWhole(const std::string& name, std::uintmax_t limit,
                                         std::string& why) override {
        return ReadRegularFile(folder.Resolve(name), &why, limit);
    }

private:
    const ProgramFolder& folder;
};

} // namespace corvel
