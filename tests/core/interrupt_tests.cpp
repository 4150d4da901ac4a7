// The interrupt lines, WAI and STP, and the device page seen from instructions: when a pulled line
// is taken, what the entry pushes, who releases the line, and how read-modify-write instructions
// and immediate operands reach a device register.
#include "corvel/core/machine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using corvel::Machine;
namespace flag = corvel::flag;

// A machine with its vectors set (NMI 0x8000, reset 0x0300, IRQ/BRK 0x9000), NOPs everywhere in
// the low 32 KB, and PC at 0x0200.
class Interrupts : public testing::Test {
protected:
    // Declared before `state`, which binds to a member of this object during construction; members
    // initialize in declaration order.
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    corvel::MachineState& state = machine->state;

    void SetUp() override {
        // Any low address without code of its own then costs 2 cycles and moves PC by one. The
        // fill covers page zero and the stack too, so tests must place their code after it.
        std::fill(machine->memory.begin(), machine->memory.begin() + 0x8000, std::uint8_t{0xEA});
        // The vectors are written into the array directly, since a bus write to these addresses
        // would be dropped.
        Vector(0xFFFA, 0x8000);
        Vector(0xFFFC, 0x0300);
        Vector(0xFFFE, 0x9000);
        machine->memory[0x8000] = 0x40; // the NMI handler is a bare RTI
        machine->memory[0x9000] = 0x40; // so is the IRQ handler
        // S, P and the lines keep their defaults, and the tests count on them: S at 0x01FF, P with
        // just R set, and both lines at 1.
        state.PC = 0x0200;
    }
    // Stores the low byte first: 0x9000 at 0xFFFE puts 0x00 there and 0x90 at 0xFFFF.
    void Vector(std::uint16_t at, std::uint16_t target) {
        machine->memory[at] = static_cast<std::uint8_t>(target);
        machine->memory[at + 1] = static_cast<std::uint8_t>(target >> 8);
    }
    // The three bytes an interrupt entry pushed: return address high, low, status.
    std::vector<int> Pushed() const {
        // The addresses are fixed, so this describes an entry made with S at 0x01FF. A nested
        // entry lands three bytes lower.
        return {machine->memory[0x01FF], machine->memory[0x01FE], machine->memory[0x01FD]};
    }
};

TEST_F(Interrupts, IrqIsTakenAfterTheInstructionAndTheLineStaysPulled) {
    state.irqLine = 0;
    // One call covers the NOP's 2 cycles and the entry's 7, because the line is examined after the
    // instruction.
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x9000);
    // The pushed status already contains I, although P had it clear when the NOP ran.
    EXPECT_EQ(Pushed(), (std::vector<int>{0x02, 0x01, flag::R | flag::I}));
    EXPECT_EQ(state.P, flag::R | flag::I);
    EXPECT_EQ(state.S, 0x01FC);
    EXPECT_EQ(state.irqLine, 0);

    // The handler's RTI acknowledges the line and returns with interrupts enabled.
    EXPECT_EQ(machine->ExecuteInstruction(), 6u);
    EXPECT_EQ(state.PC, 0x0201);
    EXPECT_EQ(state.irqLine, 1);
    EXPECT_EQ(state.P, flag::R);
}

TEST_F(Interrupts, IrqWaitsWhileIIsSetAndIsTakenRightAfterCli) {
    state.P = flag::R | flag::I;
    state.irqLine = 0;
    EXPECT_EQ(machine->ExecuteInstruction(), 2u);
    EXPECT_EQ(state.PC, 0x0201);
    EXPECT_EQ(state.S, 0x01FF);

    machine->memory[0x0201] = 0x58; // CLI
    // CLI takes effect before the line is examined, so the entry falls in the same call and
    // returns to 0x0202.
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x9000);
    EXPECT_EQ(Pushed(), (std::vector<int>{0x02, 0x02, flag::R | flag::I}));
}

TEST_F(Interrupts, HandlerThatClearsIIsEnteredAgain) {
    machine->memory[0x9000] = 0x58; // CLI with the line still pulled
    state.irqLine = 0;
    machine->ExecuteInstruction();
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x9000);
    // Two entries of three bytes each: 0x01FF - 6 = 0x01F9.
    EXPECT_EQ(state.S, 0x01F9);
}

