// The choice between the serial device and a bridge at each open, and the bridge kept between.
#include "corvel/host/serial_port_switch.h"

namespace corvel {

// Routes the machine's serial calls to one current port, the host's device or a bridge, chosen
// from the port's setting at each open. Open points active at the choice, and the other calls go
// through that pointer, doing nothing or returning empty results while it is null. A bridge is
// owned here and outlives Close, so its far end can stay connected until an open finds another
// port number or setting. Its notices come back through a callback that passes on the user's line
// and refreshes the connection text in paths.
SerialPortSwitch::SerialPortSwitch(HostSerialPort& devicePort, SerialPortPaths& portPaths,
                                   std::function<void(const std::string&)> tell)
    : device(devicePort), paths(portPaths), notice(std::move(tell)) {}

SerialPortSwitch::~SerialPortSwitch() {
    // The bridge may tell what it counted as it goes, while everything here is still whole.
    DropBridge();
}

bool SerialPortSwitch::Open(unsigned portNumber) {
    Close();
    // An open that fails below must leave later reads and writes without a target, not on the
    // previous port.
    active = nullptr;
    const std::string setting = paths.DevicePath(portNumber);
    const SerialPortTarget target = ParseSerialPortSetting(setting);
    if (target.kind == SerialPortTarget::Kind::Device) {
        DropBridge();
        paths.SetConnection(portNumber, {});
        active = &device;
        return device.Open(portNumber);
    }
    if (!bridge || bridgePort != portNumber || bridgeSetting != setting) {
        // The old bridge goes first: if COM2 takes over COM1's TCP setting, a listener still bound
        // would make the new one fail as in use.
        DropBridge();
        const auto now = std::chrono::steady_clock::now();
        if (retry.Waits(portNumber, setting, now)) return false;
        const bool told = retry.Failed(portNumber, setting);
        std::string problem;
        bridge = MakeBridge(portNumber, target, problem);
        if (!bridge) {
            // Told once: the machine tries again at every access, and the line would repeat.
            if (!told && notice) notice("COM" + std::to_string(portNumber) + ": " + problem);
            paths.SetConnection(portNumber, problem);
            retry.Fail(portNumber, setting, now);
            return false;
        }
        retry.Clear();
        bridgePort = portNumber;
        bridgeSetting = setting;
    }
    active = bridge.get();
    const bool opened = bridge->Open(portNumber);
    // A bridge that finds no far end tells nothing while opening, so its description is set here.
    paths.SetConnection(portNumber, bridge->Description());
    return opened;
}

std::unique_ptr<SerialBridge>
SerialPortSwitch::MakeBridge(unsigned portNumber, const SerialPortTarget& target, std::string& problem) {
    const std::string name = "COM" + std::to_string(portNumber);
    // The bridge's news: its line for the user, and its description for the dialog.
    SerialBridgeNotice tell = [this](const std::string& line) {
        if (!line.empty() && notice) notice(line);
        // The pointer is null while MakeBridge runs, and reset() nulls it before destroying the
        // bridge, so a last notice from the destructor passes on its line without asking a dying
        // object for its description.
        if (bridge) paths.SetConnection(bridgePort, bridge->Description());
    };
    std::unique_ptr<SerialBridge> made;
    std::string announcement;
    if (target.kind == SerialPortTarget::Kind::PseudoTerminal) {
        auto terminal = PseudoTerminalBridge::Make(name, std::move(tell), problem);
        if (terminal) announcement = name + " is the pseudo-terminal " + terminal->Path();
        made = std::move(terminal);
    } else if (target.kind == SerialPortTarget::Kind::Tcp) {
        auto listener = TcpBridge::Make(name, target.tcpPort, std::move(tell), problem);
        if (listener)
            announcement = name + " listens on " + listener->Listening() + ", for this computer only";
        made = std::move(listener);
    } else {
        problem = target.problem;
    }
    if (made && notice) notice(announcement);
    return made;
}

void SerialPortSwitch::DropBridge() {
    if (!bridge) return;
    if (active == bridge.get()) active = nullptr;
    bridge.reset();
    // Uses bridgePort, so it comes before the port is zeroed.
    paths.SetConnection(bridgePort, {});
    bridgePort = 0;
    bridgeSetting.clear();
}

// Keeps active and the bridge; a closed bridge drops writes and reads as empty until the next
// Open.
void SerialPortSwitch::Close() {
    if (active) active->Close();
}

void SerialPortSwitch::ApplyLineSettings(const SerialLineSettings& settings) {
    if (active) active->ApplyLineSettings(settings);
}

std::size_t SerialPortSwitch::ReadAvailable(std::uint8_t* buffer, std::size_t capacity) {
    return active ? active->ReadAvailable(buffer, capacity) : 0;
}

void SerialPortSwitch::Write(std::uint8_t byte) {
    if (active) active->Write(byte);
}

void SerialPortSwitch::FlushWrites() {
    if (active) active->FlushWrites();
}

SerialModemLines SerialPortSwitch::ReadModemLines() {
    return active ? active->ReadModemLines() : SerialModemLines{};
}

} // namespace corvel
