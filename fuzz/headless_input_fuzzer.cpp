// The headless run's input path: bytes from standard input, arriving in pieces of any size, are
// typed into the keyboard one at a time as the firmware takes them. With firmware that echoes
// every key, every byte that has a key on the machine comes back, in order, none lost or doubled.
#include "corvel/shell/simulator.h"
#include "fuzz_support.h"
#include "shell_fakes.h"

#include <algorithm>
#include <memory>

namespace {

using namespace corvel;

// The keys the typing rules give for `bytes`: a line feed is Return, CR LF is one Return (also when
// split between two pieces), and 0 and bytes from 0x80 have no key.
std::string Keys(std::string_view bytes) {
    std::string keys;
    bool afterReturn = false;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool lineFeedAfterReturn = byte == '\n' && afterReturn;
        afterReturn = byte == '\r';
        if (lineFeedAfterReturn || byte == 0 || byte >= 0x80) continue;
        keys.push_back(byte == '\n' ? '\r' : c);
    }
    return keys;
}

// What the echo firmware prints for `keys`: each key, and a line feed after Return.
std::string Echo(std::string_view keys) {
    std::string printed;
    for (const char key : keys) {
        printed.push_back(key);
        if (key == '\r') printed.push_back('\n');
    }
    return printed;
}

struct Run {
    Run() {
        rig.folder.Write("corvel.rom", ReadFirmware());
        rig.simulator.StartupPass();
        RunLimits unpaced;
        unpaced.unpaced = true;
        rig.simulator.SetLimits(unpaced);
        rig.simulator.EndTitle();
        rig.simulator.SetTerminalOutput(
            [this](std::uint8_t byte) { printed.push_back(static_cast<char>(byte)); });
    }
    static std::string ReadFirmware() {
        const auto firmware = ReadRegularFile(CORVEL_FUZZ_ECHO_ROM);
        fuzz::Check(firmware.has_value(), "the echo firmware is built");
        return *firmware;
    }
    test::SimulatorRig rig;
    std::string printed;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto run = std::make_unique<Run>();
    if (size == 0) return 0;
    // The first byte says how standard input arrives: pieces of 1 to 16 bytes, with up to 15 turns
    // of the machine between them.
    const std::size_t piece = (data[0] & 0x0F) + 1u;
    const int turnsBetween = data[0] >> 4;
    const std::string_view input = fuzz::AsText(data + 1, std::min<std::size_t>(size - 1, 512));
    Simulator& simulator = run->rig.simulator;
    simulator.ColdStart(); // the firmware starts afresh, nothing left to type
    run->printed.clear();

    for (std::size_t at = 0; at < input.size(); at += piece) {
        simulator.Type(input.substr(at, piece));
        for (int turn = 0; turn < turnsBetween && simulator.TypingPending() != 0; ++turn)
            simulator.Turn();
    }
    // The run goes on until the last key is taken; a slice of the typing length each time, as
    // the loop gives while typing waits.
    const KeyboardLatch& latch = simulator.Hardware().keyboard.latch;
    for (std::size_t turn = 0;
         turn < 4 * input.size() + 8 && (simulator.TypingPending() != 0 || latch.keyWaiting); ++turn) {
        if (simulator.TypingPending() != 0)
            simulator.Turn();
        else
            simulator.RunSlice(Simulator::TypingSliceCycles);
    }
    simulator.RunSlice(Simulator::TypingSliceCycles); // the echo of the last key
    fuzz::Check(simulator.TypingPending() == 0, "everything typed was taken");
    fuzz::Check(run->printed == Echo(Keys(input)), "every key comes back, in order, none lost or doubled");
    return 0;
}