TEST_F(Interrupts, NmiIgnoresIReleasesItsLineAndKeepsD) {
    state.P = flag::R | flag::I | flag::D | flag::B;
    state.nmiLine = 0;
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x8000);
    // The NMI entry releases its own line, unlike an IRQ entry, which leaves that to RTI.
    EXPECT_EQ(state.nmiLine, 1);
    EXPECT_EQ(Pushed(), (std::vector<int>{0x02, 0x01, flag::R | flag::I | flag::D | flag::B}));
    EXPECT_EQ(state.P, flag::R | flag::I | flag::D | flag::B);
}

TEST_F(Interrupts, NmiWinsOverIrqAndItsRtiDropsThePendingIrq) {
    state.irqLine = 0;
    state.nmiLine = 0;
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x8000);
    EXPECT_EQ(state.irqLine, 0);
    EXPECT_EQ(state.S, 0x01FC); // one entry only

    // RTI releases irqLine whichever handler it ends, so the IRQ is lost without its handler
    // having run, and the next call is a plain 2-cycle NOP.
    EXPECT_EQ(machine->ExecuteInstruction(), 6u); // the NMI handler's RTI
    EXPECT_EQ(state.PC, 0x0201);
    EXPECT_EQ(state.irqLine, 1);
    EXPECT_EQ(machine->ExecuteInstruction(), 2u);
    EXPECT_EQ(state.PC, 0x0202);
}

TEST_F(Interrupts, SecondNmiPullNestsTheHandler) {
    // A NOP in place of the RTI keeps the first handler running when the line is pulled again.
    machine->memory[0x8000] = 0xEA;
    state.nmiLine = 0;
    machine->ExecuteInstruction();
    state.nmiLine = 0;
    EXPECT_EQ(machine->ExecuteInstruction(), 2u + 7u);
    EXPECT_EQ(state.PC, 0x8000);
    EXPECT_EQ(state.S, 0x01F9);
    EXPECT_EQ(machine->memory[0x01FC], 0x80); // return into the first handler
    EXPECT_EQ(machine->memory[0x01FB], 0x01);
}

TEST_F(Interrupts, WaiRepeatsUntilALineIsPulledThenEntersWithReturnPastIt) {
    // Pointers to members let one body pull either line and expect the matching handler.
    const struct {
        std::uint8_t corvel::MachineState::*line;
        std::uint16_t handler;
    } lines[] = {{&corvel::MachineState::irqLine, 0x9000}, {&corvel::MachineState::nmiLine, 0x8000}};
    for (const auto& pulled : lines) {
        SCOPED_TRACE(pulled.handler);
        // Returns S to 0x01FF for the second pass, which Pushed() depends on. The assignment goes
        // through the reference into the machine.
        state = corvel::MachineState{};
        state.PC = 0x0300;
        machine->memory[0x0300] = 0xCB;
        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(machine->ExecuteInstruction(), 3u);
            EXPECT_EQ(state.PC, 0x0300);
            EXPECT_EQ(state.waiting, 1);
        }
        state.*pulled.line = 0;
        // The last WAI costs 3 cycles and the entry 7. The pushed return address is 0x0301, past
        // the WAI.
        EXPECT_EQ(machine->ExecuteInstruction(), 10u);
        EXPECT_EQ(state.PC, pulled.handler);
        EXPECT_EQ(state.waiting, 0);
        EXPECT_EQ(Pushed(), (std::vector<int>{0x03, 0x01, flag::R | flag::I}));
    }
}

TEST_F(Interrupts, WaiWithIrqMaskedEndsWithoutEntry) {
    state.PC = 0x0300;
    state.P = flag::R | flag::I;
    machine->memory[0x0300] = 0xCB;
    machine->ExecuteInstruction();
    state.irqLine = 0;
    // A masked IRQ still ends the wait, but execution just continues after the WAI: 3 cycles and
    // nothing pushed.
    EXPECT_EQ(machine->ExecuteInstruction(), 3u);
    EXPECT_EQ(state.PC, 0x0301);
    EXPECT_EQ(state.waiting, 0);
    EXPECT_EQ(state.S, 0x01FF);
}

