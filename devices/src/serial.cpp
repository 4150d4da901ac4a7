// The serial interface's registers and its host port's life: opened on use, closed when idle.
#include "corvel/devices/serial.h"

#include <algorithm>

namespace corvel {

namespace {

// Control register bits 3-0: the speed. The slow codes all give 110 baud; odd codes from 9 up
// repeat the speed of the code above them.
constexpr std::array<std::uint32_t, 16> BaudRateByCode = {110,  110,  110,  110,  110,  110,  300,  600,
                                                          1200, 2400, 2400, 4800, 4800, 9600, 9600, 19200};

} // namespace

bool SerialDevice::SerialEnsureOpen() {
    idleCycles = 0; // every access is use, even when no port can be had
    if (!port.IsOpen() && SerialPort != 0 && port.Open(SerialPort)) SerialApplyLineSettings();
    return port.IsOpen();
}

void SerialDevice::SerialApplyLineSettings() {
    if (port.IsOpen()) port.ApplyLineSettings(line);
}

void SerialDevice::SerialFillBuffer() {
    if (rxCount != 0 || !port.IsOpen()) return;
    rxCount = static_cast<std::uint8_t>(port.ReadAvailable(rxBuffer.data(), rxBuffer.size()));
}

std::uint8_t SerialDevice::ReadData() {
    if (!SerialEnsureOpen()) return 0x00;
    if (rxCount == 0) SerialFillBuffer();
    if (rxCount == 0) return 0x00;
    const std::uint8_t byte = rxBuffer[0];
    std::copy(rxBuffer.begin() + 1, rxBuffer.begin() + rxCount, rxBuffer.begin());
    --rxCount;
    return byte;
}

void SerialDevice::WriteData(std::uint8_t byte) {
    if (SerialEnsureOpen()) port.Write(byte);
}

std::uint8_t SerialDevice::Status() {
    if (!SerialEnsureOpen()) return 0x70;
    if (rxCount == 0) SerialFillBuffer();
    const SerialModemLines lines = port.ReadModemLines();
    std::uint8_t status = 0x10; // the transmitter is always empty: writes go straight to the host
    if (rxCount != 0) status |= 0x08;
    if (!lines.carrierDetect) status |= 0x20;
    if (!lines.dataSetReady) status |= 0x40;
    return status; // no error bits, and the interface never interrupts (bit 7 clear)
}

std::uint8_t SerialDevice::CommandRegister(bool write, std::uint8_t value) {
    if (!SerialEnsureOpen()) return 0x00;
    if (write && value != commandRegister) {
        commandRegister = value;
        if (!(value & 0x20)) {
            line.parity = SerialParity::None;
        } else {
            constexpr SerialParity ParityByBits[4] = {SerialParity::Odd, SerialParity::Even,
                                                      SerialParity::Mark, SerialParity::Space};
            line.parity = ParityByBits[value >> 6];
        }
        SerialApplyLineSettings();
    }
    return commandRegister;
}

std::uint8_t SerialDevice::ControlRegister(bool write, std::uint8_t value) {
    if (!SerialEnsureOpen()) return 0x00;
    if (write && value != controlRegister) {
        controlRegister = value;
        line.baudRate = BaudRateByCode[value & 0x0F];
        line.dataBits = static_cast<std::uint8_t>(8 - ((value >> 5) & 0x03));
        // Bit 7 asks for more than one stop bit. An 8-bit word without parity keeps one, a 5-bit
        // word without parity gets one and a half, and everything else two. Parity is taken as it
        // stands now: a later parity change leaves the stop bits until this register changes.
        if (!(value & 0x80)) {
            line.stopBits = SerialStopBits::One;
        } else if (line.parity == SerialParity::None && line.dataBits == 8) {
            line.stopBits = SerialStopBits::One;
        } else if (line.parity == SerialParity::None && line.dataBits == 5) {
            line.stopBits = SerialStopBits::OneAndHalf;
        } else {
            line.stopBits = SerialStopBits::Two;
        }
        SerialApplyLineSettings();
    }
    return controlRegister;
}

void SerialDevice::SerialIdleCheck(std::uint32_t cycles) {
    if (!port.IsOpen()) return;
    idleCycles += cycles;
    if (idleCycles <= CarrierPollCycles) return;
    // A present carrier keeps the port: the far end is still connected.
    if (port.ReadModemLines().carrierDetect) idleCycles = 0;
    if (idleCycles > IdleCloseCycles) SerialClose();
}

void SerialDevice::SerialFlushWrites() {
    if (port.IsOpen()) port.FlushWrites();
}

void SerialDevice::SerialClose() {
    port.Close();
    idleCycles = 0;
}

void SerialDevice::SerialReset() {
    SerialClose();
    line = SerialLineSettings{};
    commandRegister = 0x00;
    controlRegister = DefaultControlRegister;
    rxCount = 0;
}

void SerialDevice::SerialShutdown() {
    if (line != SerialLineSettings{}) {
        // Leave the host port as the next program expects to find it.
        SerialReset();
        SerialEnsureOpen();
    }
    SerialClose();
}

bool SerialDevice::SerialSelectPort(unsigned portNumber) {
    if (!port.IsOpen()) {
        SerialPort = portNumber;
        return true;
    }
    return portNumber == SerialPort;
}

} // namespace corvel
