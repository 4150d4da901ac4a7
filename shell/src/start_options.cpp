// The start options of the command line.
#include "corvel/shell/start_options.h"

#include "corvel/shell/program_file.h"

namespace corvel {

// Turns option and value pairs into start options. Names tells which arguments take a value; Take
// stores that value or describes the problem in `error`, which it leaves alone on success.
bool StartOptions::Names(const std::string& argument) {
    return argument == "--state" || argument == "--load" || argument == "--run" || argument == "--wav";
}

void StartOptions::Take(const std::string& argument, const std::string& value, std::string& error) {
    if (value.empty()) {
        error = argument + " needs a value";
    } else if (argument == "--state") {
        stateFile = value;
    } else if (argument == "--load") {
        const ProgramName name = ParseProgramName(value);
        if (name.path.empty())
            error = "--load needs a file name";
        else if (!name.error.empty())
            error = "--load: " + name.error;
        // Stored even after an error, so `error` has to be checked before these fields are used.
        loadFile = name.path;
        loadAddress = name.address;
    } else if (argument == "--wav") {
        wavFile = value;
    } else if (argument == "--run") {
        runAddress = ParseAddress(value);
        if (!runAddress) error = "--run takes a hexadecimal address from 0 to FFFF, not " + value;
    }
}

} // namespace corvel
