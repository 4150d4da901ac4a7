// The whole simulated computer: the 65C02 machine core with every device of the device page
// as plain members, wired to the page's handler tables at construction.
//
// Usage: Computer computer{HostInterfaces{keys, bell, serialPort, parallelPort}}; fill
// computer.machine.memory, call computer.machine.ResetMachine(), then ExecuteInstruction.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/devices/host_interfaces.h"
#include "corvel/devices/keyboard.h"
#include "corvel/devices/parallel.h"
#include "corvel/devices/serial.h"
#include "corvel/devices/speaker.h"
#include "corvel/devices/speaker_signal.h"
#include "corvel/devices/terminal.h"

#include <cstdint>

namespace corvel {

class Computer {
public:
    // A computer whose devices reach the host through `host`, which must outlive it.
    explicit Computer(const HostInterfaces& host);
    // The handler tables point at the members: a computer is neither copied nor moved.
    Computer(const Computer&) = delete;
    Computer& operator=(const Computer&) = delete;

    Machine machine;
    // The speaker's clicks and the terminal's bell as samples; silent until something listens.
    SpeakerSignal sound;
    Keyboard keyboard;
    SpeakerDevice speaker; // before the terminal, whose bell it sounds
    Terminal terminal;
    SerialDevice serial;
    ParallelPort parallel;

    // The CPU's data accesses, device page included, for tools and tests that drive the devices as
    // the firmware does. (The debugger's port commands call the device page's handler tables
    // directly, by the low byte of the address they are given.)
    std::uint8_t BusRead(std::uint16_t address) { return machine.BusRead(address); }
    void BusWrite(std::uint16_t address, std::uint8_t value) { machine.BusWrite(address, value); }
};

} // namespace corvel
