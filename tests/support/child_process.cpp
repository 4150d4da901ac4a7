// The child process runner: pipes for the three standard streams, served with poll until the
// child has closed its output; and shell command lines through popen.
#include "corvel/test/child_process.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvel::test {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input) {
    int toChild[2], fromChild[2], errorsFromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 ||
        ::pipe2(errorsFromChild, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(errorsFromChild[1]);
    ChildResult result;
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(errorsFromChild[0]);
        return result;
    }
    ::signal(SIGPIPE, SIG_IGN);

    std::size_t written = 0;
    int inputDescriptor = toChild[1];
    if (input.empty()) ::close(inputDescriptor), inputDescriptor = -1;
    bool outputOpen = true;
    bool errorsOpen = true;
    while (outputOpen || errorsOpen) {
        pollfd descriptors[3] = {{fromChild[0], outputOpen ? short(POLLIN) : short(0), 0},
                                 {errorsFromChild[0], errorsOpen ? short(POLLIN) : short(0), 0},
                                 {inputDescriptor, POLLOUT, 0}};
        if (::poll(descriptors, inputDescriptor >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) break;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if ((descriptors[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t count = ::read(descriptors[i].fd, buffer, sizeof buffer);
            if (count <= 0)
                (i == 0 ? outputOpen : errorsOpen) = false;
            else
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<std::size_t>(count));
        }
        if (inputDescriptor >= 0 && descriptors[2].revents != 0) {
            const ssize_t count = ::write(inputDescriptor, input.data() + written, input.size() - written);
            if (count > 0) written += static_cast<std::size_t>(count);
            if (count <= 0 || written == input.size()) ::close(inputDescriptor), inputDescriptor = -1;
        }
    }
    if (inputDescriptor >= 0) ::close(inputDescriptor);
    ::close(fromChild[0]);
    ::close(errorsFromChild[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
