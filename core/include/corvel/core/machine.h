// The 65C02 machine core: CPU registers, the 64 KB address space with its write rules and the
// device page at 0xA000, and the instruction interpreter. Needs only the standard library, so
// the core can be embedded in tools outside the simulator.
//
// Usage: construct a Machine (128 KB: put it on the heap), fill `memory`, claim device-page offsets
// with ClaimRead/ClaimWrite/ClaimBoth, call ResetMachine, then call ExecuteInstruction in a loop,
// or Run for many instructions at a time (RunWatched to stop where `stops` says). Pull `state.irqLine` or
// `state.nmiLine` to 0 between calls to interrupt the CPU. Everything runs on one thread; change `state` and
// `memory` only between calls, never from another thread.
//
// The address space as the CPU's data accesses see it:
//   0x0000-0x7FFF  RAM (page 0, the stack in page 1, the rest)       writes stored
//   0x8000-0xFFFF  firmware image                                    writes dropped silently
//   0xA000-0xA0FF  device page: IoReadTable / IoWriteTable by offset  memory under it untouched
//   0xA600-0xA67F  128 bytes of RAM inside the firmware range         writes stored
// Opcodes, address operands, pointers, vectors and the stack always go straight to `memory`.
// Vectors: NMI 0xFFFA, reset 0xFFFC, IRQ and BRK 0xFFFE, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvel {

// The device page: data accesses whose high byte equals this page's go to the handler tables.
inline constexpr std::uint16_t IoPageBase = 0xA000;
// True for an address of the device page: the bus, the CPU and the debugger's views all ask this.
// Always inlined: the interpreter asks on every data access, inside a function too large for the
// compiler to inline it there by itself.
[[gnu::always_inline]] constexpr bool InDevicePage(std::uint16_t address) {
    return (address >> 8) == (IoPageBase >> 8);
}

// First address of the firmware range (read-only to the CPU except the RAM block below).
inline constexpr std::uint16_t FirmwareBase = 0x8000;
// The 128-byte RAM block inside the firmware range.
inline constexpr std::uint16_t RamBlockBase = 0xA600;
inline constexpr std::uint16_t RamBlockSize = 0x80;

// The status register's bits, N V R B D I Z C from bit 7 down (FlagLetters). R and B are ordinary stored bits
// with no effect on execution.
namespace flag {
inline constexpr std::uint8_t C = 0x01; // carry
inline constexpr std::uint8_t Z = 0x02; // zero
inline constexpr std::uint8_t I = 0x04; // IRQ disable
inline constexpr std::uint8_t D = 0x08; // decimal mode for ADC and SBC
inline constexpr std::uint8_t B = 0x10; // break: set only in the byte BRK pushes
inline constexpr std::uint8_t R = 0x20; // set by ResetMachine and PHP
inline constexpr std::uint8_t V = 0x40; // overflow
inline constexpr std::uint8_t N = 0x80; // negative
} // namespace flag

// The status bits' letters from bit 7 down, as every view of the registers names them.
inline constexpr char FlagLetters[] = "NVRBDIZC";
// The letter of status bit `bit` (0 is C, 7 is N).
constexpr char FlagLetter(int bit) {
    return FlagLetters[7 - bit];
}

// The CPU's registers and input lines.
struct MachineState {
    std::uint8_t A = 0;       // accumulator
    std::uint8_t X = 0;       // index register X
    std::uint8_t Y = 0;       // index register Y
    std::uint8_t P = flag::R; // status, all eight bits stored; whole whenever no instruction runs
    std::uint16_t PC = 0;     // address of the next opcode
    std::uint16_t S = 0x01FF; // full stack address, 0x0100-0x01FF; the next push stores at S
    std::uint8_t irqLine = 1; // IRQ input: 1 released, 0 pulled; released by RTI and reset
    std::uint8_t nmiLine = 1; // NMI input: 1 released, 0 pulled; released by the NMI entry and reset
    std::uint8_t waiting = 0; // 1 from WAI until a line is found pulled
    std::uint8_t stopped = 0; // 1 from STP until the next ResetMachine
};

