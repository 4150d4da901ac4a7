// The debugger's command line: lines submitted as a script submits them, keys and typed characters
// as the window hands them on, on a computer whose RAM and firmware area hold a fixed pattern.
// Whatever is typed, the input line holds at most 68 characters; memory changes only as the
// command allows (EM the bytes it names, FM its range outside the device page, ZAP the instruction
// at PC, A one instruction just before the address it offers next, which the listing writes as
// text that assembles back to the same bytes, a stepping run only what the CPU may write; every
// other command, the port commands, the searches and key presses included, no byte); breakpoint
// ranges stay inside 64 KB and watches off the device page; the screen's items stay in the screen
// area and its text is 24 lines of at most 80 columns, as is a long result's page; the call
// stack's frames lie in page 1, each deeper than the one before; the history holds at most its
// 65,536 records; and Esc ends any stepping run at the next stepper turn.
#include "corvel/core/text.h"
#include "corvel/debugger/assembler.h"
#include "corvel/debugger/debugger.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

using namespace corvel;

// The program folder's files: a whole write goes nowhere, a created file is the null device.
class NoFiles final : public DebuggerFiles {
public:
    bool WriteWhole(const std::string&, std::string_view) override { return true; }
    FileHandle Create(const std::string&) override { return FileHandle(std::fopen("/dev/null", "w")); }
};

using Memory = std::array<std::uint8_t, 0x10000>;

// What memory must be after `line` ran, for the commands that write it themselves; none for a
// command that runs the machine (checked by the stepping rules instead).
std::optional<Memory> Expected(const Debugger& debugger, const Machine& machine, std::string_view line,
                               const Memory& before) {
    // ZAP writes NOPs over the instruction at PC as it was.
    const SplitLine split = SplitCommandLine(line);
    const MatchResult match = MatchCommand(split.word.text);
    Memory after = before;
    if (match.match != CommandMatch::Found) return after;
    const auto resolve = [&](const Argument& argument) -> std::optional<std::uint16_t> {
        if (argument.value != 0 || argument.text.starts_with('0')) return argument.value;
        const std::uint16_t value = debugger.Symbols().FindSymbolValue(argument.text);
        return value != 0 ? std::optional(value) : std::nullopt;
    };
    const std::string_view name = match.row->name;
    if (name == "EM") {
        // EM ADDR BYTE...: the bytes from ADDR on, when the first is a number.
        const auto address = split.count >= 2 ? resolve(split[0]) : std::nullopt;
        const Argument& first = split[1];
        if (address && (first.value != 0 || first.text.starts_with('0'))) {
            for (int k = 1; k < split.count; ++k)
                after[static_cast<std::uint16_t>(*address + k - 1)] =
                    static_cast<std::uint8_t>(split[static_cast<std::size_t>(k)].value);
        }
        return after;
    }
    if (name == "FM") {
        // FM ADDRLCOUNT BYTE: COUNT bytes (one without L) filled, the device page skipped.
        if (const auto address = split.count > 0 ? resolve(split[0]) : std::nullopt) {
            const unsigned count = split[0].length != 0 ? split[0].length : 1u;
            for (unsigned offset = 0; offset < count; ++offset) {
                const auto target = static_cast<std::uint16_t>(*address + offset);
                if (!InDevicePage(target))
                    after[target] = split.count >= 2 ? static_cast<std::uint8_t>(split[1].value) : 0;
            }
        }
        return after;
    }
    if (name == "ZAP") {
        for (std::uint8_t offset = 0; offset < InstructionLength(before[machine.state.PC]); ++offset)
            after[static_cast<std::uint16_t>(machine.state.PC + offset)] = 0xEA;
        return after;
    }
    if (name == "G" || name == "T" || name == "A" || name == "N" || name == "U") return std::nullopt;
    return after;
}

