// Where the program's files live. Every file the program opens is named relative to one folder,
// the program folder, and resolved here: a folder given on the command line, the user's data folder
// for an installed program, or the executable's own folder for a program run where it was built.
#pragma once

#include "corvel/core/file_handle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// How the program folder is chosen, as --help tells it.
inline constexpr const char* ProgramFolderHelp =
    "Files: settings, firmware, RAM images and captures live in the program folder: DIR of --folder\n"
    "(it must exist); for an installed program $XDG_DATA_HOME/corvel (~/.local/share/corvel), given the\n"
    "installed firmware, symbol file and demos it lacks at each start; else the program's own folder\n"
    "(the build tree) while it is writable.\n";

class ProgramFolder {
public:
    // The folder `folder`; its text ends in a separator.
    explicit ProgramFolder(const std::filesystem::path& folder);

    // The folder's path, ending in its separator.
    const std::string& Path() const { return folderText; }
    // The full path of `name` inside the folder: the folder's text followed by the name as given.
    std::string Resolve(std::string_view name) const { return folderText + std::string(name); }
    // A file named on the command line: an absolute path as it is; a relative one from the current
    // folder when it exists there, else inside the program folder.
    std::string ResolveCommandLine(const std::string& name) const;

private:
    std::string folderText;
};

// What the process knows when it looks for its folder.
struct ProgramFolderSources {
    std::filesystem::path executablePath;              // this program's executable
    bool executableFolderWritable = false;             // an installed program's folder is not
    std::optional<std::filesystem::path> chosenFolder; // --folder DIR
    std::optional<std::string> xdgDataHome;            // $XDG_DATA_HOME
    std::optional<std::string> home;                   // $HOME
};

struct ProgramFolderChoice {
    std::filesystem::path folder;
    // Set when the user's data folder was made and seeded on this run: what to tell the user.
    std::optional<std::string> notice;
    // Set when installed files could not be copied into the user's data folder: what to warn of.
    std::optional<std::string> warning;
    // Set when no usable folder could be found or made: what went wrong.
    std::optional<std::string> error;
    // The error is about the folder named on the command line (a usage error).
    bool chosenFolderMissing = false;
};

// What is wrong with `folder` as a folder named on the command line (it must exist); none when it
// is one.
std::optional<std::string> ChosenFolderProblem(const std::filesystem::path& folder);

// Chooses the program folder:
//   - the chosen folder (--folder) when given; it must exist and is never made;
//   - for an installed program, whose data lies in ../share/corvel beside its folder, the user's
//     data folder ($XDG_DATA_HOME/corvel or ~/.local/share/corvel);
//   - else the executable's own folder when it is writable (the build tree, a copied folder);
//   - else the user's data folder.
// The user's data folder is made on first use; the firmware (*.rom) with its symbol (*.sym) and
// debug information (*.dbg) files and its source (*.s, *.inc), and the RAM image (*.RAM) files
// installed with the program (in ../share/corvel, else beside the executable) that it lacks are
// copied into it at every start, each whole or not at all. Files already there are kept.
ProgramFolderChoice ChooseProgramFolder(const ProgramFolderSources& sources);

// The sources of this process: /proc/self/exe and the environment.
ProgramFolderSources CurrentProgramFolderSources(std::optional<std::filesystem::path> chosenFolder);

// The names of the RAM image files in `folder`: ordinary files whose extension is .RAM in any letter
// case, sorted.
std::vector<std::string> ListRamFiles(const ProgramFolder& folder);
// The names of the firmware files in `folder`: ordinary files whose extension is .ROM in any letter
// case, sorted.
std::vector<std::string> ListFirmwareFiles(const ProgramFolder& folder);

// Opens `path` for reading when it names a regular file (a link to one included); null for anything
// else, with `why` set when given: "no such file", "not an ordinary file" (a folder or a device is
// never read as a file) or "cannot be read". A FIFO or a device is never waited on: the program
// would hang at its open or first read.
FileHandle OpenRegularFile(const std::string& path, std::string* why = nullptr);
// The whole content of the regular file at `path`; nullopt when it is not one or cannot be read,
// with `why` set as OpenRegularFile sets it, or when it holds more than `limit` bytes, with `why`
// "larger than " and the limit (SizeText). The size is looked at before anything is read, and no
// more than the limit is read of a file that grows meanwhile.
std::optional<std::string> ReadRegularFile(const std::string& path, std::string* why = nullptr,
                                           std::uintmax_t limit = UINTMAX_MAX);
// A size as the user reads it: "1 MB", "40 KB", or "65539 bytes" when it is no whole number of
// either.
std::string SizeText(std::uintmax_t bytes);

// Writes `bytes` to `path` whole or not at all: a temporary file in the same folder is written,
// flushed and renamed over the target. Only a regular file the user may write is replaced (a link is
// followed to the file it names): a device, a FIFO, a folder or a read-only file is refused. False,
// with the target untouched, when anything failed or was refused.
bool WriteFileWhole(const std::string& path, std::string_view bytes);

} // namespace corvel
