// The child process runner: pipes for the three standard streams, served with poll while the test
// waits on the child; and shell command lines through popen.
#include "corvel/test/child_process.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child process and exchanges text with it through three pipes. The constructor spawns the
// child and keeps the parent's pipe ends; the two public waits and Finish then drive Serve, the
// one loop that sends pending input and appends what arrives to result. Between those calls the
// parent moves no data, so new output stays in the pipes until the next one. RunShellCommand
// stands apart and reads a popen pipe to its end.
extern char** environ;

namespace corvel::test {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input) {
    // Finish has reaped the child and set it to -1 by the time the temporary is destroyed, so the
    // destructor has nothing to kill.
    return RunningChild(program, arguments, input).Finish();
}

RunningChild::RunningChild(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& text)
    : input(text) {
    int toChild[2], fromChild[2], errorsFromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
        ::pipe2(errorsFromChild, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe ends are close-on-exec, but the copies dup2 makes on 0, 1 and 2 are not, so those
    // copies are what the program keeps.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent now drops its copies of the child's ends. While it held a write end open, reading
    // that pipe would never report end of file and Finish would not return.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(errorsFromChild[1]);
    if (spawned != 0) {
        // With child at -1 and no descriptors stored, Finish returns at once with the default exit
        // code of -1.
        child = -1;
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(errorsFromChild[0]);
        return;
    }
    ::signal(SIGPIPE, SIG_IGN);
    inputDescriptor = toChild[1];
    outputDescriptor = fromChild[0];
    errorsDescriptor = errorsFromChild[0];
    if (input.empty()) ::close(inputDescriptor), inputDescriptor = -1;
}

RunningChild::~RunningChild() {
    if (child > 0) {
        ::kill(child, SIGKILL);
        Finish();
    }
}

template <typename Done> void RunningChild::Serve(Done done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while ((outputDescriptor >= 0 || errorsDescriptor >= 0) && !done()) {
        int wait = -1;
        if (seconds >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            wait = static_cast<int>(left.count());
        }
        // poll ignores a descriptor of -1 and leaves its revents at 0, so closed streams need no
        // special case. After an interrupted poll the zeros set here remain and the loop goes
        // round again.
        pollfd descriptors[3] = {
            {outputDescriptor, POLLIN, 0}, {errorsDescriptor, POLLIN, 0}, {inputDescriptor, POLLOUT, 0}};
        if (::poll(descriptors, 3, wait) < 0 && errno != EINTR) break;
        char buffer[4096];
        int* const streams[2] = {&outputDescriptor, &errorsDescriptor};
        for (int i = 0; i < 2; ++i) {
            if (*streams[i] < 0 || (descriptors[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t count = ::read(*streams[i], buffer, sizeof buffer);
            // A hang-up can arrive with bytes still in the pipe, so the stream is closed only when
            // read returns nothing more.
            if (count <= 0)
                ::close(*streams[i]), *streams[i] = -1;
            else
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(count));
        }
        if (inputDescriptor >= 0 && descriptors[2].revents != 0) {
            const ssize_t count = ::write(inputDescriptor, input.data() + written, input.size() - written);
            if (count > 0) written += static_cast<std::size_t>(count);
            // Closing after the last byte gives the child its end of file; a failed write, as when
            // the child closed its input, also ends the sending.
            if (count <= 0 || written == input.size()) ::close(inputDescriptor), inputDescriptor = -1;
        }
    }
}

std::optional<std::string> RunningChild::WaitFor(const std::string& text, const std::string& pattern,
                                                 double seconds) {
    const std::regex expression(pattern);
    std::smatch match;
    // The text is a reference into result, so each search sees what Serve has just appended.
    Serve([&] { return std::regex_search(text, match, expression); }, seconds);
    if (match.empty()) return std::nullopt;
    // For "port 7001", the pattern "port ([0-9]+)" gives "7001", while "port" without a group
    // gives "port".
    return match.size() > 1 ? match[1].str() : match[0].str();
}

std::optional<std::string> RunningChild::WaitForErrors(const std::string& pattern, double seconds) {
    return WaitFor(result.errors, pattern, seconds);
}

std::optional<std::string> RunningChild::WaitForOutput(const std::string& pattern, double seconds) {
    return WaitFor(result.output, pattern, seconds);
}

void RunningChild::Signal(int signalNumber) const {
    if (child > 0) ::kill(child, signalNumber);
}

ChildResult RunningChild::Finish() {
    Serve([] { return false; }, -1);
    if (inputDescriptor >= 0) ::close(inputDescriptor), inputDescriptor = -1;
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        child = -1;
    }
    return result;
}

CommandResult RunShellCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, count);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace corvel::test
