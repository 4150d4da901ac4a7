// The 65C02 on random memory with the interval clocks pulling IRQ and NMI: the run scheduler, which
// runs the machine in batches, must leave exactly what running it one instruction at a time
// leaves, and every instruction keeps the machine's own rules: 1 to 15 cycles, the stack in page 1,
// the firmware area read-only to the CPU. Then the watched run as the debugger's G runs it, with a
// breakpoint range from the input, must stop where single steps with the breakpoint test before
// each stop, and record each instruction and interrupt entry in its history as they saw it.
#include "corvel/debugger/breakpoints.h"
#include "corvel/shell/scheduler.h"
#include "fuzz_support.h"
#include "shell_fakes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace corvel;

struct Start {
    MachineState registers;
    std::uint32_t irqClock = 0;
    std::uint32_t nmiClock = 0;
    std::uint32_t irqAccumulator = 0;
    std::uint32_t nmiAccumulator = 0;
    std::uint64_t allowance = 0;
};

void Prepare(Machine& machine, const Start& start, const std::uint8_t* image, std::size_t size) {
    // The image repeated: copied once, then the filled part doubled until all 64 KB are full.
    auto* memory = machine.memory.data();
    std::size_t filled = std::min<std::size_t>(size, 0x10000);
    std::copy_n(image, filled, memory);
    if (filled == 0) memory[filled++] = 0;
    while (filled < 0x10000) {
        const std::size_t count = std::min(filled, 0x10000 - filled);
        std::copy_n(memory, count, memory + filled);
        filled += count;
    }
    machine.state = start.registers;
}

