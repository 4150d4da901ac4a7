// What the command line asks of the start of a run, the same in the window and headless: a saved
// state to restore, a program to load, where it starts, and a file to record its sound in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvel {

struct StartOptions {
    std::optional<std::string> stateFile;     // --state FILE
    std::optional<std::string> loadFile;      // --load FILE[@ADDR]
    std::optional<std::uint16_t> loadAddress; //   its @ADDR
    std::optional<std::uint16_t> runAddress;  // --run ADDR
    std::optional<std::string> wavFile;       // --wav FILE

    // True when `argument` is one of these options (each takes a value).
    static bool Names(const std::string& argument);
    // Takes `argument`'s `value`; a wrong value sets `error`.
    void Take(const std::string& argument, const std::string& value, std::string& error);
};

} // namespace corvel
