// Runs the simulator's headless front end on the firmware and demos from the build's bin folder:
// a fresh program folder per session, typed input piped to the keyboard, and the terminal's
// bytes read back from its standard output.
#pragma once

#include "corvel/test/temporary_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvel::test {

// What one headless run printed and how it ended.
struct SessionResult {
    std::string terminal; // every byte the machine wrote to the terminal
    int exitCode = -1;
    std::string errors; // what it printed on standard error
};

class HeadlessSession {
public:
    // A program folder holding copies of the built firmware, its symbol file and the demos.
    HeadlessSession();

    const std::filesystem::path& Folder() const { return folder.Path(); }

    // Sets one "key=value" line of the settings file, writing the file first when it is missing.
    void SetSetting(const std::string& key, const std::string& value);

    // The --speed argument: "max", or tenths of a MHz paced against real time ("10" is 1 MHz).
    std::string speed = "max";

    // Runs the machine for `cycles` CPU cycles with `input` typed on the keyboard and
    // `extraArguments` on the command line.
    SessionResult Run(const std::string& input, unsigned long cycles,
                      const std::vector<std::string>& extraArguments = {});

private:
    TemporaryFolder folder;
};

// The folder that holds the corvel executable, the firmware and the demos.
std::filesystem::path BuildBinFolder();

} // namespace corvel::test