// A device-register handler. `access` is 0 for a read (then `value` is 0) and 1 for a write;
// the result is the byte read (ignored on a write). `device` is the object the handler serves.
// Handlers run in the middle of an instruction: they may pull an interrupt line, but must not read
// or change the registers in MachineState, which are not current then.
using IoHandler = std::uint8_t (*)(void* device, std::uint8_t access, std::uint8_t value);

// One slot of a handler table: the handler and the device object it is called with.
struct IoSlot {
    IoHandler handler;
    void* device;
    // Calls the handler with its device object.
    std::uint8_t operator()(std::uint8_t access, std::uint8_t value) const {
        return handler(device, access, value);
    }
};

// Every offset that no device claims: reads 0, ignores writes (it returns its access indicator).
std::uint8_t UnmappedRegister(void* device, std::uint8_t access, std::uint8_t value);

// Why a Run or RunUntilTrap call returned. When several hold after the same instruction, the
// first one listed here is reported.
enum class RunStop : std::uint8_t {
    Failed,            // RunWatched, guarded: a device handler threw during the last instruction
    Requested,         // Run: a device handler called RequestStop during the last instruction
    Trapped,           // RunUntilTrap: the last instruction left PC where it was
    CycleBudget,       // Run: the cycles run reached the cycle budget
    InstructionBudget, // the instruction budget is spent
    Watched,           // RunWatched: the next instruction is one the StopTable names (not run)
    Accessed,          // RunWatched: the last instruction read or wrote an address marked Read or Write
};

// What a Run or RunUntilTrap call did.
struct RunOutcome {
    std::uint64_t instructions = 0;            // instructions executed
    std::uint64_t cycles = 0;                  // their cycles, interrupt entries included
    RunStop stop = RunStop::InstructionBudget; // why the call returned
    // A guarded RunWatched that ran an instruction: the address the last one started at.
    std::uint16_t lastAddress = 0;
};

// Where a watched run (Machine::RunWatched) stops, looked up by address before every instruction:
// an instruction that starts at an address marked Code, one whose operand reaches an address
// marked Data, with stopAtBrk a BRK, and with stopAtUndefined an opcode the 65C02 leaves undefined
// (a NOP of the table other than $EA). The operand addresses are those the debugger shows:
// the address an operand names and, for the indexed and indirect modes, the pointer or base
// besides the data address; none for immediate operands, branches and the stack, and not the
// target of JMP and JSR (a jump through a marked pointer stops). Any number of addresses may be
// marked: a look is one byte read whatever is marked, and operands are looked at only while some
// address is marked Data.
//
// Addresses marked Read or Write are watched differently: the instruction runs, and the data reads
// or writes it makes there (those that go through the bus: not opcode fetches, operands, pointers,
// vectors or the stack) are noted in the machine (Machine::WatchedAccesses) and end the watched
// run after it (RunStop::Accessed). Only the data accesses to a page holding such a mark cost more
// than a look at the page's byte, and only while some page holds one.
class StopTable {
public:
    static constexpr std::uint8_t Code = 1;
    static constexpr std::uint8_t Data = 2;
    static constexpr std::uint8_t Read = 4;
    static constexpr std::uint8_t Write = 8;

    // Marks `count` addresses from `first` upward (those past 0xFFFF are left out) with `kinds`.
    void Mark(std::uint16_t first, std::uint32_t count, std::uint8_t kinds);
    // Nothing marked, neither BRK nor the undefined opcodes watched.
    void Clear();
    // Takes `kinds` off the mark at `address` (a run passing a stop once puts it back with Mark).
    void Unmark(std::uint16_t address, std::uint8_t kinds) {
        marks[address] &= static_cast<std::uint8_t>(~kinds);
    }
    // The kinds marked at `address`.
    std::uint8_t At(std::uint16_t address) const { return marks[address]; }
    bool WatchesData() const { return dataMarked; }
    // True while some address is marked Read or Write.
    bool WatchesAccesses() const { return accessesMarked; }
    // True when the page of `address` holds an address marked Read or Write.
    bool PageWatched(std::uint16_t address) const { return pages[address >> 8] != 0; }

