// The serial interface at device-page offsets 0x30-0x33, laid out like a 6551 ACIA (data,
// status, command, control) and bridged to a host serial port. The port is opened by the first
// register access and closed again after a long spell of disuse without carrier, so other
// programs can use it meanwhile.
#pragma once

#include "corvel/devices/host_interfaces.h"

#include <array>
#include <cstdint>

namespace corvel {

class SerialDevice {
public:
    // Past this many idle cycles the carrier is polled at each idle check.
    static constexpr std::uint32_t CarrierPollCycles = 1'000'000;
    // Past this many idle cycles without carrier the host port is closed.
    static constexpr std::uint32_t IdleCloseCycles = 2'000'000;
    static constexpr std::uint8_t DefaultControlRegister = 0x1F; // 19200 baud, 8 data bits, 1 stop bit

    // An interface bridged to `hostPort`, closed, with the start values.
    explicit SerialDevice(HostSerialPort& hostPort) : port(hostPort) {}

    // The host port number: 0 none, 1-4. Loaded from the settings; changed by SerialSelectPort.
    unsigned SerialPort = 0;

    SerialLineSettings line;                               // what the host port is set to
    std::uint8_t commandRegister = 0x00;                   // as last written to offset 0x32
    std::uint8_t controlRegister = DefaultControlRegister; // as last written to offset 0x33
    std::array<std::uint8_t, 8> rxBuffer{};                // received bytes, oldest first
    std::uint8_t rxCount = 0;
    std::uint32_t idleCycles = 0; // CPU cycles since the last register access

    // True while the host port is open.
    bool IsOpen() const { return port.IsOpen(); }

    // Counts a register access as use and opens the host port if one is named and closed;
    // returns whether a port is open now. A failed open is tried again at the next access.
    bool SerialEnsureOpen();

    // Offset 0x30 read: the next received byte, 0 when none or no port.
    std::uint8_t ReadData();
    // Offset 0x30 write: sends the byte; dropped without a port.
    void WriteData(std::uint8_t byte);
    // Offset 0x31 read or write: data-received, transmitter-empty and the inverted carrier and
    // data-set-ready bits; 0x70 without a port. Fetches waiting bytes into the buffer.
    std::uint8_t Status();
    // Offset 0x32 read (`write` false) or write: parity; returns the register, 0 without a port.
    std::uint8_t CommandRegister(bool write, std::uint8_t value);
    // Offset 0x33 read (`write` false) or write: speed, word length and stop bits; returns the
    // register, 0 without a port.
    std::uint8_t ControlRegister(bool write, std::uint8_t value);

    // After each time slice, with the cycles it ran: closes an idle port without carrier.
    void SerialIdleCheck(std::uint32_t cycles);
    // After each turn that ran the machine (a slice, the debugger's steps): what the machine wrote
    // goes on to the host port now, if the port gathered it.
    void SerialFlushWrites();
    // Closes the host port; settings, registers and received bytes stay for the next open.
    void SerialClose();
    // Closes the host port and restores the start values (19200 8N1, registers, empty buffer).
    void SerialReset();
    // Leaves the host port at 19200 8N1 and closed, whatever the machine set.
    void SerialShutdown();
    // Chooses the host port 0-4. Refused (false, nothing changes) when a port is open and the
    // number differs: the configuration dialog shows its warning.
    bool SerialSelectPort(unsigned portNumber);

private:
    void SerialApplyLineSettings();
    void SerialFillBuffer();

    HostSerialPort& port;
};

} // namespace corvel
