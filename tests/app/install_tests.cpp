// The installed layout of the program: an install puts the program, its desktop entry, icons,
// manual with its pictures and the manual page where the desktop and `man` look for them.
#include "corvel/test/child_process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(Install, PutsProgramDesktopEntryIconsManualAndManualPageInPlace) {
    const fs::path prefix = fs::temp_directory_path() / ("corvel-install-test-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    const CommandResult install = RunCommand(std::string("\"") + CORVEL_CMAKE + "\" --install \"" +
                                             CORVEL_BUILD_DIR + "\" --prefix \"" + prefix.string() + "\"");
    ASSERT_EQ(install.exitCode, 0) << install.output;

    EXPECT_TRUE(fs::exists(prefix / "bin/corvel"));
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/corvel.1"));

    // The desktop entry starts the installed program and shows the installed icon.
    const std::string entry = ReadText(prefix / "share/applications/corvel.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=corvel\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=corvel\n"), std::string::npos);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor" / folder / "apps/corvel.png")) << folder;
    }

    const fs::path documentation = prefix / "share/doc/corvel";
    ASSERT_TRUE(fs::exists(documentation / "manual.html"));
    for (const auto& file : fs::directory_iterator(documentation))
        if (file.path().extension() == ".html") ExpectLinksResolve(file.path());
    fs::remove_all(prefix);
}

} // namespace
