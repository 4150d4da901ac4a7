// Machine::Run against single steps: where the cycle and instruction budgets end a run, a device
// handler's stop request, interrupt lines pulled by a handler in the middle of a run, and the
// machine's clock as handlers read it; Machine::RunWatched against single steps with a look at the
// stop table before each.
#include "corvel/core/machine.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using corvel::Machine;
using corvel::RunOutcome;
using corvel::RunStop;
using corvel::StopTable;
using corvel::WatchedRun;

// A device register at 0xA010 that counts its reads and, on a chosen read, pulls IRQ or asks the
// run to stop.
struct ActingRegister {
    Machine* machine = nullptr;
    int reads = 0;
    int pullIrqOnRead = 0; // 0: never
    int stopOnRead = 0;    // 0: never
    int throwOnRead = 0;   // 0: never
    bool stopAsked = false;
    static std::uint8_t Handle(void* self, std::uint8_t, std::uint8_t) {
        auto& reg = *static_cast<ActingRegister*>(self);
        ++reg.reads;
        if (reg.reads == reg.pullIrqOnRead) reg.machine->state.irqLine = 0;
        if (reg.reads == reg.stopOnRead) {
            reg.machine->RequestStop();
            reg.stopAsked = true;
        }
        if (reg.reads == reg.throwOnRead) throw std::runtime_error("the device failed");
        return 0x42;
    }
};

// A loop of 17 cycles: NOP (2), LDA $A010 (4), INC $0300 (6), SEC (2), JMP $0200 (3), with an IRQ
// handler that is a bare RTI (6) and I clear.
struct LoopingMachine {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    ActingRegister reg;

    LoopingMachine(int pullIrqOnRead, int stopOnRead) {
        const std::uint8_t program[] = {0xEA, 0xAD, 0x10, 0xA0, 0xEE, 0x00, 0x03, 0x38, 0x4C, 0x00, 0x02};
        std::uint16_t at = 0x0200;
        for (const std::uint8_t byte : program)
            machine->memory[at++] = byte;
        machine->memory[0x9000] = 0x40; // RTI
        machine->memory[0xFFFC] = 0x00;
        machine->memory[0xFFFD] = 0x02;
        machine->memory[0xFFFE] = 0x00;
        machine->memory[0xFFFF] = 0x90;
        reg.machine = machine.get();
        reg.pullIrqOnRead = pullIrqOnRead;
        reg.stopOnRead = stopOnRead;
        machine->ClaimRead(0x10, ActingRegister::Handle, &reg);
        machine->ResetMachine();
    }

    // The run as its contract states it, one ExecuteInstruction at a time.
    RunOutcome StepAsRun(std::uint64_t cycleBudget, std::uint64_t instructionBudget) {
        RunOutcome outcome;
        while (outcome.instructions < instructionBudget) {
            reg.stopAsked = false;
            outcome.cycles += machine->ExecuteInstruction();
            ++outcome.instructions;
            if (reg.stopAsked) return {outcome.instructions, outcome.cycles, RunStop::Requested};
            if (outcome.cycles >= cycleBudget)
                return {outcome.instructions, outcome.cycles, RunStop::CycleBudget};
        }
        return outcome;
    }
};

// The operand addresses of the loop's instructions, as a watched run looks them up: the LDA's and
// the INC's; the JMP's target is none.
std::vector<std::uint16_t> LoopOperands(std::uint16_t pc) {
    if (pc == 0x0201) return {0xA010};
    if (pc == 0x0204) return {0x0300};
    return {};
}

// RunWatched as its contract states it, with LoopingMachine's program: the table looked at before
// every instruction, then the instruction as Run's single steps run it.
RunOutcome StepAsWatched(LoopingMachine& looping, std::uint64_t cycleBudget,
                         std::uint64_t instructionBudget) {
    Machine& machine = *looping.machine;
    const auto watched = [&machine] {
        const std::uint16_t pc = machine.state.PC;
        if (machine.stops.At(pc) & StopTable::Code) return true;
        if (machine.stops.stopAtBrk && machine.memory[pc] == 0x00) return true;
        for (const std::uint16_t operand : LoopOperands(pc))
            if (machine.stops.At(operand) & StopTable::Data) return true;
        return false;
    };
    RunOutcome outcome;
    while (outcome.instructions < instructionBudget) {
        if (watched()) {
            outcome.stop = RunStop::Watched;
            return outcome;
        }
        looping.reg.stopAsked = false;
        outcome.lastAddress = machine.state.PC;
        outcome.cycles += machine.ExecuteInstruction();
        ++outcome.instructions;
        if (looping.reg.stopAsked) {
            outcome.stop = RunStop::Requested;
            return outcome;
        }
        if (outcome.cycles >= cycleBudget) {
            outcome.stop = RunStop::CycleBudget;
            return outcome;
        }
    }
    return outcome;
}

