// The program folder and the one way files are replaced (temporary file, then rename), so a file
// the program rewrites is never left half written.
#include "corvel/shell/files.h"

#include "corvel/core/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel {

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(const fs::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

bool HasExtension(const fs::path& path, std::string_view extension) {
    return EqualsIgnoringCase(path.extension().string(), extension);
}

bool IsSeedFile(const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error)) return false;
    return HasExtension(entry.path(), ".rom") || HasExtension(entry.path(), ".sym") ||
           HasExtension(entry.path(), ".dbg") || HasExtension(entry.path(), ".s") ||
           HasExtension(entry.path(), ".inc") || HasExtension(entry.path(), ".ram");
}

// Copies the seed files of `from` that `to` lacks into `to`, each whole or not at all (a full disk
// leaves no truncated firmware behind); a file `to` already has is kept. Returns the names of the
// files that could not be copied.
std::vector<std::string> SeedFrom(const fs::path& from, const fs::path& to) {
    std::vector<std::string> failed;
    std::error_code error;
    if (!fs::is_directory(from, error)) return failed;
    for (const auto& entry : fs::directory_iterator(from, error)) {
        if (!IsSeedFile(entry)) continue;
        const fs::path target = to / entry.path().filename();
        std::error_code existsError;
        if (fs::exists(fs::symlink_status(target, existsError))) continue;
        const auto bytes = ReadRegularFile(entry.path().string());
        if (!bytes || !WriteFileWhole(target.string(), *bytes))
            failed.push_back(entry.path().filename().string());
    }
    std::sort(failed.begin(), failed.end());
    return failed;
}

// The user's data folder ($XDG_DATA_HOME/corvel, else ~/.local/share/corvel), made when missing and
// given the files installed in `installed` that it lacks.
ProgramFolderChoice UserDataFolder(const ProgramFolderSources& sources, const fs::path& installed) {
    ProgramFolderChoice choice;
    fs::path dataHome;
    if (sources.xdgDataHome && !sources.xdgDataHome->empty() &&
        fs::path(*sources.xdgDataHome).is_absolute()) {
        dataHome = *sources.xdgDataHome;
    } else if (sources.home && !sources.home->empty()) {
        dataHome = fs::path(*sources.home) / ".local" / "share";
    } else {
        choice.error = "There is no writable folder for the simulator's files: set HOME or use --folder.";
        choice.folder = installed;
        return choice;
    }
    choice.folder = dataHome / "corvel";
    std::error_code error;
    const bool made = !fs::is_directory(choice.folder, error);
    if (made) fs::create_directories(choice.folder, error);
    if (error) {
        choice.error = "The folder " + choice.folder.string() + " cannot be created.";
        return choice;
    }
    const std::vector<std::string> failed = SeedFrom(installed, choice.folder);
    if (made && failed.empty()) {
        choice.notice =
            "The simulator keeps its settings and files in " + WithSeparator(choice.folder) +
            ". The firmware with its symbols, debug information and source, and the RAM image files "
            "installed with it were copied there.";
    }
    if (!failed.empty()) {
        std::string names;
        for (const std::string& name : failed)
            names += (names.empty() ? "" : ", ") + name;
        choice.warning = "These files installed with the simulator could not be copied into " +
                         WithSeparator(choice.folder) + ": " + names +
                         ". Nothing of them was left there; the next start tries again.";
    }
    return choice;
}

} // namespace

ProgramFolder::ProgramFolder(const fs::path& folder) : folderText(WithSeparator(folder)) {}

std::string ProgramFolder::ResolveCommandLine(const std::string& name) const {
    const fs::path path(name);
    std::error_code error;
    if (path.is_absolute()) return name;
    if (fs::exists(path, error)) return fs::absolute(path, error).string();
    return Resolve(name);
}

std::optional<std::string> ChosenFolderProblem(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return std::nullopt;
    if (fs::exists(folder, error))
        return "the folder " + folder.string() + " given with --folder is not a folder";
    return "the folder " + folder.string() + " given with --folder does not exist";
}

