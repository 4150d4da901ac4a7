// Runs `corvel --headless` as a child process with pipes for its keyboard and terminal, in a
// temporary program folder.
#include "headless_session.h"

#include "corvel/test/child_process.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvel::test {

namespace fs = std::filesystem;

fs::path BuildBinFolder() {
    return fs::path(CORVEL_BIN_DIR);
}

HeadlessSession::HeadlessSession() {
    for (const char* name : {"corvel.rom", "corvel.sym", "HELLO.RAM", "CLOCK.RAM", "TUNE.RAM"}) {
        fs::copy_file(BuildBinFolder() / name, folder.Path() / name);
    }
}

void HeadlessSession::SetSetting(const std::string& key, const std::string& value) {
    const fs::path settings = folder.Path() / "corvel.ini";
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
    std::vector<std::string> arguments = {"--headless", "--folder", folder.Path().string(), "--speed",
                                          speed,        "--cycles", std::to_string(cycles)};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    // The keyboard is fed and the terminal drained together, so neither pipe can fill and stall.
    const ChildResult child = RunChild((BuildBinFolder() / "corvel").string(), arguments, input);
    return SessionResult{child.output, child.exitCode, child.errors};
}

} // namespace corvel::test
