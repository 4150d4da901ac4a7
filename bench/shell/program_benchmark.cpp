// How long the file operations a user waits on take, on files in the temporary folder: loading a
// 32 KB program from Intel HEX (read, checked record by record, stored), and saving and restoring
// a whole-machine state file. Prints the median and the slowest of 50 runs of each.
//   program_benchmark
#include "corvel/devices/computer.h"
#include "corvel/devices/keys.h"
#include "corvel/shell/files.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/program_file.h"
#include "corvel/shell/save_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

class StillClock final : public corvel::Clock {
public:
    std::uint32_t NowMilliseconds() override { return 0; }
};

// Runs `action` 50 times and prints the median and the slowest; false when any run failed.
bool Measure(const char* label, const std::function<bool()>& action) {
    std::vector<double> milliseconds;
    bool sound = true;
    for (int run = 0; run < 50; ++run) {
        const auto start = Steady::now();
        sound = action() && sound;
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-34s median %.2f ms, slowest %.2f ms%s\n", label, milliseconds[milliseconds.size() / 2],
                milliseconds.back(), sound ? "" : " (FAILED)");
    return sound;
}

// 32 KB from 0x0200 in Intel HEX records of 16 bytes, as assemblers write them.
std::string IntelHex32K() {
    std::string text;
    char line[64];
    for (unsigned address = 0x0200; address < 0x8200; address += 16) {
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int at = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (unsigned i = 0; i < 16; ++i) {
            const unsigned byte = (address * 7 + i * 13) & 0xFF;
            sum += byte;
            at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X", byte);
        }
        std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X\n",
                      (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\n";
}

} // namespace

int main() {
    using namespace corvel;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvel-program-benchmark";
    std::filesystem::create_directories(folder);
    const std::string hexPath = (folder / "program.hex").string();
    const std::string statePath = (folder / "machine.state").string();
    if (!WriteFileWhole(hexPath, IntelHex32K())) {
        std::fprintf(stderr, "program_benchmark: cannot write %s\n", hexPath.c_str());
        return 1;
    }

    NoKeyState keys;
    NoBell bell;
    NoSerialPort serialPort;
    NoParallelPort parallelPort;
    Computer computer{HostInterfaces{keys, bell, serialPort, parallelPort}};
    StillClock clock;
    RunScheduler scheduler(computer.machine, clock);

    bool sound = Measure("load a 32 KB Intel HEX program:", [&] {
        const ProgramRead read = ReadProgramFile(hexPath, std::nullopt);
        if (read.program) StoreProgram(computer.machine, *read.program);
        return read.program.has_value();
    });
    sound = Measure("save a state:",
                    [&] { return WriteFileWhole(statePath, EncodeState(computer, scheduler)); }) &&
            sound;
    sound = Measure("restore a state:",
                    [&] {
                        const auto bytes = ReadRegularFile(statePath);
                        return bytes && !RestoreState(*bytes, computer, scheduler);
                    }) &&
            sound;
    std::filesystem::remove_all(folder);
    return sound ? 0 : 1;
}