    bool stopAtBrk = false;
    bool stopAtUndefined = false;
    // RTS and RTI are watched as BRK is (a debugger stepping out of a subroutine takes each alone).
    bool stopAtReturn = false;
    // Who filled the table (any object its user chooses; Clear leaves it), so that users of one
    // machine taking turns (the run scheduler's stop addresses, the debugger's breakpoints) can
    // tell whether the marks are still theirs.
    const void* owner = nullptr;

private:
    std::array<std::uint8_t, 0x10000> marks{};
    std::array<std::uint8_t, 256> pages{}; // nonzero: the page holds a Read or Write mark
    bool dataMarked = false;
    bool accessesMarked = false;
};

// A data access to an address the StopTable marks Read or Write, noted by the instruction that made
// it: the address, the byte read or written, and where the instruction starts.
struct WatchedAccess {
    std::uint16_t address = 0;
    std::uint16_t instruction = 0;
    std::uint8_t value = 0;
    bool write = false;
};

// The record a guarded watched run keeps of what it executed, for a debugger's history and call
// stack: one 64-bit record for every instruction, written before it runs, and one for every
// interrupt entry, into a buffer its user gives. A record holds the address (bits 0-15), then A, X,
// Y, P and the low byte of S as they were before the instruction or the entry, and in bits 56-62
// its Kind: what it does to the stack's frames. The instruction after a record is at the address of
// the next one. Its user reads the records between its own turns; a run writes no more than
// 2 x the instruction budget (at most one entry follows an instruction), and no more than Size. A record with
// registers has bit 63 set (HasRegisters); without `registers` an instruction of kind Instruction keeps its
// address alone, bits 16-63 clear: storing every instruction's registers costs a tight loop a
// third of its speed.
struct StepHistory {
    static constexpr std::size_t Size = 0x10000;
    enum Kind : std::uint8_t {
        Instruction,         // any instruction but the four below
        Call,                // JSR
        Return,              // RTS
        ReturnFromInterrupt, // RTI
        Break,               // BRK
        Irq,                 // an IRQ entry; its address is the one interrupted
        Nmi,                 // an NMI entry
        Gap,                 // written by the user: the machine ran unrecorded before the next record
    };
    // Bit 63: the record holds the registers.
    static constexpr std::uint64_t HasRegisters = std::uint64_t{1} << 63;
    static constexpr Kind KindOfRecord(std::uint64_t record) {
        return static_cast<Kind>((record >> 56) & 0x7F);
    }
    static constexpr std::uint64_t Pack(std::uint16_t address, std::uint8_t a, std::uint8_t x, std::uint8_t y,
                                        std::uint8_t p, std::uint16_t s, Kind kind) {
        return address | std::uint64_t{a} << 16 | std::uint64_t{x} << 24 | std::uint64_t{y} << 32 |
               std::uint64_t{p} << 40 | std::uint64_t{static_cast<std::uint8_t>(s)} << 48 |
               std::uint64_t{kind} << 56 | HasRegisters;
    }
    // The kind of the instruction `opcode`.
    static Kind KindOf(std::uint8_t opcode);

    std::uint64_t* first = nullptr; // the first record of the run
    std::uint64_t* next = nullptr;  // where the next record goes
    bool registers = true;          // every instruction's registers, not only the frames'
    // Where the records of any kind but Instruction are, from `first`, in order, so that a user
    // follows the frames without reading every record.
    std::array<std::uint16_t, Size> frameRecords{};
    std::size_t frameRecordCount = 0;

    // The records begin afresh at `at`, which has room for the run's.
    void Restart(std::uint64_t* at) {
        first = next = at;
        frameRecordCount = 0;
    }
    // The record about to be written at `at` is a frame's.
    void NoteFrameRecord(const std::uint64_t* at) {
        frameRecords[frameRecordCount++] = static_cast<std::uint16_t>(at - first);
    }
};

// How a watched run treats a failing device handler (see Machine::RunWatched).
enum class WatchedRun : std::uint8_t { Fast, Guarded };

