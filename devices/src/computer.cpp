// The device page's register map and its wiring to the devices.
//
//   offset  address  read                                   write
//   0x00    A000     keyboard data (bit 7: key waiting)     ignored
//   0x01    A001     keyboard strobe (bit 7: key held)      strobe, same as the read
//   0x10    A010     terminal status, always 0x01           terminal output
//   0x20    A020     speaker click, reads 0xFF              speaker click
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

} // namespace

Computer::Computer(const HostInterfaces& host)
    : keyboard(machine, host.keys), terminal(host.speaker), speaker(host.speaker) {
    machine.ClaimRead(0x00, KeyboardDataRegister, &keyboard);
    machine.ClaimBoth(0x01, KeyboardStrobeRegister, &keyboard);
    machine.ClaimRead(0x10, TerminalStatusRegister, &terminal);
    machine.ClaimWrite(0x10, TerminalOutputRegister, &terminal);
    machine.ClaimBoth(0x20, SpeakerRegister, &speaker);
}

} // namespace corvel
