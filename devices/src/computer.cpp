// The device page's register map and its wiring to the devices.
//
//   offset  address  read                                   write
//   0x00    A000     keyboard data (bit 7: key waiting)     ignored
//   0x01    A001     keyboard strobe (bit 7: key held)      strobe, same as the read
//   0x10    A010     terminal status, always 0x01           terminal output
//   0x20    A020     speaker click, reads 0xFF              speaker click
//   0x30    A030     serial data received, 0 when none      serial data sent
//   0x31    A031     serial status                          status worked out, dropped
//   0x32    A032     serial command register                serial command register (parity)
//   0x33    A033     serial control register                serial control register (speed, word)
//   0x40    A040     parallel data from the host port       parallel data to the host port
//   0x41    A041     parallel status from the host port     ignored, touches no host port
//   0x42    A042     parallel control from the host port    parallel control to the host port
//   others           0                                      ignored
#include "corvel/devices/computer.h"

namespace corvel {

namespace {

// Handlers receive the device object as `void*`; each casts back to its own class.
template <typename Device> Device& As(void* device) {
    return *static_cast<Device*>(device);
}

std::uint8_t KeyboardDataRegister(void* device, std::uint8_t, std::uint8_t) {
    return As<Keyboard>(device).ReadData();
}
std::uint8_t KeyboardStrobeRegister(void* device, std::uint8_t, std::uint8_t) {
    return As<Keyboard>(device).Strobe();
}
std::uint8_t TerminalStatusRegister(void*, std::uint8_t, std::uint8_t) {
    return Terminal::TerminalStatus();
}
std::uint8_t TerminalOutputRegister(void* device, std::uint8_t, std::uint8_t value) {
    As<Terminal>(device).TerminalPutChar(value);
    return 0x01;
}
std::uint8_t SpeakerRegister(void* device, std::uint8_t, std::uint8_t) {
    return As<SpeakerDevice>(device).SpeakerClick();
}

std::uint8_t SerialDataRegister(void* device, std::uint8_t access, std::uint8_t value) {
    if (access == 0) return As<SerialDevice>(device).ReadData();
    As<SerialDevice>(device).WriteData(value);
    return 0x00;
}
std::uint8_t SerialStatusRegister(void* device, std::uint8_t, std::uint8_t) {
    return As<SerialDevice>(device).Status();
}
std::uint8_t SerialCommandRegister(void* device, std::uint8_t access, std::uint8_t value) {
    return As<SerialDevice>(device).CommandRegister(access != 0, value);
}
std::uint8_t SerialControlRegister(void* device, std::uint8_t access, std::uint8_t value) {
    return As<SerialDevice>(device).ControlRegister(access != 0, value);
}
std::uint8_t ParallelDataRegister(void* device, std::uint8_t access, std::uint8_t value) {
    return As<ParallelPort>(device).DataRegister(access != 0, value);
}
std::uint8_t ParallelStatusRegister(void* device, std::uint8_t access, std::uint8_t) {
    return As<ParallelPort>(device).StatusRegister(access != 0);
}
std::uint8_t ParallelControlRegister(void* device, std::uint8_t access, std::uint8_t value) {
    return As<ParallelPort>(device).ControlRegister(access != 0, value);
}

} // namespace

Computer::Computer(const HostInterfaces& host)
    : keyboard(machine, host.keys), speaker(machine, sound, host.bell), terminal(speaker),
      serial(host.serialPort), parallel(host.parallelPort) {
    machine.ClaimRead(0x00, KeyboardDataRegister, &keyboard);
    machine.ClaimBoth(0x01, KeyboardStrobeRegister, &keyboard);
    machine.ClaimRead(0x10, TerminalStatusRegister, &terminal);
    machine.ClaimWrite(0x10, TerminalOutputRegister, &terminal);
    machine.ClaimBoth(0x20, SpeakerRegister, &speaker);
    // The serial interface's four registers from 0x30 and the parallel port's three from 0x40, in
    // the order of their offsets.
    const IoHandler serialRegisters[] = {SerialDataRegister, SerialStatusRegister, SerialCommandRegister,
                                         SerialControlRegister};
    for (std::uint8_t index = 0; index < 4; ++index)
        machine.ClaimBoth(static_cast<std::uint8_t>(0x30 + index), serialRegisters[index], &serial);
    const IoHandler parallelRegisters[] = {ParallelDataRegister, ParallelStatusRegister,
                                           ParallelControlRegister};
    for (std::uint8_t index = 0; index < 3; ++index)
        machine.ClaimBoth(static_cast<std::uint8_t>(0x40 + index), parallelRegisters[index], &parallel);
}

} // namespace corvel