void CheckDebugger(const Debugger& debugger) {
    fuzz::Check(debugger.Commands().Line(0).size() <= CommandArea::InputLimit,
                "the input line holds at most 68 characters");
    const Breakpoints& breakpoints = debugger.Engine().BreakpointSlots();
    for (const BreakpointSlot& slot : breakpoints.entries)
        fuzz::Check(std::uint32_t{slot.start} + slot.length <= 0x10000,
                    "a breakpoint range ends inside 64 KB");
    fuzz::Check(breakpoints.defined == !breakpoints.AllFree(), "the breakpoint panel shows while one is set");
    const Watches& watches = debugger.Engine().WatchSlots();
    for (const auto& watch : watches.entries)
        fuzz::Check(!watch || !InDevicePage(*watch), "no watch on the device page");
    fuzz::Check(watches.defined == !watches.AllFree(), "the watch panel shows while one is set");
    for (const WatchEntry& entry : debugger.Engine().Entries())
        fuzz::Check(entry.length >= 1 && entry.address + entry.length <= 0x10000 &&
                        (entry.kind != EntryKind::Breakpoint || entry.length == 1),
                    "an entry's range ends inside 64 KB");
    std::uint32_t depth = 0x0200;
    for (const CallFrame& frame : debugger.Engine().CallFrames()) {
        fuzz::Check(frame.stackPointer >= 0x0100 && frame.stackPointer < depth,
                    "each frame lies in page 1, deeper than the one before");
        depth = frame.stackPointer;
    }
    fuzz::Check(debugger.Engine().History().Count() <= InstructionHistory::Capacity,
                "the history holds at most its capacity");

    const DebuggerScreen& screen = debugger.Screen();
    for (const ScreenItem& item : screen.items) {
        const PixelRect& box = item.box;
        fuzz::Check(box.left >= 0 && box.left <= box.right && box.right <= ScreenAreaWidth &&
                        box.top >= ScreenDrawTop && box.top <= box.bottom &&
                        box.bottom <= ScreenDrawTop + ScreenAreaHeight,
                    "a screen item lies inside the screen area");
    }
    for (const std::string& line : screen.commandArea)
        fuzz::Check(line.size() <= ScreenAreaWidth / TextCellWidth, "a command line fits the screen");
    const TextView& view = debugger.LongResult();
    if (view.Shown()) {
        const std::string page = TextViewPageText(view);
        fuzz::Check(std::count(page.begin(), page.end(), '\n') <= TextView::Rows,
                    "a page is 24 rows at most");
        for (std::size_t start = 0, end = page.find('\n'); end != std::string::npos;
             start = end + 1, end = page.find('\n', start))
            fuzz::Check(end - start <= 80, "a page's row has at most 80 columns");
    }
    const std::string text = DebuggerScreenText(screen);
    fuzz::Check(std::count(text.begin(), text.end(), '\n') == 24, "the screen is 24 lines");
    std::size_t lineStart = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', lineStart)) {
        fuzz::Check(end - lineStart <= 80, "a screen line has at most 80 columns");
        lineStart = end + 1;
    }
}

// A few turns of a stepping run; then Esc, which must end it at the next turn.
void RunStepping(Debugger& debugger) {
    for (int turn = 0; turn < 4 && debugger.Stepping(); ++turn) {
        debugger.StepperTurn(16);
        CheckDebugger(debugger);
    }
    if (debugger.Stepping()) {
        debugger.KeyDown(vk::Escape);
        const DebuggerResult result = debugger.StepperTurn(16);
        fuzz::Check(!debugger.Stepping() && result.request == DebuggerRequest::StopStepping,
                    "Esc ends a stepping run at the next turn");
    }
}

// After an A line: no byte changed, or the bytes of one instruction that ends where the input line
// offers the next A, and the listing's text of them (in numbers) assembles there to the same bytes.
void CheckAssembly(const Debugger& debugger, const Machine& machine, const Memory& before,
                   const Memory& after) {
    std::vector<std::uint32_t> changed;
    for (std::uint32_t address = 0; address < after.size(); ++address)
        if (after[address] != before[address]) changed.push_back(address);
    if (changed.empty()) return;
    fuzz::Check(!debugger.Commands().Line(1).starts_with(' '), "an A that was refused writes nothing");
    const std::string& offered = debugger.Commands().Line(0);
    const auto next =
        offered.size() == 7 && offered.starts_with("A ") ? ParseAddress(offered.substr(2, 4)) : std::nullopt;
    fuzz::Check(next.has_value(), "an A that wrote offers the next address");
    const std::uint32_t end = *next == 0 ? 0x10000 : *next;
    // The instruction's own length tells where it starts: a byte of it may equal the one before.
    bool found = false;
    for (std::uint8_t length = 1; length <= 3 && !found; ++length) {
        const auto start = static_cast<std::uint16_t>(end - length);
        if (changed.front() < start || changed.back() >= end || InstructionLength(after[start]) != length)
            continue;
        // Numbers only: a name below $100 reads as a zero-page address, whichever form it named.
        static const SymbolTable noSymbols;
        std::string text;
        AppendInstructionText(text, machine, noSymbols, start, nullptr);
        const AssembledInstruction again = AssembleInstruction(text, start, noSymbols);
        found = again.length == length &&
                std::equal(again.bytes.begin(), again.bytes.begin() + length, after.begin() + start);
    }
    fuzz::Check(found, "the listing's text of an assembled instruction assembles to its bytes");
}

