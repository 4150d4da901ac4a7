// The command line as a Linux program offers it: `corvel --help` and `--version` answer and exit
// 0, and the manual page documents exactly the options that `--help` lists.
#include "corvel/test/child_process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using corvel::test::CommandResult;

// Runs a shell command line with no input and a window-less Qt platform; its standard output
// and exit code.
CommandResult RunCommand(const std::string& commandLine) {
    return corvel::test::RunShellCommand("QT_QPA_PLATFORM=offscreen " + commandLine +
                                         " </dev/null 2>/dev/null");
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every long option ("--name") that a text mentions.
std::set<std::string> LongOptions(const std::string& text) {
    static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]");
    std::set<std::string> options;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), option); match != std::sregex_iterator();
         ++match)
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

std::string Corvel(const std::string& arguments) {
    return std::string(CORVEL_EXECUTABLE) + " " + arguments;
}

TEST(CommandLine, HelpAndVersionAnswerAndExitZeroAndAWrongCommandLineExitsTwo) {
    for (const char* help : {"--help", "--headless --help", "--dap --help"}) {
        SCOPED_TRACE(help);
        const CommandResult result = RunCommand(Corvel(help));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.output.find(std::string(help).find("--dap") == 0 ? "--dap-port" : "--headless"),
                  std::string::npos)
            << result.output;
    }

    // The window's options with values are read before Qt needs a display: --version still answers.
    // Both front ends tell the project's version.
    for (const char* asked : {"--state s.state --load x.bin@0400 --run 0400 --scale 2 --version",
                              "--headless --version", "--dap --version"}) {
        SCOPED_TRACE(asked);
        const CommandResult version = RunCommand(Corvel(asked));
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, std::string("corvel ") + CORVEL_VERSION + "\n");
    }

    // A mistyped --folder is a wrong command line too: nothing is made for it.
    const std::string missing = "/tmp/corvel-no-such-folder-" + std::to_string(::getpid());
    const std::vector<std::string> wrongLines = {
        "--no-such-option", "--headless --no-such-option", "--headless --speed", "--folder " + missing,
        "--headless --cycles 10 --folder " + missing, "--scale 5", "--scale 0", "--scale",
        // The options both front ends have are checked alike.
        "--rom ''", "--headless --rom ''", "--dap --dap-port 70000", "--dap --load x.prg"};
    for (const std::string& wrong : wrongLines) {
        SCOPED_TRACE(wrong);
        // What is wrong, and where the options are: not the whole usage text.
        const CommandResult result = corvel::test::RunShellCommand(
            "QT_QPA_PLATFORM=offscreen " + Corvel(wrong) + " </dev/null 2>&1 >/dev/null");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 2) << result.output;
        EXPECT_TRUE(
            std::regex_search(result.output, std::regex("^corvel: .*\nRun corvel (--headless |--dap )?--help "
                                                        "for the options\\.\n$")))
            << result.output;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The window's, the headless run's and the debug adapter's help together list every option there is.
TEST(CommandLine, ManualPageDocumentsExactlyTheOptionsThatHelpLists) {
    std::set<std::string> listed;
    for (const char* help : {"--help", "--headless --help", "--dap --help"}) {
        const CommandResult result = RunCommand(Corvel(help));
        ASSERT_EQ(result.exitCode, 0) << help;
        listed.merge(LongOptions(result.output));
    }
    const std::set<std::string> documented = LongOptions(ManPageOptionsSection());
    ASSERT_FALSE(listed.empty());
    for (const std::string& option : listed)
        EXPECT_TRUE(documented.count(option)) << option << " is listed by --help but missing from corvel.1";
    for (const std::string& option : documented)
        EXPECT_TRUE(listed.count(option)) << option << " is in corvel.1 but --help does not list it";
}

} // namespace