void ExpectSameMachine(const Machine& run, const Machine& stepped) {
    const corvel::MachineState& a = run.state;
    const corvel::MachineState& b = stepped.state;
    EXPECT_EQ(a.PC, b.PC);
    EXPECT_EQ(a.A, b.A);
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.P, b.P);
    EXPECT_EQ(a.S, b.S);
    EXPECT_EQ(a.irqLine, b.irqLine);
    EXPECT_EQ(a.nmiLine, b.nmiLine);
    EXPECT_TRUE(run.memory == stepped.memory);
}

TEST(Run, EndsAfterTheSameInstructionAsSingleStepsAndSaysWhy) {
    constexpr std::uint64_t Unlimited = UINT64_MAX;
    const struct {
        std::uint64_t cycleBudget;
        std::uint64_t instructionBudget;
        int pullIrqOnRead;
        int stopOnRead;
        RunStop stop;
        std::uint64_t instructions;
        std::uint64_t cycles;
    } cases[] = {
        {0, 10, 0, 0, RunStop::CycleBudget, 1, 2},        // every run executes an instruction
        {2, 10, 0, 0, RunStop::CycleBudget, 1, 2},        // reached exactly
        {3, 10, 0, 0, RunStop::CycleBudget, 2, 6},        // passed: the LDA goes on to 6
        {7, 10, 0, 0, RunStop::CycleBudget, 3, 12},       //
        {17, 5, 0, 0, RunStop::CycleBudget, 5, 17},       // both budgets at once: the cycles are told
        {18, 5, 0, 0, RunStop::InstructionBudget, 5, 17}, //
        {Unlimited, 0, 0, 0, RunStop::InstructionBudget, 0, 0},
        {Unlimited, 1000, 0, 0, RunStop::InstructionBudget, 1000, 3400},
        {Unlimited, 1000, 0, 3, RunStop::Requested, 12, 40}, // the third LDA
        {6, 10, 0, 1, RunStop::Requested, 2, 6},             // asked as the cycle budget is reached
        {Unlimited, 2, 0, 1, RunStop::Requested, 2, 6},      // asked on the last instruction
        // The IRQ pulled by the second LDA is entered at its end: 6 + 7 cycles in one instruction.
        {30, 50, 2, 0, RunStop::CycleBudget, 7, 30},
        {29, 50, 2, 0, RunStop::CycleBudget, 7, 30},
        {Unlimited, 40, 2, 0, RunStop::InstructionBudget, 40, 146},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cycle budget " << c.cycleBudget << ", instruction budget " << c.instructionBudget
                     << ", IRQ on read " << c.pullIrqOnRead << ", stop on read " << c.stopOnRead);
        LoopingMachine run(c.pullIrqOnRead, c.stopOnRead);
        LoopingMachine stepped(c.pullIrqOnRead, c.stopOnRead);
        const RunOutcome outcome = run.machine->Run(c.cycleBudget, c.instructionBudget);
        const RunOutcome expected = stepped.StepAsRun(c.cycleBudget, c.instructionBudget);
        EXPECT_EQ(outcome.stop, c.stop);
        EXPECT_EQ(outcome.instructions, c.instructions);
        EXPECT_EQ(outcome.cycles, c.cycles);
        EXPECT_EQ(outcome.stop, expected.stop);
        EXPECT_EQ(outcome.instructions, expected.instructions);
        EXPECT_EQ(outcome.cycles, expected.cycles);
        ExpectSameMachine(*run.machine, *stepped.machine);
        EXPECT_EQ(run.reg.reads, stepped.reg.reads);
        EXPECT_FALSE(run.machine->StopRequested());
    }
}