class Machine {
public:
    // The CPU's registers and lines; change them only between instructions.
    MachineState state;
    // MemoryImage: the flat 64 KB address space, indexed by the 16-bit address. Writing it directly
    // bypasses the write protection (that is how firmware and RAM images are loaded).
    std::array<std::uint8_t, 0x10000> memory{};
    // The device page's handlers, by offset. Filled before the machine first runs.
    std::array<IoSlot, 256> IoReadTable;
    std::array<IoSlot, 256> IoWriteTable;

    // Cycles run since the machine was made, by every call that runs instructions, interrupt entries
    // included. A clock for placing device events in time; nothing in the CPU depends on it.
    std::uint64_t cycleCount = 0;
    // Where RunWatched stops. Kept in the machine, beside `memory`, so that the interpreter reaches
    // it without a register of its own.
    StopTable stops;
    // Where a guarded RunWatched records what it runs; none records nothing. Its owner sets it.
    StepHistory* history = nullptr;
    // Interrupt entries taken by every call that runs instructions, and the record of the last one
    // (StepHistory's, with the registers before it), for a caller that records its single steps.
    std::uint64_t interruptEntries = 0;
    std::uint64_t lastEntryRecord = 0;

    // A machine with zeroed memory, power-on registers (P = 0x20, S = 0x01FF, PC = 0, lines
    // released) and every device offset unmapped. Call ResetMachine once memory holds the vectors.
    Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Installs `handler` with `device` for reads of one device offset.
    void ClaimRead(std::uint8_t offset, IoHandler handler, void* device);
    // Installs `handler` with `device` for writes of one device offset.
    void ClaimWrite(std::uint8_t offset, IoHandler handler, void* device);
    // Installs `handler` with `device` for reads and writes of one device offset.
    void ClaimBoth(std::uint8_t offset, IoHandler handler, void* device);

    // A data read: the device page calls IoReadTable with (0, 0), everything else reads memory.
    std::uint8_t BusRead(std::uint16_t address) {
        if (InDevicePage(address)) return IoReadTable[address & 0xFF](0, 0);
        return memory[address];
    }

    // A data write: the device page calls IoWriteTable with (1, value); RAM and the RAM block
    // store; the rest of the firmware range drops the write.
    void BusWrite(std::uint16_t address, std::uint8_t value) {
        if (InDevicePage(address)) {
            IoWriteTable[address & 0xFF](1, value);
        } else if (address < FirmwareBase || (address & 0xFF80) == RamBlockBase) {
            memory[address] = value;
        }
    }

    // A little-endian word straight from memory; wraps at 0xFFFF but not inside page zero (a
    // pointer at 0x00FF takes its high byte from 0x0100).
    std::uint16_t ReadWord(std::uint16_t address) const {
        return static_cast<std::uint16_t>(memory[address] | memory[static_cast<std::uint16_t>(address + 1)]
                                                                << 8);
    }

    // Stores `value` at S, then moves S down, wrapping from 0x0100 to 0x01FF.
    void PushByte(std::uint8_t value) {
        memory[state.S] = value;
        state.S = state.S <= 0x0100 ? 0x01FF : static_cast<std::uint16_t>(state.S - 1);
    }
    // Moves S up, wrapping from 0x01FF to 0x0100, and returns the byte there.
    std::uint8_t PullByte() {
        state.S = state.S >= 0x01FF ? 0x0100 : static_cast<std::uint16_t>(state.S + 1);
        return memory[state.S];
    }

    // The CPU reset: registers cleared, P = 0x20 (I clear), PC from 0xFFFC, S = 0x01FF, both lines
    // released, WAI and STP ended. Memory and devices are untouched.
    void ResetMachine();

    // Executes one instruction, then the interrupt check; returns the cycles taken (1 to 15).
    // WAI and STP return with PC on themselves, so the next call executes them again. When a
    // device handler throws, the registers keep what the instruction had reached (PC past its
    // operand) and the exception goes on to the caller.
    std::uint32_t ExecuteInstruction();

    // The interrupt check that ends every ExecuteInstruction: NMI, then IRQ unless I is set;
    // returns the cycles of an interrupt entry (0 or 7).
    std::uint32_t ServiceInterrupts();

