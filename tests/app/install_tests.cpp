// The installed layout of the program: an install puts the program, its desktop entry, icons,
// AppStream metadata, manual with its pictures, licence, changelog and the manual page where the
// desktop, software centres, `man` and Debian look for them; and the program finds its firmware
// and keeps the user's files where they belong in each layout (the build tree, an install into a
// prefix the user may write, a read-only install).
#include "corvel/test/child_process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using corvel::test::CommandResult;

// Runs a shell command line with no input; its output (both streams) and exit code.
CommandResult RunCommand(const std::string& commandLine) {
    return corvel::test::RunShellCommand(commandLine + " </dev/null 2>&1");
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every relative link and picture of the installed manual's pages, and the page anchors they
// point at, must exist beside them.
void ExpectLinksResolve(const fs::path& page) {
    SCOPED_TRACE(page.string());
    const std::string text = ReadText(page);
    static const std::regex link(R"((href|src)=\"([^\"]*)\")");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), link); match != std::sregex_iterator();
         ++match) {
        const std::string target = (*match)[2].str();
        if (target.find(':') != std::string::npos) continue; // another site or scheme
        const std::size_t hash = target.find('#');
        const std::string file = target.substr(0, hash);
        const fs::path targetPath = file.empty() ? page : page.parent_path() / file;
        EXPECT_TRUE(fs::exists(targetPath)) << target;
        if (hash != std::string::npos && fs::exists(targetPath)) {
            const std::string anchor = target.substr(hash + 1);
            const std::string targetText = ReadText(targetPath);
            EXPECT_TRUE(targetText.find("id=\"" + anchor + "\"") != std::string::npos ||
                        targetText.find("name=\"" + anchor + "\"") != std::string::npos)
                << target;
        }
    }
}

// Installs the build tree into `prefix`.
void Install(const fs::path& prefix) {
    const CommandResult install = RunCommand(std::string("\"") + CORVEL_CMAKE + "\" --install \"" +
                                             CORVEL_BUILD_DIR + "\" --prefix \"" + prefix.string() + "\"");
    ASSERT_EQ(install.exitCode, 0) << install.output;
}

// Runs `program` headless for a moment as a user whose home folder is `home`.
CommandResult RunAsUser(const fs::path& program, const fs::path& home) {
    return RunCommand("env -u XDG_DATA_HOME HOME=\"" + home.string() + "\" \"" + program.string() +
                      "\" --headless --speed max --cycles 300000");
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Install, EachLayoutFindsItsFirmwareAndKeepsTheUsersFilesWhereTheyBelong) {
    const fs::path root = fs::temp_directory_path() / ("corvel-layout-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string greeting = "Corvel Monitor";

    // The build tree: the program works from its own folder and leaves the home folder alone.
    const fs::path tree = root / "tree/bin";
    fs::create_directories(tree);
    fs::create_directories(root / "home-tree");
    fs::copy_file(fs::path(CORVEL_BUILD_DIR) / "bin/corvel", tree / "corvel");
    fs::copy_file(fs::path(CORVEL_BUILD_DIR) / "bin/corvel.rom", tree / "corvel.rom");
    const CommandResult built = RunAsUser(tree / "corvel", root / "home-tree");
    EXPECT_EQ(built.exitCode, 0) << built.output;
    EXPECT_NE(built.output.find(greeting), std::string::npos) << built.output;
    EXPECT_TRUE(fs::exists(tree / "corvel.ini"));
    EXPECT_TRUE(fs::is_empty(root / "home-tree"));

    // Installed, into a prefix the user may write and then made read-only: the firmware installed
    // with the program runs, the user's files go to the data folder and bin/ keeps only programs.
    const fs::path prefix = root / "prefix";
    Install(prefix);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only install" : "writable install");
        if (readOnly) {
            for (const auto& entry : fs::recursive_directory_iterator(prefix))
                fs::permissions(entry.path(),
                                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
        }
        const fs::path home = root / (readOnly ? "home-read-only" : "home-writable");
        fs::create_directories(home);
        const CommandResult installed = RunAsUser(prefix / "bin/corvel", home);
        EXPECT_EQ(installed.exitCode, 0) << installed.output;
        EXPECT_NE(installed.output.find(greeting), std::string::npos) << installed.output;
        EXPECT_TRUE(fs::exists(home / ".local/share/corvel/corvel.ini"));
        EXPECT_TRUE(fs::exists(home / ".local/share/corvel/corvel.rom"));
        EXPECT_EQ(FileNames(prefix / "bin"), std::vector<std::string>{"corvel"});
    }
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root);
}

TEST(Install, PutsProgramDesktopEntryIconsMetadataManualAndManualPageInPlace) {
    const fs::path prefix = fs::temp_directory_path() / ("corvel-install-test-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    Install(prefix);
    const std::string id = CORVEL_APP_ID;
    const std::string version = CORVEL_VERSION;

    EXPECT_TRUE(fs::exists(prefix / "bin/corvel"));
    const CommandResult manPage =
        RunCommand("gzip -dc \"" + (prefix / "share/man/man1/corvel.1.gz").string() + "\"");
    EXPECT_EQ(manPage.exitCode, 0) << manPage.output;
    EXPECT_EQ(manPage.output.rfind(".TH CORVEL 1 ", 0), 0u) << manPage.output.substr(0, 200);

    // The desktop entry, named after the AppStream id, starts the installed program and shows the
    // installed icon of the same name; the AppStream metadata names both and the project's version.
    const std::string entry = ReadText(prefix / "share/applications" / (id + ".desktop"));
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=corvel\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=" + id + "\n"), std::string::npos);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor" / folder / "apps" / (id + ".png"))) << folder;
    }
    const std::string metadata = ReadText(prefix / "share/metainfo" / (id + ".metainfo.xml"));
    EXPECT_NE(metadata.find("<id>" + id + "</id>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(metadata.find("<release version=\"" + version + "\""), std::string::npos) << metadata;

    const fs::path documentation = prefix / "share/doc/corvel";
    for (const char* chapter : {"manual.html", "monitor.html", "programs.html"})
        ASSERT_TRUE(fs::exists(documentation / chapter)) << chapter;
    for (const auto& file : fs::directory_iterator(documentation))
        if (file.path().extension() == ".html") ExpectLinksResolve(file.path());

    // The licence and the history as a Debian system keeps them, the history's newest entry the
    // project's version.
    const std::string copyright = ReadText(documentation / "copyright");
    EXPECT_NE(copyright.find("\nLicense: MIT\n Permission is hereby granted, free of charge,"),
              std::string::npos)
        << copyright;
    const CommandResult changelog =
        RunCommand("gzip -dc \"" + (documentation / "changelog.gz").string() + "\"");
    EXPECT_EQ(changelog.exitCode, 0) << changelog.output;
    EXPECT_EQ(changelog.output.rfind("corvel (" + version + ") unstable; urgency=medium\n", 0), 0u)
        << changelog.output;
    fs::remove_all(prefix);
}

} // namespace