TEST(RunWatched, StopsBeforeWhatItsTableNamesAsSingleStepsWithALookBeforeEachWould) {
    constexpr std::uint64_t Unlimited = UINT64_MAX;
    const struct {
        std::uint16_t address;
        std::uint8_t kinds;
        std::uint64_t cycleBudget;
        std::uint64_t instructionBudget;
        int pullIrqOnRead;
        int stopOnRead;
        RunStop stop;
        std::uint64_t instructions;
    } cases[] = {
        {0x0204, StopTable::Code, Unlimited, 100, 0, 0, RunStop::Watched, 2}, // before the INC
        {0x0200, StopTable::Code, Unlimited, 100, 0, 0, RunStop::Watched, 0}, // the first is looked at
        {0x0300, StopTable::Data, Unlimited, 100, 0, 0, RunStop::Watched, 2}, // the INC's operand
        {0xA010, StopTable::Data, Unlimited, 100, 0, 0, RunStop::Watched, 1}, // no handler called
        {0x0200, StopTable::Data, Unlimited, 100, 0, 0, RunStop::InstructionBudget, 100}, // JMP's target
        {0x0300, StopTable::Code, Unlimited, 100, 0, 0, RunStop::InstructionBudget, 100}, // data, not code
        {0x0201, StopTable::Data, Unlimited, 100, 0, 0, RunStop::InstructionBudget, 100}, // not an operand
        {0x0207, StopTable::Code, 6, 100, 0, 0, RunStop::CycleBudget, 2}, // the budget comes first
        {0x0207, StopTable::Code, Unlimited, 3, 0, 0, RunStop::InstructionBudget, 3},
        {0x0204, StopTable::Code, Unlimited, 100, 0, 1, RunStop::Requested, 2}, // asked by the LDA before it
        {0x9000, StopTable::Code, Unlimited, 100, 2, 0, RunStop::Watched, 7},   // the IRQ handler, entered
        {0x0204, StopTable::Code, Unlimited, 100, 1, 0, RunStop::Watched, 3},   // after the RTI
    };
    for (const auto& c : cases) {
        for (const WatchedRun kind : {WatchedRun::Fast, WatchedRun::Guarded}) {
            SCOPED_TRACE(testing::Message() << std::hex << "mark " << c.address << std::dec << " kinds "
                                            << int{c.kinds} << ", cycle budget " << c.cycleBudget
                                            << ", guarded " << (kind == WatchedRun::Guarded));
            LoopingMachine run(c.pullIrqOnRead, c.stopOnRead);
            LoopingMachine stepped(c.pullIrqOnRead, c.stopOnRead);
            for (LoopingMachine* looping : {&run, &stepped})
                looping->machine->stops.Mark(c.address, 1, c.kinds);
            const RunOutcome outcome = run.machine->RunWatched(c.cycleBudget, c.instructionBudget, kind);
            const RunOutcome expected = StepAsWatched(stepped, c.cycleBudget, c.instructionBudget);
            EXPECT_EQ(outcome.stop, c.stop);
            EXPECT_EQ(outcome.instructions, c.instructions);
            EXPECT_EQ(outcome.stop, expected.stop);
            EXPECT_EQ(outcome.instructions, expected.instructions);
            EXPECT_EQ(outcome.cycles, expected.cycles);
            if (kind == WatchedRun::Guarded && outcome.instructions != 0) {
                EXPECT_EQ(outcome.lastAddress, expected.lastAddress);
            }
            ExpectSameMachine(*run.machine, *stepped.machine);
            EXPECT_EQ(run.reg.reads, stepped.reg.reads);
            EXPECT_EQ(run.machine->cycleCount, stepped.machine->cycleCount);
            EXPECT_FALSE(run.machine->StopRequested());
        }
    }
}