bool SameState(const MachineState& a, const MachineState& b) {
    return a.A == b.A && a.X == b.X && a.Y == b.Y && a.P == b.P && a.PC == b.PC && a.S == b.S &&
           a.irqLine == b.irqLine && a.nmiLine == b.nmiLine && a.waiting == b.waiting &&
           a.stopped == b.stopped;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto batched = std::make_unique<Machine>();
    static const auto stepped = std::make_unique<Machine>();
    constexpr std::size_t HeaderSize = 16;
    if (size < HeaderSize) return 0;
    // The first bytes give the registers, the two clocks with their accumulators and the cycles to
    // run; the rest, repeated, fills the 64 KB.
    Start start;
    start.registers.A = data[0];
    start.registers.X = data[1];
    start.registers.Y = data[2];
    start.registers.P = data[3];
    start.registers.S = static_cast<std::uint16_t>(0x0100 | data[4]);
    start.registers.PC = static_cast<std::uint16_t>(data[5] | data[6] << 8);
    start.registers.irqLine = data[7] & 1;
    start.registers.nmiLine = (data[7] >> 1) & 1;
    start.irqClock = data[8] | (data[9] & 0x3F) << 8;
    start.nmiClock = data[10] | (data[11] & 0x3F) << 8;
    start.irqAccumulator = data[12];
    start.nmiAccumulator = data[13];
    start.allowance = (data[14] | (data[15] & 0x1F) << 8) + 1u;
    Prepare(*batched, start, data + HeaderSize, size - HeaderSize);
    Prepare(*stepped, start, data + HeaderSize, size - HeaderSize);
    const auto loaded = stepped->memory;

    test::FakeClock clock; // unpaced: the scheduler never waits on it
    RunScheduler scheduler(*batched, clock);
    scheduler.unpaced = true;
    scheduler.IrqClock = start.irqClock;
    scheduler.NmiClock = start.nmiClock;
    scheduler.IrqAccumulator = start.irqAccumulator;
    scheduler.NmiAccumulator = start.nmiAccumulator;
    const SliceResult slice = scheduler.RunSlice(start.allowance);

    // The same, one instruction at a time with the clocks counted after each.
    std::uint64_t cycles = 0;
    std::uint32_t instructions = 0;
    std::uint32_t irqAccumulator = start.irqAccumulator;
    std::uint32_t nmiAccumulator = start.nmiAccumulator;
    while (cycles < start.allowance && instructions < RunScheduler::UnpacedBudget) {
        const std::uint32_t taken = stepped->ExecuteInstruction();
        fuzz::Check(taken >= 1 && taken <= 15, "an instruction takes 1 to 15 cycles");
        fuzz::Check(stepped->state.S >= 0x0100 && stepped->state.S <= 0x01FF, "the stack stays in page 1");
        cycles += taken;
        ++instructions;
        if (start.irqClock != 0 && (irqAccumulator += taken) >= start.irqClock) {
            stepped->state.irqLine = 0;
            irqAccumulator -= start.irqClock;
        }
        if (start.nmiClock != 0 && (nmiAccumulator += taken) >= start.nmiClock) {
            stepped->state.nmiLine = 0;
            nmiAccumulator -= start.nmiClock;
        }
    }
    fuzz::Check(slice.cycles == cycles && slice.instructions == instructions, "the batches run the same");
    fuzz::Check(SameState(batched->state, stepped->state), "and leave the same registers and lines");
    fuzz::Check(batched->memory == stepped->memory, "and the same memory");
    fuzz::Check(scheduler.IrqAccumulator == irqAccumulator && scheduler.NmiAccumulator == nmiAccumulator,
                "and the same clocks");
    fuzz::CheckFirmwareAreaKept(*stepped, loaded);

    // A breakpoint range of 1 to 16 bytes where the clocks' bytes put it, code and data alike.
    static const auto watched = std::make_unique<Machine>();
    Prepare(*watched, start, data + HeaderSize, size - HeaderSize);
    Prepare(*stepped, start, data + HeaderSize, size - HeaderSize);
    Breakpoints breakpoints;
    breakpoints.entries[0] = BreakpointSlot{static_cast<std::uint16_t>(data[8] | data[10] << 8),
                                            static_cast<std::uint16_t>(1 + (data[9] >> 4)), true};
    const BreakpointSlot& range = breakpoints.entries[0];
    watched->stops.Clear();
    watched->stops.Mark(range.start, range.length, StopTable::Code | StopTable::Data);
    // With every instruction's registers (as T, N and U record) or the frames' alone (as G does).
    static const auto history = std::make_unique<StepHistory>();
    static std::vector<std::uint64_t> records(StepHistory::Size);
    history->Restart(records.data());
    history->registers = (data[9] & 1) != 0;
    watched->history = history.get();
    constexpr std::uint64_t budget = StepHistory::Size / 2; // the most the history takes
    const RunOutcome run = watched->RunWatched(start.allowance, budget, WatchedRun::Guarded);
    watched->history = nullptr;
    RunOutcome expected;
    std::vector<std::uint64_t> expectedRecords;
    std::vector<std::uint16_t> expectedFrames;
    while (expected.instructions < budget) {
        const OperandAddressSet operands = OperandAddresses(*stepped);
        if (breakpoints.Hit(stepped->state.PC, &operands)) {
            expected.stop = RunStop::Watched;
            break;
        }
        const MachineState& state = stepped->state;
        const StepHistory::Kind kind = StepHistory::KindOf(stepped->memory[state.PC]);
        if (kind != StepHistory::Instruction)
            expectedFrames.push_back(static_cast<std::uint16_t>(expectedRecords.size()));
        expectedRecords.push_back(
            history->registers || kind != StepHistory::Instruction
                ? StepHistory::Pack(state.PC, state.A, state.X, state.Y, state.P, state.S, kind)
                : state.PC);
        const std::uint64_t entries = stepped->interruptEntries;
        expected.lastAddress = stepped->state.PC;
        expected.cycles += stepped->ExecuteInstruction();
        if (stepped->interruptEntries != entries) {
            expectedFrames.push_back(static_cast<std::uint16_t>(expectedRecords.size()));
            expectedRecords.push_back(stepped->lastEntryRecord);
        }
        ++expected.instructions;
        if (expected.cycles >= start.allowance) {
            expected.stop = RunStop::CycleBudget;
            break;
        }
    }
    fuzz::Check(run.stop == expected.stop && run.instructions == expected.instructions &&
                    run.cycles == expected.cycles,
                "the watched run stops where the breakpoint test does");
    fuzz::Check(run.instructions == 0 || run.lastAddress == expected.lastAddress,
                "after the same instruction");
    fuzz::Check(SameState(watched->state, stepped->state), "with the same registers and lines");
    fuzz::Check(watched->memory == stepped->memory, "and the same memory");
    fuzz::Check(std::equal(records.data(), history->next, expectedRecords.begin(), expectedRecords.end()),
                "the history holds a record of each instruction and entry as single steps see them");
    fuzz::Check(std::equal(history->frameRecords.data(),
                           history->frameRecords.data() + history->frameRecordCount, expectedFrames.begin(),
                           expectedFrames.end()),
                "and where the frames' records are");
    return 0;
}