TEST_F(Interrupts, StpIgnoresBothLinesUntilReset) {
    state.PC = 0x0400;
    machine->memory[0x0400] = 0xDB;
    EXPECT_EQ(machine->ExecuteInstruction(), 3u);
    state.irqLine = 0;
    state.nmiLine = 0;
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(machine->ExecuteInstruction(), 3u);
        EXPECT_EQ(state.PC, 0x0400);
    }
    EXPECT_EQ(state.stopped, 1);
    // Neither line is acknowledged while stopped, so both are still pulled when the reset comes.
    EXPECT_EQ(state.irqLine, 0);
    EXPECT_EQ(state.nmiLine, 0);
    EXPECT_EQ(state.S, 0x01FF);

    machine->ResetMachine();
    EXPECT_EQ(state.stopped, 0);
    EXPECT_EQ(state.PC, 0x0300);
    // Exactly 2 cycles shows that the reset also released the lines; a pulled NMI would have added
    // 7.
    EXPECT_EQ(machine->ExecuteInstruction(), 2u);
    EXPECT_EQ(state.PC, 0x0301);
}

TEST_F(Interrupts, BrkThenRtiReturnsPastTheSkippedByte) {
    state.P = flag::R | flag::C;
    machine->memory[0x0200] = 0x00;
    EXPECT_EQ(machine->ExecuteInstruction(), 7u);
    EXPECT_EQ(Pushed(), (std::vector<int>{0x02, 0x02, flag::R | flag::B | flag::C}));
    EXPECT_EQ(machine->ExecuteInstruction(), 6u);
    EXPECT_EQ(state.PC, 0x0202);
    EXPECT_EQ(state.P, flag::R | flag::B | flag::C); // RTI loads B from the pushed byte
}

TEST_F(Interrupts, RunUntilTrapStopsOnWaiAndOnJumpToItself) {
    machine->memory[0x0205] = 0xCB; // WAI
    corvel::RunOutcome outcome = machine->RunUntilTrap(100);
    EXPECT_EQ(outcome.stop, corvel::RunStop::Trapped);
    EXPECT_EQ(outcome.instructions, 6u);
    // Five NOPs from 0x0200 to 0x0204 and the WAI make 13 cycles. The WAI leaves PC in place, and
    // that counts as a trap.
    EXPECT_EQ(outcome.cycles, 5u * 2u + 3u);
    EXPECT_EQ(state.PC, 0x0205);

    // A trap on the last instruction of the budget is still a trap.
    state.PC = 0x0200;
    outcome = machine->RunUntilTrap(6);
    EXPECT_EQ(outcome.stop, corvel::RunStop::Trapped);
    EXPECT_EQ(outcome.instructions, 6u);

    state.PC = 0x0400;
    machine->memory[0x0400] = 0x4C; // JMP 0x0400
    machine->memory[0x0401] = 0x00;
    machine->memory[0x0402] = 0x04;
    outcome = machine->RunUntilTrap(100);
    EXPECT_EQ(outcome.stop, corvel::RunStop::Trapped);
    EXPECT_EQ(outcome.instructions, 1u);

    // Plain NOPs move PC on each step, so the limit ends this run, at 0x1000 + 7.
    state.PC = 0x1000;
    outcome = machine->RunUntilTrap(7);
    EXPECT_EQ(outcome.stop, corvel::RunStop::InstructionBudget);
    EXPECT_EQ(outcome.instructions, 7u);
    EXPECT_EQ(state.PC, 0x1007);
}

// ---- The device page reached by instructions ----------------------------------------------------

struct DeviceCall {
    std::uint8_t access;
    std::uint8_t value;
    // Lets EXPECT_EQ compare whole call lists, covering order, count and values in one check.
    bool operator==(const DeviceCall&) const = default;
};

// Handle returns readValue for writes as well as reads, so calls is where the two can be told
// apart.
struct RecordingRegister {
    std::uint8_t readValue = 0;
    std::vector<DeviceCall> calls;
    static std::uint8_t Handle(void* self, std::uint8_t access, std::uint8_t value) {
        auto* reg = static_cast<RecordingRegister*>(self);
        reg->calls.push_back({access, value});
        return reg->readValue;
    }
};