TEST(RunWatched, AStopBeforeAnInstructionRunsNothingOfItNorTheInterruptAfterIt) {
    LoopingMachine looping(0, 0);
    Machine& machine = *looping.machine;
    machine.state.PC = 0x0204; // INC $0300
    machine.state.irqLine = 0;
    machine.stops.Mark(0x0300, 1, StopTable::Data);
    const RunOutcome outcome = machine.RunWatched(UINT64_MAX, 100);
    EXPECT_EQ(outcome.stop, RunStop::Watched);
    EXPECT_EQ(outcome.instructions, 0u);
    EXPECT_EQ(outcome.cycles, 0u);
    EXPECT_EQ(machine.state.PC, 0x0204);
    EXPECT_EQ(machine.state.S, 0x01FF) << "no interrupt entered";
    EXPECT_EQ(machine.state.irqLine, 0);
    EXPECT_EQ(machine.memory[0x0300], 0);

    // BRK is looked for only when asked.
    machine.memory[0x0207] = 0x00;
    machine.state.PC = 0x0207;
    machine.state.irqLine = 1;
    machine.stops.stopAtBrk = true;
    EXPECT_EQ(machine.RunWatched(UINT64_MAX, 100).stop, RunStop::Watched);
    EXPECT_EQ(machine.state.PC, 0x0207);
    machine.stops.Clear();
    EXPECT_EQ(machine.RunWatched(UINT64_MAX, 1).stop, RunStop::InstructionBudget);
    EXPECT_EQ(machine.state.PC, 0x9000) << "the BRK ran";

    // The undefined opcodes, each where it stands, only when asked; $EA, STP and WAI are defined.
    std::vector<int> stopping;
    for (const WatchedRun kind : {WatchedRun::Fast, WatchedRun::Guarded}) {
        stopping.clear();
        for (int opcode = 0; opcode < 256; ++opcode) {
            machine.stops.Clear();
            machine.stops.stopAtUndefined = true;
            machine.memory[0x0207] = static_cast<std::uint8_t>(opcode);
            machine.state.PC = 0x0207;
            if (machine.RunWatched(UINT64_MAX, 1, kind).stop == RunStop::Watched) {
                stopping.push_back(opcode);
                EXPECT_EQ(machine.state.PC, 0x0207);
            }
        }
        EXPECT_EQ(stopping.size(), 44u);
        for (const int defined : {0xEA, 0xDB, 0xCB, 0x00, 0x07, 0x0F})
            EXPECT_EQ(std::count(stopping.begin(), stopping.end(), defined), 0) << defined;
        for (const int undefined : {0x02, 0x03, 0x44, 0x54, 0x5C, 0xDC, 0xFC, 0xFB})
            EXPECT_EQ(std::count(stopping.begin(), stopping.end(), undefined), 1) << undefined;
    }
    machine.stops.Clear();
    machine.memory[0x0207] = 0x03;
    machine.state.PC = 0x0207;
    EXPECT_EQ(machine.RunWatched(UINT64_MAX, 1).stop, RunStop::InstructionBudget) << "not asked";
}

TEST(RunWatched, AGuardedRunDropsAFailingHandlersExceptionAndCountsItsInstruction) {
    LoopingMachine guarded(0, 0);
    guarded.reg.throwOnRead = 2;
    const RunOutcome outcome = guarded.machine->RunWatched(UINT64_MAX, 100, WatchedRun::Guarded);
    EXPECT_EQ(outcome.stop, RunStop::Failed);
    EXPECT_EQ(outcome.instructions, 7u) << "the LDA of the second round counts";
    EXPECT_EQ(outcome.cycles, 17u + 2 + 4);
    EXPECT_EQ(outcome.lastAddress, 0x0201);
    EXPECT_EQ(guarded.machine->state.PC, 0x0204) << "as far as the instruction got";
    EXPECT_EQ(guarded.machine->memory[0x0300], 1) << "the rounds before it ran";
    EXPECT_EQ(guarded.machine->RunWatched(UINT64_MAX, 1, WatchedRun::Guarded).stop,
              RunStop::InstructionBudget)
        << "the run goes on from there";

    LoopingMachine fast(0, 0);
    fast.reg.throwOnRead = 2;
    EXPECT_THROW(fast.machine->RunWatched(UINT64_MAX, 100), std::runtime_error) << "a fast run lets it go";
}

