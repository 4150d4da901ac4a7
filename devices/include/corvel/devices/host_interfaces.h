// The host services the devices reach: the held-key state (keys.h), the host's beep, a serial port
// and a parallel port. Each is a small interface of our own. The serial and parallel ports are
// implemented for Linux in app/host, the key state and the beep by the Qt window in app/qt (the
// headless run has none of either: NoKeyState, NoBell); test fakes live in tests/support.
#pragma once

#include "corvel/devices/keys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvel {

// A bell to ring: where the terminal's BEL goes. The host's own simple beep is one, for the bell
// when no sound output plays the machine's sound (the speaker's clicks are only ever heard through
// that); the speaker device is another, which puts the bell into the machine's sound.
class Bell {
public:
    virtual ~Bell() = default;
    // Rings the bell once, if it can.
    virtual void Ring() = 0;
};

// A host without a beep: headless runs and tools.
class NoBell final : public Bell {
public:
    void Ring() override {}
};

// Line settings of a serial port.
enum class SerialParity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class SerialStopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };

struct SerialLineSettings {
    std::uint32_t baudRate = 19200;
    std::uint8_t dataBits = 8; // 5-8
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
    friend bool operator==(const SerialLineSettings&, const SerialLineSettings&) = default;
};

// The modem inputs the serial interface reports.
struct SerialModemLines {
    bool carrierDetect = false;
    bool dataSetReady = false;
};

// One host serial port, chosen by its number 1-4 (COM1-COM4). Nothing here waits for data.
class HostSerialPort {
public:
    virtual ~HostSerialPort() = default;
    // Opens port `portNumber` (1-4) exclusively for reading and writing; false when it cannot.
    virtual bool Open(unsigned portNumber) = 0;
    // True while a port is open. A port whose device vanished reports false from then on.
    virtual bool IsOpen() const = 0;
    // Closes the port if open, after handing it what was written.
    virtual void Close() = 0;
    // Sets speed, word length, parity and stop bits; flow control is left as the port had it.
    virtual void ApplyLineSettings(const SerialLineSettings& settings) = 0;
    // Reads up to `capacity` bytes that have already arrived, without waiting; returns how many.
    virtual std::size_t ReadAvailable(std::uint8_t* buffer, std::size_t capacity) = 0;
    // Sends one byte; never stalls the machine on a port that does not take it. A port may gather
    // bytes written in quick succession and hand them on together (FlushWrites).
    virtual void Write(std::uint8_t byte) = 0;
    // Hands on the bytes Write gathered. The simulator calls it after every turn that ran the
    // machine; a port that sends each byte at once has nothing to do.
    virtual void FlushWrites() {}
    // The carrier-detect and data-set-ready inputs; both off when the port cannot tell.
    virtual SerialModemLines ReadModemLines() = 0;
};

// What a serial port's setting names. Most users have no serial hardware, so besides a device
// path a port may name a bridge the program makes itself: "pty", a pseudo-terminal that a
// terminal program opens as the far end, or "tcp:PORT", a listener on the loopback address.
struct SerialPortTarget {
    enum class Kind : std::uint8_t { Device, PseudoTerminal, Tcp, Invalid };
    Kind kind = Kind::Device;
    std::uint16_t tcpPort = 0; // Tcp: 1-65535
    std::string problem;       // Invalid: what is wrong with the setting, for the user
};

// Reads a port's setting: "pty" and "tcp:PORT" (letters in either case) name the bridges, "tcp"
// with a port that is not a number from 1 to 65535 is Invalid, and anything else is a device path.
SerialPortTarget ParseSerialPortSetting(std::string_view setting);

// The device path each serial port number names. Defaults /dev/ttyS0-/dev/ttyS3; the settings
// file may name any path, a pseudo-terminal included, or a bridge (ParseSerialPortSetting).
class SerialPortPaths {
public:
    static constexpr unsigned PortCount = 4;
    SerialPortPaths();
    // The path of port `portNumber` (1-4); empty for any other number.
    std::string DevicePath(unsigned portNumber) const;
    // Sets the path of port `portNumber` (1-4); other numbers are ignored.
    void SetDevicePath(unsigned portNumber, std::string path);
    // The path port `portNumber` (1-4) has by default: /dev/ttyS0 for COM1, and so on.
    static std::string DefaultDevicePath(unsigned portNumber);
    // The default paths of COM1-COM4.
    static std::array<std::string, PortCount> Defaults();

    // What the host made of port `portNumber` (1-4), for the user to see: a bridge's
    // pseudo-terminal or listener and its far end, or why the bridge could not be made. Empty
    // for a device path, and for every port until the machine first opens it.
    std::string Connection(unsigned portNumber) const;
    void SetConnection(unsigned portNumber, std::string text);

private:
    std::array<std::string, PortCount> paths;
    std::array<std::string, PortCount> connections;
};

// The three registers of a PC-style parallel port (base, base+1, base+2).
enum class ParallelRegister : std::uint8_t { Data = 0, Status = 1, Control = 2 };

// One host parallel port, register by register, one byte per call.
class HostParallelPort {
public:
    virtual ~HostParallelPort() = default;
    // The byte the host port's register gives back.
    virtual std::uint8_t Read(ParallelRegister reg) = 0;
    // Writes the byte to the host port's register (the status register is read-only).
    virtual void Write(ParallelRegister reg, std::uint8_t value) = 0;
};

// A serial port that is never there: a machine built only to be looked at or tried.
class NoSerialPort final : public HostSerialPort {
public:
    bool Open(unsigned) override { return false; }
    bool IsOpen() const override { return false; }
    void Close() override {}
    void ApplyLineSettings(const SerialLineSettings&) override {}
    std::size_t ReadAvailable(std::uint8_t*, std::size_t) override { return 0; }
    void Write(std::uint8_t) override {}
    SerialModemLines ReadModemLines() override { return {}; }
};

// A parallel port that is never there: reads give 0xFF, as from an empty bus.
class NoParallelPort final : public HostParallelPort {
public:
    std::uint8_t Read(ParallelRegister) override { return 0xFF; }
    void Write(ParallelRegister, std::uint8_t) override {}
};

// The host services a whole machine needs, by reference; they must outlive it.
struct HostInterfaces {
    KeyState& keys;
    Bell& bell; // the host's beep
    HostSerialPort& serialPort;
    HostParallelPort& parallelPort;
};

} // namespace corvel
