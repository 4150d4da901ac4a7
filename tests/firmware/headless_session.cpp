// Runs `corvel --headless` as a child process with pipes for its keyboard and terminal.
#include "headless_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvel::test {

namespace fs = std::filesystem;

fs::path BuildBinFolder() { return fs::path(CORVEL_BIN_DIR); }

HeadlessSession::HeadlessSession() {
    std::string pattern = (fs::temp_directory_path() / "corvel-firmware-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a program folder");
    folder = pattern;
    for (const char* name : {"corvel.rom", "corvel.sym", "HELLO.RAM", "CLOCK.RAM", "TUNE.RAM"}) {
        fs::copy_file(BuildBinFolder() / name, folder / name);
    }
}

HeadlessSession::~HeadlessSession() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void HeadlessSession::SetSetting(const std::string& key, const std::string& value) {
    const fs::path settings = folder / "corvel.ini";
    if (!fs::exists(settings)) Run("", 1); // the first start writes the file for this host
    std::ifstream in(settings);
    std::ostringstream rewritten;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) {
            line = key + "=" + value;
            found = true;
        }
        rewritten << line << '\n';
    }
    in.close();
    if (!found) throw std::runtime_error("settings file has no " + key);
    std::ofstream(settings, std::ios::trunc) << rewritten.str();
}

SessionResult HeadlessSession::Run(const std::string& input, unsigned long cycles,
                                   const std::vector<std::string>& extraArguments) {
    std::vector<std::string> arguments = {(BuildBinFolder() / "corvel").string(), "--headless",
                                          "--folder", folder.string(), "--speed", speed,
                                          "--cycles", std::to_string(cycles)};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());

    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::signal(SIGPIPE, SIG_IGN); // a child that exits early must not end the test

    // Feed the keyboard and drain the terminal together, so neither pipe can fill up and stall.
    SessionResult result;
    std::size_t written = 0;
    int writeEnd = toChild[1];
    if (input.empty()) {
        close(writeEnd);
        writeEnd = -1;
    }
    for (;;) {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {writeEnd, POLLOUT, 0}};
        if (poll(fds, writeEnd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (writeEnd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(writeEnd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(writeEnd);
                writeEnd = -1;
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.terminal.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (writeEnd >= 0) close(writeEnd);
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace corvel::test
