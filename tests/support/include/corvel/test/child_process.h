// Runs a program as a child process with its standard input fed from a string and its output
// collected, for tests of the command-line front end; and a shell command line the same way.
#pragma once

#include <string>
#include <vector>

namespace corvel::test {

struct ChildResult {
    int exitCode = -1;  // the exit status, or 128 + the signal that ended it
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `program` with `arguments`, writes `input` to its standard input and closes it, and waits
// for the child to end.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input = "");

struct CommandResult {
    int exitCode = -1;  // the exit status, or -1 when the command did not exit normally
    std::string output; // standard output
};

// Runs `commandLine` through the shell (with whatever redirections it carries) and waits for it.
CommandResult RunShellCommand(const std::string& commandLine);

} // namespace corvel::test