// After a command line ran (and its stepping run, if it started one): memory is as the command
// allows. The line taken stands in line 1 of the command area, or in line 2 under its message
// (an empty line repeats the last command, so the area tells, not the input).
void CheckCommandEffect(const Debugger& debugger, const Machine& machine, const Memory& before,
                        const Memory& afterCommand) {
    const std::string& taken = debugger.Commands().Line(debugger.Commands().Line(1).starts_with(' ') ? 2 : 1);
    const MatchResult match = MatchCommand(SplitCommandLine(taken).word.text);
    if (match.match == CommandMatch::Found && match.row->name == "A")
        CheckAssembly(debugger, machine, before, afterCommand);
    else if (const auto expected = Expected(debugger, machine, taken, before))
        fuzz::Check(afterCommand == *expected, "a command changes only the memory it names");
    else
        fuzz::CheckFirmwareAreaKept(machine, before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile symbolFile;
    static const std::string& symbolPath =
        symbolFile.Hold("0080 PTR\n0200 START\n0300 LOOP\n8000 MONITOR\nA010 TERMOUT\nE000 RESET\n");
    static const Memory pattern = [] {
        Memory memory{};
        for (std::uint32_t address = 0; address < memory.size(); ++address)
            memory[address] = static_cast<std::uint8_t>(address * 7 + 3);
        return memory;
    }();

    NoKeyState keys;
    NoBell bell;
    NoSerialPort serialPort;
    NoParallelPort parallelPort;
    const auto computer = std::make_unique<Computer>(HostInterfaces{keys, bell, serialPort, parallelPort});
    Machine& machine = computer->machine;
    machine.memory = pattern;
    machine.state.PC = 0x0200;
    NoFiles files;
    Debugger debugger(*computer, files);
    debugger.Startup(symbolPath);
    debugger.Enter();

    // Lines of the input, each one event: a line starting with 0x01 is keys (a key code and a
    // modifier byte each), one starting with 0x02 typed characters, any other a submitted line.
    std::string_view rest = fuzz::AsText(data, size);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line[0] == '\x01') {
            for (std::size_t at = 1; at + 1 < line.size(); at += 2) {
                const Memory before = machine.memory;
                const auto key = static_cast<std::uint8_t>(line[at]);
                const auto flags = static_cast<std::uint8_t>(line[at + 1]);
                // Return runs the input line, Space on an empty one steps; only on the debugger
                // screen, not during a run.
                const bool quiet =
                    debugger.Stepping() || debugger.OutputInView() || debugger.LongResult().Shown();
                const bool runs = !quiet && (key == vk::Return ||
                                             (key == vk::Space && debugger.Commands().Line(0).empty()));
                const DebuggerResult result =
                    debugger.KeyDown(key, KeyModifiers{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0});
                if (result.request == DebuggerRequest::Leave) {
                    debugger.Leave();
                    debugger.Enter();
                }
                const Memory afterCommand = machine.memory;
                RunStepping(debugger);
                CheckDebugger(debugger);
                if (key == vk::Space && runs)
                    fuzz::CheckFirmwareAreaKept(machine, before);
                else if (runs)
                    CheckCommandEffect(debugger, machine, before, afterCommand);
                else
                    fuzz::Check(machine.memory == before,
                                "a key other than Return or Space changes no memory");
            }
        } else if (!line.empty() && line[0] == '\x02') {
            const Memory before = machine.memory;
            for (std::size_t at = 1; at < line.size(); ++at) {
                debugger.CharTyped(static_cast<std::uint8_t>(line[at]));
                CheckDebugger(debugger);
            }
            fuzz::Check(machine.memory == before, "typing changes no memory");
        } else {
            const Memory before = machine.memory;
            debugger.Submit(line);
            const Memory afterCommand = machine.memory;
            CheckDebugger(debugger);
            RunStepping(debugger);
            CheckCommandEffect(debugger, machine, before, afterCommand);
        }
    }
    return 0;
}