TEST(RunWatched, AGuardedRunWithAHistoryRecordsEachInstructionAndEntryAsSingleStepsSeeThem) {
    using corvel::StepHistory;
    // The IRQ pulled by the second LDA is entered after it; the handler's RTI returns.
    LoopingMachine stepped(2, 0);
    Machine& reference = *stepped.machine;
    std::vector<std::uint64_t> expected;
    for (int step = 0; step < 20; ++step) {
        const corvel::MachineState& state = reference.state;
        expected.push_back(StepHistory::Pack(state.PC, state.A, state.X, state.Y, state.P, state.S,
                                             StepHistory::KindOf(reference.memory[state.PC])));
        const std::uint64_t entries = reference.interruptEntries;
        reference.ExecuteInstruction();
        if (reference.interruptEntries != entries) expected.push_back(reference.lastEntryRecord);
    }
    LoopingMachine recorded(2, 0);
    const auto history = std::make_unique<StepHistory>();
    std::vector<std::uint64_t> buffer(StepHistory::Size);
    history->Restart(buffer.data());
    recorded.machine->history = history.get();
    recorded.machine->stops.Mark(0x1234, 1, StopTable::Data);
    EXPECT_EQ(recorded.machine->RunWatched(UINT64_MAX, 20, WatchedRun::Guarded).instructions, 20u);
    const std::vector<std::uint64_t> records(history->first, history->next);
    EXPECT_EQ(records, expected);
    ASSERT_EQ(records.size(), 21u) << "20 instructions and an entry";
    EXPECT_EQ(StepHistory::KindOfRecord(records[7]), StepHistory::Irq);
    EXPECT_EQ(records[7] & 0xFFFF, 0x0204u) << "the address it came before";
    EXPECT_EQ(StepHistory::KindOfRecord(records[8]), StepHistory::ReturnFromInterrupt);
    EXPECT_EQ(recorded.machine->state.PC, reference.state.PC);
    const std::vector<std::uint16_t> frames(history->frameRecords.data(),
                                            history->frameRecords.data() + history->frameRecordCount);
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{7, 8})) << "where the entry and the RTI are";

    // Without registers the plain instructions keep their addresses alone; RTI and the entry all.
    LoopingMachine addresses(2, 0);
    history->Restart(buffer.data());
    history->registers = false;
    addresses.machine->history = history.get();
    addresses.machine->RunWatched(UINT64_MAX, 20, WatchedRun::Guarded);
    ASSERT_EQ(history->next - history->first, 21);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const bool plain = StepHistory::KindOfRecord(expected[k]) == StepHistory::Instruction;
        EXPECT_EQ(history->first[k], plain ? expected[k] & 0xFFFF : expected[k]) << k;
    }
    history->registers = true;

    // Watched returns stop before the RTI, which leaves no record; a fast run records nothing.
    LoopingMachine watched(2, 0);
    watched.machine->history = history.get();
    history->Restart(buffer.data());
    watched.machine->stops.stopAtReturn = true;
    EXPECT_EQ(watched.machine->RunWatched(UINT64_MAX, 20, WatchedRun::Guarded).stop, RunStop::Watched);
    EXPECT_EQ(watched.machine->state.PC, 0x9000);
    EXPECT_EQ(history->next - history->first, 8);
    history->Restart(buffer.data());
    watched.machine->stops.Clear();
    watched.machine->RunWatched(UINT64_MAX, 20);
    EXPECT_EQ(history->next, history->first);
}

TEST(Run, AStopRequestCountsOnlyForTheRunItWasMadeIn) {
    LoopingMachine looping(0, 1);
    Machine& machine = *looping.machine;
    // Made outside a run (by a handler during a single step, say): the next run starts afresh.
    machine.RequestStop();
    EXPECT_TRUE(machine.StopRequested());
    RunOutcome outcome = machine.Run(UINT64_MAX, 1);
    EXPECT_EQ(outcome.stop, RunStop::InstructionBudget);
    EXPECT_FALSE(machine.StopRequested());

    outcome = machine.Run(UINT64_MAX, 100);
    EXPECT_EQ(outcome.stop, RunStop::Requested);
    EXPECT_EQ(outcome.instructions, 1u);
    EXPECT_EQ(machine.state.PC, 0x0204);

    // Answered: the run after it goes its full length.
    outcome = machine.Run(UINT64_MAX, 100);
    EXPECT_EQ(outcome.stop, RunStop::InstructionBudget);
    EXPECT_EQ(outcome.instructions, 100u);

    // Asked twice in one instruction, by the read and the write of an INC: still one stop, after
    // that instruction, with its cycles counted once.
    machine.ClaimBoth(
        0x11,
        [](void* self, std::uint8_t, std::uint8_t) -> std::uint8_t {
            static_cast<Machine*>(self)->RequestStop();
            return 0;
        },
        &machine);
    const std::uint8_t program[] = {0xEE, 0x11, 0xA0,  // INC $A011, 6 cycles
                                    0x9C, 0x11, 0xA0}; // STZ $A011, 4 cycles: asked by a write
    std::copy(std::begin(program), std::end(program), machine.memory.begin() + 0x0400);
    machine.state.PC = 0x0400;
    outcome = machine.Run(UINT64_MAX, 100);
    EXPECT_EQ(outcome.stop, RunStop::Requested);
    EXPECT_EQ(outcome.instructions, 1u);
    EXPECT_EQ(outcome.cycles, 6u);
    EXPECT_EQ(machine.state.PC, 0x0403);
    outcome = machine.Run(UINT64_MAX, 100);
    EXPECT_EQ(outcome.stop, RunStop::Requested);
    EXPECT_EQ(outcome.instructions, 1u);
    EXPECT_EQ(outcome.cycles, 4u);
}

