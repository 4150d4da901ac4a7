// Runs a program as a child process with its standard input fed from a string and its output
// collected, for tests of the command-line front end; and a shell command line the same way.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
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

// A child left running while the test talks to it another way (a serial bridge, a signal); its
// output is collected whenever the test waits on it. Killed if still running at destruction.
class RunningChild {
public:
    RunningChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& input = "");
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // Collects output until the standard error so far matches `pattern` (std::regex_search) or
    // `seconds` pass; the first group of the match (the whole match without one), none on time-out.
    std::optional<std::string> WaitForErrors(const std::string& pattern, double seconds);
    // The same for the standard output.
    std::optional<std::string> WaitForOutput(const std::string& pattern, double seconds);
    // Sends `signalNumber` to the child.
    void Signal(int signalNumber) const;
    // Collects the rest of the output, waits for the child to end and gives what it did.
    ChildResult Finish();

private:
    // Serves the pipes until the child closed its output, `done` says so, or `seconds` pass
    // (negative: no limit).
    template <typename Done> void Serve(Done done, double seconds);
    std::optional<std::string> WaitFor(const std::string& text, const std::string& pattern, double seconds);

    pid_t child = -1;
    int inputDescriptor = -1;
    int outputDescriptor = -1;
    int errorsDescriptor = -1;
    std::string input;
    std::size_t written = 0;
    ChildResult result;
};

struct CommandResult {
    int exitCode = -1;  // the exit status, or -1 when the command did not exit normally
    std::string output; // standard output
};

// Runs `commandLine` through the shell (with whatever redirections it carries) and waits for it.
CommandResult RunShellCommand(const std::string& commandLine);

} // namespace corvel::test
