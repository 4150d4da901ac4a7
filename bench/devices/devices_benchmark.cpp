// How fast the machine runs when its program does nothing but touch one device register: the
// terminal (with scrolling), and the serial status with no port, a missing port, a port held by
// another program and an open pseudo-terminal. Prints emulated MHz; 1 MHz is the authentic speed.
#include "corvel/devices/computer.h"
#include "corvel/host/linux_parallel_port.h"
#include "corvel/host/qt_serial_port.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace corvel;

void Load(Computer& computer, std::initializer_list<std::uint8_t> code) {
    std::uint16_t address = 0x0200;
    for (const std::uint8_t byte : code)
        computer.machine.memory[address++] = byte;
    computer.machine.memory[0xFFFC] = 0x00;
    computer.machine.memory[0xFFFD] = 0x02;
    computer.machine.ResetMachine();
}

// Runs the loaded program for about a second of host time in slices of 3000 instructions with
// the serial idle check after each, as the run scheduler does; prints emulated MHz.
void Measure(const char* name, Computer& computer) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::uint64_t cycles = 0;
    while (Clock::now() - start < std::chrono::seconds(1)) {
        std::uint32_t sliceCycles = 0;
        for (int i = 0; i < 3000; ++i)
            sliceCycles += computer.machine.ExecuteInstruction();
        computer.serial.SerialIdleCheck(sliceCycles);
        cycles += sliceCycles;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-44s %9.2f MHz\n", name, static_cast<double>(cycles) / seconds / 1e6);
}

// A serial status poll loop: LDA $A031; JMP loop.
void LoadStatusPoll(Computer& computer) {
    Load(computer, {0xAD, 0x31, 0xA0, 0x4C, 0x00, 0x02});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    NoKeyState keys;
    NoBell bell;
    SerialPortPaths paths;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    paths.SetDevicePath(1, (folder / "missing").string());
    paths.SetDevicePath(2, (folder / "machine").string());
    QtHostSerialPort serialPort(paths);
    LinuxParallelPort parallelPort("/dev/corvel-no-parport");
    auto computer = std::make_unique<Computer>(HostInterfaces{keys, bell, serialPort, parallelPort});

    // Terminal output: a text of 64 characters and CR LF, over and over; every line scrolls.
    for (int i = 0; i < 256; ++i)
        computer->machine.memory[0x0300 + i] = static_cast<std::uint8_t>('A' + i % 26);
    for (int line = 0; line < 4; ++line) {
        computer->machine.memory[0x0300 + line * 64 + 62] = '\r';
        computer->machine.memory[0x0300 + line * 64 + 63] = '\n';
    }
    computer->terminal.TerminalInit();
    Load(*computer, {0xA2, 0x00,         // LDX #0
                     0xBD, 0x00, 0x03,   // loop: LDA $0300,X
                     0x8D, 0x10, 0xA0,   // STA $A010
                     0xE8,               // INX
                     0x4C, 0x02, 0x02}); // JMP loop
    Measure("terminal output, a line feed every 64 bytes", *computer);

    LoadStatusPoll(*computer);
    computer->serial.SerialPort = 0;
    Measure("serial status poll, no port chosen", *computer);
    computer->serial.SerialPort = 1;
    Measure("serial status poll, port device missing", *computer);

    const char* socat = "/usr/bin/socat";
    if (::access(socat, X_OK) != 0) {
        std::printf("socat is not installed: the pseudo-terminal cases are skipped\n");
    } else {
        const std::string machineEnd = "pty,raw,echo=0,link=" + (folder / "machine").string();
        const std::string farEnd = "pty,raw,echo=0,link=" + (folder / "far").string();
        char* socatArguments[] = {const_cast<char*>(socat), const_cast<char*>(machineEnd.c_str()),
                                  const_cast<char*>(farEnd.c_str()), nullptr};
        pid_t socatProcess = -1;
        if (::posix_spawn(&socatProcess, socat, nullptr, nullptr, socatArguments, environ) == 0) {
            while (!std::filesystem::exists(folder / "machine") || !std::filesystem::exists(folder / "far"))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            computer->serial.SerialPort = 2;
            Measure("serial status poll, open pseudo-terminal", *computer);

            // Output through a far end that takes everything: STA $A030; JMP loop.
            std::atomic<bool> draining{true};
            std::atomic<std::uint64_t> drained{0};
            std::thread farEndReader([&] {
                const int far = ::open((folder / "far").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
                char buffer[65536];
                while (draining) {
                    const ssize_t got = ::read(far, buffer, sizeof buffer);
                    if (got > 0)
                        drained += static_cast<std::uint64_t>(got);
                    else
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ::close(far);
            });
            Load(*computer, {0xA9, 0x55, 0x8D, 0x30, 0xA0, 0x4C, 0x02, 0x02});
            Measure("serial output, open pseudo-terminal", *computer);
            draining = false;
            farEndReader.join();
            std::printf("%-44s %9.1f KB\n", "  of which reached the far end",
                        static_cast<double>(drained) / 1024.0);

            LoadStatusPoll(*computer);
            computer->serial.SerialClose();
            QtHostSerialPort holder(paths);
            holder.Open(2);
            Measure("serial status poll, port held by another", *computer);
            holder.Close();
            ::kill(socatProcess, SIGTERM);
            ::waitpid(socatProcess, nullptr, 0);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
