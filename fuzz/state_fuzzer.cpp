// Save states as --state and the window's Load State read them: a refused file changes nothing of
// the machine or the scheduler; an accepted one writes back as the very same bytes (every field is
// taken as stored, so there is nothing to normalise); and no accepted state leaves a machine its
// devices cannot run: a slice of a few hundred instructions under the scheduler with both interval
// clocks on, then every device register read and the terminal written, without a sanitizer report.
//
// The first byte tells what the rest is: 0 the whole file; 1 a payload, around which the target
// puts the header and the CRC-32, so mutations reach the checks of the fields behind the checksum;
// 2 and 3 a payload without its 64 KB of memory, which the target puts in (from a machine that
// ran), so mutations go to the few bytes of registers and devices. With CORVEL_STATE_SEEDS=<folder>
// in the environment the target writes its seed states there (real ones, from running machines)
// and exits.
#include "corvel/shell/save_state.h"
#include "fuzz_support.h"
#include "shell_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace corvel;

// A computer on host fakes with its scheduler, as the simulator holds them: one unit of speed (a
// slice is 300 instructions) and both interval clocks on.
struct Rig {
    NoKeyState keys;
    NoBell bell;
    NoSerialPort serialPort;
    NoParallelPort parallelPort;
    Computer computer{HostInterfaces{keys, bell, serialPort, parallelPort}};
    test::FakeClock clock; // stopped: time never passes for the scheduler
    RunScheduler scheduler{computer.machine, clock};
    Rig() {
        clock.now = 1000;
        scheduler.EmulationSpeed = 1;
        scheduler.IrqClock = 700;
        scheduler.NmiClock = 1100;
    }
};

// The file around `payload`, as EncodeState lays it out.
std::string WholeFile(std::string_view payload) {
    std::string file = "CORVELST";
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            file.push_back(static_cast<char>(value >> (8 * k)));
    };
    put(StateFormatVersion, 2);
    put(static_cast<std::uint32_t>(payload.size()), 4);
    file.append(payload);
    put(Crc32(payload), 4);
    return file;
}

// A machine that ran: a program printing to the terminal with interrupts coming, a key waiting and
// serial bytes received.
void RunSomething(Rig& rig) {
    Machine& machine = rig.computer.machine;
    static constexpr std::uint8_t Program[] = {
        0x58,             // CLI
        0xA2, 0x00,       // LDX #0
        0xBD, 0x20, 0x02, // LDA text,X
        0xF0, 0xF9,       // BEQ start+1
        0x8D, 0x10, 0xA0, // STA $A010
        0xE8,             // INX
        0x80, 0xF5,       // BRA LDA
    };
    std::copy(std::begin(Program), std::end(Program), machine.memory.begin() + 0x0200);
    const std::string_view text = "HELLO FROM THE STATE\r\n";
    std::copy(text.begin(), text.end(), machine.memory.begin() + 0x0220);
    machine.memory[0xFFFE] = 0x40; // IRQ and NMI: RTI at 0x0240
    machine.memory[0xFFFF] = 0x02;
    machine.memory[0xFFFA] = 0x40;
    machine.memory[0xFFFB] = 0x02;
    machine.memory[0x0240] = 0x40;
    machine.state.PC = 0x0200;
    for (int slice = 0; slice < 5; ++slice)
        rig.scheduler.RunSlice();
    rig.computer.keyboard.KeyDown('A', false, KeyModifiers{});
    SerialDevice& serial = rig.computer.serial;
    serial.rxBuffer[0] = 'O';
    serial.rxBuffer[1] = 'K';
    serial.rxCount = 2;
}

// Where the 64 KB of memory lie in a payload: after the registers and lines.
constexpr std::size_t MemoryOffset = 12;
constexpr std::size_t MemorySize = 0x10000;

std::string_view Payload(std::string_view file) {
    return file.substr(14, file.size() - 18);
}