    // Executes instructions exactly as repeated ExecuteInstruction calls would, and returns after
    // the first instruction that
    //   - made a device handler call RequestStop (RunStop::Requested),
    //   - brought the cycles of this call to `cycleBudget` or more (RunStop::CycleBudget), or
    //   - was the last of `instructionBudget` (RunStop::InstructionBudget).
    // The tests follow every instruction, so at least one runs unless `instructionBudget` is 0
    // (then none does). The interrupt lines are read from `state` after every instruction, as
    // ExecuteInstruction reads them: a line that a handler pulls is taken at the end of the same
    // instruction as with single steps, and nothing pending is lost or delayed by the budgets. A
    // caller with work to do every so many cycles (interval clocks, pacing) runs up to its next
    // such point and does the work between calls.
    RunOutcome Run(std::uint64_t cycleBudget, std::uint64_t instructionBudget);
    // Run, watched: before each instruction, the first included, the run also ends when `stops`
    // names it (RunStop::Watched, with the instruction not run and PC on it). A variant of Run's
    // loop: addresses marked Code cost a byte's look per instruction, and only a table with Data
    // marks (or a guarded run) looks at operands. A fast run lets a handler's exception go on to
    // the caller as Run does. A guarded one, as a debugger runs, drops it: the run ends after the
    // instruction it came from, which counts as run with its table cycles and keeps the registers
    // as far as it got (RunStop::Failed); and it tells RunOutcome::lastAddress. It is the slower.
    // A guarded run with a `history` records into it.
    RunOutcome RunWatched(std::uint64_t cycleBudget, std::uint64_t instructionBudget,
                          WatchedRun kind = WatchedRun::Fast);

    // The watched accesses (StopTable Read and Write marks) noted since the last RunWatched or
    // ExecuteInstruction began, in the order made; at most MaxWatchedAccesses (an instruction
    // makes two data accesses at most).
    static constexpr std::size_t MaxWatchedAccesses = 4;
    const WatchedAccess* WatchedAccessesBegin() const { return watchedAccesses.data(); }
    std::size_t WatchedAccessCount() const { return watchedAccessCount; }
    void ClearWatchedAccesses() { watchedAccessCount = 0; }

    // For device handlers: asks the Run call in progress to return after the current instruction.
    // Run clears the request when it starts and when it returns for it; ExecuteInstruction and
    // RunUntilTrap ignore it.
    void RequestStop() { stopRequested = 1; }
    // A request made since the last Run started and not yet answered.
    bool StopRequested() const { return stopRequested != 0; }

    // For device handlers: the cycle count at which the instruction in progress began (every
    // call that runs instructions keeps it, Run in the middle of its batch included), so that a
    // device can place what it does on the machine's clock.
    std::uint64_t AccessCycle() const { return runOrigin - accessCountdown; }

    // Executes instructions exactly as repeated ExecuteInstruction calls would, up to
    // `maxInstructions`, stopping early after an instruction that leaves PC where it was (a
    // `JMP *`, a branch to itself, or a WAI or STP that keeps executing). The fast path for
    // callers that need no per-instruction work: benchmarks, test programs, tools.
    RunOutcome RunUntilTrap(std::uint64_t maxInstructions);

private:
    friend struct RunClock;
    friend struct WatchReport;
    friend struct AccessNotes;
    std::array<WatchedAccess, MaxWatchedAccesses> watchedAccesses{};
    std::size_t watchedAccessCount = 0;
    // How the last guarded RunWatched ended, left by its loop.
    std::uint16_t watchLastAddress = 0;
    bool watchFailed = false;
    // Set by RequestStop; Run looks at it after each device access, where alone a handler runs.
    std::uint8_t stopRequested = 0;
    // The interpreter counts a run's cycles down in a register; it leaves the count here on each
    // device access (the only place a handler can ask), and AccessCycle measures it from the
    // cycle count at which the count would reach zero. A stop request's mark, taken from the
    // count, is taken from the origin too, so the access itself stays a single store.
    std::uint64_t runOrigin = 0;
    std::uint64_t accessCountdown = 0;
};

} // namespace corvel