ProgramFolderChoice ChooseProgramFolder(const ProgramFolderSources& sources) {
    ProgramFolderChoice choice;
    std::error_code error;
    if (sources.chosenFolder) {
        // A mistyped name is the user's to correct: nothing is made for it.
        choice.error = ChosenFolderProblem(*sources.chosenFolder);
        choice.chosenFolderMissing = choice.error.has_value();
        choice.folder = fs::absolute(*sources.chosenFolder, error);
        return choice;
    }

    // An installed program (its data in ../share/corvel) keeps the user's files in the user's data
    // folder, whether or not it could write its own: nothing but programs belongs in bin/.
    const fs::path executableFolder = sources.executablePath.parent_path();
    const fs::path installed = executableFolder.parent_path() / "share" / "corvel";
    if (!executableFolder.empty() && fs::is_directory(installed, error))
        return UserDataFolder(sources, installed);
    // A program with its files beside it (the build tree, a copied folder) works from that folder
    // while it may write there.
    if (!executableFolder.empty() && sources.executableFolderWritable) {
        choice.folder = executableFolder;
        return choice;
    }
    return UserDataFolder(sources, executableFolder);
}

ProgramFolderSources CurrentProgramFolderSources(std::optional<fs::path> chosenFolder) {
    ProgramFolderSources sources;
    std::error_code error;
    sources.executablePath = fs::read_symlink("/proc/self/exe", error);
    sources.executableFolderWritable =
        !error && ::access(sources.executablePath.parent_path().c_str(), W_OK) == 0;
    sources.chosenFolder = std::move(chosenFolder);
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) sources.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME")) sources.home = home;
    return sources;
}

namespace {

std::vector<std::string> ListFiles(const ProgramFolder& folder, std::string_view extension) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder.Path(), error)) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && HasExtension(entry.path(), extension)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> ListRamFiles(const ProgramFolder& folder) {
    return ListFiles(folder, ".ram");
}

std::vector<std::string> ListFirmwareFiles(const ProgramFolder& folder) {
    return ListFiles(folder, ".rom");
}

FileHandle OpenRegularFile(const std::string& path, std::string* why) {
    const auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return FileHandle();
    };
    // Looked at before the open, so a device is not even opened (opening some has effects of its
    // own), and again after it, on what was opened.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return fail(errno == ENOENT ? "no such file" : "cannot be read");
    if (!S_ISREG(status.st_mode)) return fail("not an ordinary file");
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return fail("cannot be read");
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail("not an ordinary file");
    }
    // A regular file never blocks; the flag only kept the open itself from waiting.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    FileHandle file(::fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        return fail("cannot be read");
    }
    return file;
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::string* why, std::uintmax_t limit) {
    const FileHandle file = OpenRegularFile(path, why);
    if (!file) return std::nullopt;
    const auto tooLarge = [why, limit] {
        if (why) *why = "larger than " + SizeText(limit);
        return std::nullopt;
    };
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) == 0 && static_cast<std::uintmax_t>(status.st_size) > limit)
        return tooLarge();
    std::string text;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // A file that grew since its size was looked at is read no further than the limit.
        if (count > limit - std::min<std::uintmax_t>(limit, text.size())) return tooLarge();
        text.append(buffer, count);
    }
    if (std::ferror(file.get())) {
        if (why) *why = "cannot be read";
        return std::nullopt;
    }
    return text;
}

std::string SizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t Kilobyte = 1024;
    constexpr std::uintmax_t Megabyte = Kilobyte * Kilobyte;
    if (bytes != 0 && bytes % Megabyte == 0) return std::to_string(bytes / Megabyte) + " MB";
    if (bytes != 0 && bytes % Kilobyte == 0) return std::to_string(bytes / Kilobyte) + " KB";
    return std::to_string(bytes) + " bytes";
}

namespace {

// A file that exists may be replaced only when it is a regular file the user may write: a device
// or FIFO would become a regular file, and a file made read-only is kept as it is. A file without
// any write permission counts as read-only also for a user the system lets write everything.
bool MayReplace(const fs::path& target, const struct stat& existing) {
    return S_ISREG(existing.st_mode) && (existing.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
}

} // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes) {
    // A link is followed, so the file it names is replaced and the link stays.
    fs::path target(path);
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(target, linkError))) {
        target = fs::canonical(target, linkError);
        if (linkError) return false;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !MayReplace(target, existing)) return false;

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporaryName(1, '.');
    temporaryName.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / temporaryName).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;

    // The new file gets the old one's permissions, or the usual ones for a new file.
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool written = ::fchmod(descriptor, mode) == 0;
    std::size_t offset = 0;
    while (written && offset < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + offset, bytes.size() - offset);
        if (count <= 0)
            written = false;
        else
            offset += static_cast<std::size_t>(count);
    }
    written = written && ::fsync(descriptor) == 0;
    written = (::close(descriptor) == 0) && written;
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace corvel