class DevicePage : public Interrupts {
protected:
    RecordingRegister reg;
    void SetUp() override {
        // The override replaces the base version, so it must be called here to get the vectors,
        // the NOPs and the starting PC.
        Interrupts::SetUp();
        machine->ClaimBoth(0x10, RecordingRegister::Handle, &reg);
    }
    // Writes the array directly, so code can also be laid underneath the device page without
    // reaching the handler.
    void Program(std::uint16_t at, std::vector<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes)
            machine->memory[at++] = byte;
    }
};

TEST_F(DevicePage, ReadModifyWriteMakesOneReadThenOneWrite) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> program;
        std::uint8_t registerValue;
        std::uint8_t written;
    };
    // ASL uses 0xA00F plus X = 1 to reach the claimed 0xA010. With A = 0x0F, TSB turns 0xF0 into
    // 0xFF and TRB turns 0xFF into 0xF0.
    for (const Case& c :
         {Case{"INC abs", {0xEE, 0x10, 0xA0}, 0x01, 0x02}, Case{"ASL abs,X", {0x1E, 0x0F, 0xA0}, 0x81, 0x02},
          Case{"ROR abs", {0x6E, 0x10, 0xA0}, 0x02, 0x01}, Case{"TSB abs", {0x0C, 0x10, 0xA0}, 0xF0, 0xFF},
          Case{"TRB abs", {0x1C, 0x10, 0xA0}, 0xFF, 0xF0}}) {
        reg.calls.clear();
        reg.readValue = c.registerValue;
        machine->memory[0xA010] = 0x77;
        Program(0x0200, c.program);
        state.PC = 0x0200;
        state.A = 0x0F;
        state.X = 0x01;
        // Carry must be clear for ROR to turn 0x02 into 0x01; a set carry would rotate in and give
        // 0x81.
        state.P = flag::R;
        machine->ExecuteInstruction();
        // The list must match exactly, so an additional write of the unmodified value would fail.
        EXPECT_EQ(reg.calls, (std::vector<DeviceCall>{{0, 0}, {1, c.written}})) << c.name;
        EXPECT_EQ(machine->memory[0xA010], 0x77) << c.name;
    }
}

TEST_F(DevicePage, ImmediateOperandComesFromTheDeviceButOpcodesAndAddressesDoNot) {
    reg.readValue = 0x5A;
    machine->memory[0xA00F] = 0xA9; // LDA # with its operand byte at 0xA010
    machine->memory[0xA010] = 0x33;
    state.PC = 0xA00F;
    machine->ExecuteInstruction();
    // The handler's 0x5A is loaded, not the 0x33 in memory, while the opcode at 0xA00F came from
    // memory.
    EXPECT_EQ(state.A, 0x5A);
    EXPECT_EQ(reg.calls.size(), 1u);

    // An opcode at 0xA010 is fetched from memory; a JMP's address bytes there are too.
    reg.calls.clear();
    Program(0xA010, {0x4C, 0x00, 0x05});
    state.PC = 0xA010;
    machine->ExecuteInstruction();
    // The address bytes lie at unclaimed offsets, which read as 0 through the bus, so reaching
    // 0x0500 shows they came from memory.
    EXPECT_EQ(state.PC, 0x0500);
    EXPECT_TRUE(reg.calls.empty());
}

TEST_F(DevicePage, StoresLoadsAndStzReachTheHandler) {
    reg.readValue = 0x80;
    Program(0x0200, {0x9C, 0x10, 0xA0,   // STZ 0xA010
                     0xAD, 0x10, 0xA0,   // LDA 0xA010
                     0x8D, 0x11, 0xA0}); // STA 0xA011 (unclaimed: dropped)
    machine->memory[0xA011] = 0x66;
    machine->ExecuteInstruction();
    machine->ExecuteInstruction();
    machine->ExecuteInstruction();
    EXPECT_EQ(reg.calls, (std::vector<DeviceCall>{{1, 0}, {0, 0}}));
    EXPECT_EQ(state.A, 0x80);
    // N comes from loading 0x80; the STA that follows leaves the flags alone.
    EXPECT_EQ(state.P, flag::R | flag::N);
    EXPECT_EQ(machine->memory[0xA011], 0x66);
}

} // namespace