// A device register at 0xA012 that notes the machine's clock on every access, read or write, pulls
// IRQ on the fifth and asks the run to stop on the second of every three (in the loop below, the
// read of an INC, whose write then reads the clock in the same instruction).
struct ClockedRegister {
    Machine* machine = nullptr;
    std::vector<std::uint64_t> cycles;
    static std::uint8_t Handle(void* self, std::uint8_t, std::uint8_t) {
        auto& reg = *static_cast<ClockedRegister*>(self);
        reg.cycles.push_back(reg.machine->AccessCycle());
        if (reg.cycles.size() == 5) reg.machine->state.irqLine = 0;
        if (reg.cycles.size() % 3 == 2) reg.machine->RequestStop();
        return 0;
    }
};

TEST(Run, HandlersReadTheCycleTheirInstructionBeganAtWhicheverCallRunsIt) {
    // NOP (2), LDA $A012 (4), INC $A012 (6: a read and a write), SEC (2), JMP $0200 (3); the IRQ
    // handler at 0x9000 is a bare RTI.
    const auto build = [](ClockedRegister& reg) {
        auto machine = std::make_unique<Machine>();
        const std::uint8_t program[] = {0xEA, 0xAD, 0x12, 0xA0, 0xEE, 0x12, 0xA0, 0x38, 0x4C, 0x00, 0x02};
        std::copy(std::begin(program), std::end(program), machine->memory.begin() + 0x0200);
        machine->memory[0x9000] = 0x40;
        machine->memory[0xFFFC] = 0x00;
        machine->memory[0xFFFD] = 0x02;
        machine->memory[0xFFFF] = 0x90;
        reg.machine = machine.get();
        machine->ClaimBoth(0x12, ClockedRegister::Handle, &reg);
        machine->ResetMachine();
        return machine;
    };
    // The clock as single steps give it: the cycles of the instructions before the access.
    ClockedRegister stepped;
    auto reference = build(stepped);
    std::vector<std::uint64_t> expected;
    std::uint64_t total = 0;
    while (total < 400) {
        const std::size_t before = stepped.cycles.size();
        const std::uint32_t cycles = reference->ExecuteInstruction();
        expected.insert(expected.end(), stepped.cycles.size() - before, total);
        total += cycles;
    }
    ASSERT_EQ(expected[0], 2u);
    ASSERT_EQ(expected[1], 6u);
    ASSERT_EQ(expected[2], 6u); // the INC's write: the same instruction
    EXPECT_EQ(stepped.cycles, expected);
    EXPECT_EQ(reference->cycleCount, total);

    // Runs cut into batches of every size (stop requests and the IRQ entry among them), and runs
    // to a trap that never comes, read the same clock.
    for (const std::uint64_t batch : {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{17}, UINT64_MAX}) {
        SCOPED_TRACE(testing::Message() << "batches of " << batch << " cycles");
        ClockedRegister run;
        auto machine = build(run);
        while (machine->cycleCount < total)
            machine->Run(std::min(batch, total - machine->cycleCount), UINT64_MAX);
        EXPECT_EQ(machine->cycleCount, total);
        EXPECT_EQ(run.cycles, stepped.cycles);
    }
    ClockedRegister trapRun;
    auto trapMachine = build(trapRun);
    while (trapMachine->cycleCount < total)
        trapMachine->RunUntilTrap(7);
    ASSERT_GE(trapRun.cycles.size(), stepped.cycles.size());
    trapRun.cycles.resize(stepped.cycles.size());
    EXPECT_EQ(trapRun.cycles, stepped.cycles);
}

} // namespace