// The state of a machine that ran, as a file.
const std::string& RanState() {
    static const std::string state = [] {
        const auto ran = std::make_unique<Rig>();
        RunSomething(*ran);
        std::string file = EncodeState(ran->computer, ran->scheduler);
        const std::string_view memory(reinterpret_cast<const char*>(ran->computer.machine.memory.data()),
                                      MemorySize);
        fuzz::Check(Payload(file).substr(MemoryOffset, MemorySize) == memory,
                    "the memory stands where the target puts it");
        return file;
    }();
    return state;
}

// A payload without its memory, and back.
std::string WithoutMemory(std::string_view payload) {
    return std::string(payload.substr(0, MemoryOffset)).append(payload.substr(MemoryOffset + MemorySize));
}
std::string WithMemory(std::string_view fields) {
    const std::string_view memory = Payload(RanState()).substr(MemoryOffset, MemorySize);
    const std::size_t split = std::min(fields.size(), MemoryOffset);
    return std::string(fields.substr(0, split)).append(memory).append(fields.substr(split));
}

void WriteSeed(const std::string& folder, const char* name, char kind, std::string_view bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    fuzz::Check(file != nullptr, "a seed file opens");
    std::fputc(kind, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void WriteSeeds(const std::string& folder) {
    const auto fresh = std::make_unique<Rig>();
    const std::string freshState = EncodeState(fresh->computer, fresh->scheduler);
    WriteSeed(folder, "ran", '\0', RanState());
    WriteSeed(folder, "ran_payload", '\1', Payload(RanState()));
    WriteSeed(folder, "ran_fields", '\2', WithoutMemory(Payload(RanState())));
    WriteSeed(folder, "fresh_fields", '\2', WithoutMemory(Payload(freshState)));
    // States no machine can be in, one field each, as a damaged file could hold them.
    const auto unsound = [&folder](const char* name, auto spoil) {
        const auto rig = std::make_unique<Rig>();
        RunSomething(*rig);
        spoil(rig->computer);
        WriteSeed(folder, name, '\2', WithoutMemory(Payload(EncodeState(rig->computer, rig->scheduler))));
    };
    unsound("unsound_stack", [](Computer& c) { c.machine.state.S = 0x0200; });
    unsound("unsound_line", [](Computer& c) { c.machine.state.irqLine = 2; });
    unsound("unsound_latch", [](Computer& c) { c.keyboard.latch.keyWaiting = 2; });
    unsound("unsound_row", [](Computer& c) { c.terminal.rows[3].fill('X'); });
    unsound("unsound_cursor", [](Computer& c) { c.terminal.cursorColumn = Terminal::Columns; });
    unsound("unsound_serial", [](Computer& c) { c.serial.rxCount = 9; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CORVEL_STATE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view rest = fuzz::AsText(data + 1, size - 1);
    const std::string file = (data[0] & 2) != 0   ? WholeFile(WithMemory(rest))
                             : (data[0] & 1) != 0 ? WholeFile(rest)
                                                  : std::string(rest);

    const auto rig = std::make_unique<Rig>();
    Computer& computer = rig->computer;
    RunSomething(*rig);
    const std::string& before = RanState(); // the state of the machine RunSomething makes
    const std::uint32_t dirtyRows = computer.terminal.dirtyRows;

    if (const auto refused = RestoreState(file, computer, rig->scheduler)) {
        fuzz::Check(!refused->empty(), "a refused state is told why");
        fuzz::Check(EncodeState(computer, rig->scheduler) == before &&
                        computer.terminal.dirtyRows == dirtyRows,
                    "a refused state changes nothing");
        return 0;
    }
    fuzz::Check(EncodeState(computer, rig->scheduler) == file,
                "an accepted state writes back the same bytes");

    rig->scheduler.RunSlice();
    for (unsigned offset = 0; offset < 0x100; ++offset)
        computer.BusRead(static_cast<std::uint16_t>(IoPageBase + offset));
    for (const char c : std::string_view("AB\tC\x08\x08\x08\x08\x07\r\nD\x0c"))
        computer.BusWrite(IoPageBase + 0x10, static_cast<std::uint8_t>(c));
    for (int column = 0; column < 100; ++column)
        computer.BusWrite(IoPageBase + 0x10, static_cast<std::uint8_t>('0' + column % 10));
    return 0;
}
