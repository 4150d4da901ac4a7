// The host services the devices reach: the keyboard's modifier and held-key state, a speaker,
// a serial port and a parallel port. Each is a small interface of our own; the Qt/Linux
// implementations live in app/host and test fakes in tests/support.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel {

// Windows virtual-key codes: the keyboard translation table is indexed by them on every host, so a
// front end maps its own key events to these numbers.
namespace vk {
inline constexpr int Cancel = 0x03; // Ctrl+Break
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Menu = 0x12; // Alt
inline constexpr int Pause = 0x13;
inline constexpr int Capital = 0x14; // Caps Lock
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Delete = 0x2E;
inline constexpr int Digit0 = 0x30;  // 0x30-0x39: the digit keys
inline constexpr int LetterA = 0x41; // 0x41-0x5A: the letter keys
inline constexpr int Numpad0 = 0x60; // 0x60-0x69: the keypad digits
inline constexpr int Multiply = 0x6A;
inline constexpr int Add = 0x6B;
inline constexpr int Separator = 0x6C;
inline constexpr int Subtract = 0x6D;
inline constexpr int Decimal = 0x6E;
inline constexpr int Divide = 0x6F;
inline constexpr int F1 = 0x70; // 0x70-0x7F: F1-F16
inline constexpr int F12 = 0x7B;
inline constexpr int Oem1 = 0xBA;      // ; :
inline constexpr int OemPlus = 0xBB;   // = +
inline constexpr int OemComma = 0xBC;  // , <
inline constexpr int OemMinus = 0xBD;  // - _
inline constexpr int OemPeriod = 0xBE; // . >
inline constexpr int Oem2 = 0xBF;      // / ?
inline constexpr int Oem3 = 0xC0;      // ` ~
inline constexpr int Oem4 = 0xDB;      // [ {
inline constexpr int Oem5 = 0xDC;      // \ |
inline constexpr int Oem6 = 0xDD;      // ] }
inline constexpr int Oem7 = 0xDE;      // ' "
} // namespace vk

// The host keyboard as of the key event being handled (not the live keyboard).
class KeyState {
public:
    virtual ~KeyState() = default;
    // True while a Ctrl key is down.
    virtual bool IsControlDown() const = 0;
    // True while a Shift key is down.
    virtual bool IsShiftDown() const = 0;
    // The Caps Lock toggle: true when capitals are locked on.
    virtual bool IsCapsLockOn() const = 0;
    // True while the key with this virtual-key code is held down.
    virtual bool IsKeyHeld(int virtualKey) const = 0;
};

// The host's sound: the speaker cone and the simple beep.
class Speaker {
public:
    virtual ~Speaker() = default;
    // Moves the speaker cone once; two clicks make one period of a square wave.
    virtual void Click() = 0;
    // Sounds the host's default beep (the terminal's bell), if it can.
    virtual void Beep() = 0;
};

// A speaker that makes no sound: for hosts without one and for headless runs.
class NullSpeaker final : public Speaker {
public:
    void Click() override {}
    void Beep() override {}
};

// No keyboard: no modifier is down and no key is held (a machine no one types at).
class NoKeyState final : public KeyState {
public:
    bool IsControlDown() const override { return false; }
    bool IsShiftDown() const override { return false; }
    bool IsCapsLockOn() const override { return false; }
    bool IsKeyHeld(int) const override { return false; }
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
    // Sends one byte; never stalls the machine on a port that does not take it.
    virtual void Write(std::uint8_t byte) = 0;
    // The carrier-detect and data-set-ready inputs; both off when the port cannot tell.
    virtual SerialModemLines ReadModemLines() = 0;
};

// The device path each serial port number names. Defaults /dev/ttyS0-/dev/ttyS3; the settings
// file may name any path, a pseudo-terminal included.
class SerialPortPaths {
public:
    static constexpr unsigned PortCount = 4;
    SerialPortPaths();
    // The path of port `portNumber` (1-4); empty for any other number.
    std::string DevicePath(unsigned portNumber) const;
    // Sets the path of port `portNumber` (1-4); other numbers are ignored.
    void SetDevicePath(unsigned portNumber, std::string path);
    // The path port `portNumber` (1-4) has by default.
    static std::string DefaultDevicePath(unsigned portNumber);

private:
    std::array<std::string, PortCount> paths;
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

// The host services a whole machine needs, by reference; they must outlive it.
struct HostInterfaces {
    KeyState& keys;
    Speaker& speaker;
    HostSerialPort& serialPort;
    HostParallelPort& parallelPort;
};

} // namespace corvel
