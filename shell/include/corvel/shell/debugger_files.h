// The debugger's files in the program folder: the trace, the profile and the memory dump are named
// relative to it, and the profile and the dump replace an older file only once written whole.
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

private:
    const ProgramFolder& folder;
};

} // namespace corvel
