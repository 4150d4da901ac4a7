// The program's conventions as a Linux desktop program: `corvel --help` and `--version` answer
// and exit 0, the manual page documents exactly the options `--help` lists, and an install puts
// the program, its desktop entry, icons, manual and manual page where the desktop looks for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line with no input and a window-less Qt platform; its standard output
// and exit code.
CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = popen(("QT_QPA_PLATFORM=offscreen " + commandLine + " </dev/null 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every long option ("--name") that a text mentions.
std::set<std::string> LongOptions(const std::string& text) {
    static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]");
    std::set<std::string> options;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator(); ++match)
        options.insert(match->str());
    return options;
}

// The manual page's OPTIONS section with its roff hyphens ("\-") made plain.
std::string ManPageOptionsSection() {
    std::string page = ReadText(CORVEL_MAN_PAGE);
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    const std::size_t start = page.find(".SH OPTIONS");
    if (start == std::string::npos) return {};
    const std::size_t end = page.find(".SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CommandLine, HelpAndVersionAnswerAndExitZero) {
    const CommandResult help = RunCommand(std::string(CORVEL_EXECUTABLE) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--headless"), std::string::npos) << help.output;

    const CommandResult version = RunCommand(std::string(CORVEL_EXECUTABLE) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("corvel ", 0), 0u) << version.output;
    EXPECT_NE(version.output.find(CORVEL_VERSION), std::string::npos) << version.output;
}

TEST(CommandLine, ManualPageDocumentsExactlyTheOptionsThatHelpLists) {
    const CommandResult help = RunCommand(std::string(CORVEL_EXECUTABLE) + " --help");
    ASSERT_EQ(help.exitCode, 0);
    const std::set<std::string> listed = LongOptions(help.output);
    const std::set<std::string> documented = LongOptions(ManPageOptionsSection());
    ASSERT_FALSE(listed.empty()) << help.output;
    for (const std::string& option : listed)
        EXPECT_TRUE(documented.count(option)) << option << " is listed by --help but missing from corvel.1";
    for (const std::string& option : documented)
        EXPECT_TRUE(listed.count(option)) << option << " is in corvel.1 but --help does not list it";
}

// Every relative link and picture of the installed manual's pages, and the page anchors they
// point at, must exist beside them.
void ExpectLinksResolve(const fs::path& page) {
    SCOPED_TRACE(page.string());
    const std::string text = ReadText(page);
    static const std::regex link(R"((href|src)=\"([^\"]*)\")");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), link); match != std::sregex_iterator(); ++match) {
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
