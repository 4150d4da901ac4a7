// The 65C02 interpreter: one instruction is a shape (read, write, read-modify-write, branch, ...)
// applied to an addressing mode and an operation. Every opcode's behaviour is derived at compile
// time from its row of OpcodeTable, and the 256 instantiations form one flat switch.
#include "corvel/core/machine.h"
#include "corvel/core/opcodes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvel {

// Where a watched run's loop leaves how it ended.
struct WatchReport {
    static void Leave(Machine& machine, std::uint16_t lastAddress, bool failed) {
        machine.watchLastAddress = lastAddress;
        machine.watchFailed = failed;
    }
};

// Where an instruction notes a watched access (StopTable Read and Write marks).
struct AccessNotes {
    static void Note(Machine& machine, const WatchedAccess& access) {
        if (machine.watchedAccessCount < Machine::MaxWatchedAccesses)
            machine.watchedAccesses[machine.watchedAccessCount++] = access;
    }
};

// The interpreter's hold on the machine's clock fields (see Machine::AccessCycle).
struct RunClock {
    // A run begins whose countdown starts at `countdown`.
    static void Begin(Machine& machine, std::uint64_t countdown) {
        machine.runOrigin = machine.cycleCount + countdown;
    }
    static void NoteAccess(Machine& machine, std::uint64_t countdown) { machine.accessCountdown = countdown; }
    // A stop request has taken `mark` from the countdown: the origin moves with it, so that the
    // instruction's later accesses still measure from the right place.
    static void Marked(Machine& machine, std::uint64_t mark) { machine.runOrigin -= mark; }
};

namespace {

#define CORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline

constexpr std::uint8_t Byte(unsigned value) {
    return static_cast<std::uint8_t>(value);
}
constexpr std::uint16_t Word(unsigned value) {
    return static_cast<std::uint16_t>(value);
}

// Writes test "below the firmware" first because nearly all of them go to RAM; that order is only
// right while the device page lies inside the firmware range.
static_assert(IoPageBase >= FirmwareBase);

// A byte of decimal-mode arithmetic read as two digits; a nibble above 9 counts with its binary
// value (0x0F reads as 15, 0xFF as 165), as this CPU does.
constexpr int DecimalValue(std::uint8_t value) {
    return 10 * (value >> 4) + (value & 0x0F);
}
constexpr std::uint8_t DecimalByte(int value) {
    return Byte(((value / 10) << 4) | (value % 10));
}

// The bit instructions: eight operations a family, from the one for bit 0 (RMB0, SMB0, BBR0, BBS0).
constexpr bool InFamily(Operation operation, Operation bit0) {
    return static_cast<unsigned>(operation) - static_cast<unsigned>(bit0) < 8;
}
// The bit number of a bit instruction; 0 for any other operation.
constexpr unsigned BitNumber(Operation operation) {
    for (const Operation bit0 : {Operation::Bbr0, Operation::Bbs0, Operation::Rmb0, Operation::Smb0})
        if (InFamily(operation, bit0)) return static_cast<unsigned>(operation) - static_cast<unsigned>(bit0);
    return 0;
}

// Reached only when a line is pulled: WAI ends, NMI is entered whatever I holds, IRQ when I is
// clear. The NMI entry sets I, so at most one entry happens per instruction.
[[gnu::noinline]] std::uint32_t ServicePulledLine(Machine& machine) {
    MachineState& state = machine.state;
    if (state.stopped) return 0; // STP: the lines stay as they are until a reset
    const auto endWait = [&state] {
        if (!state.waiting) return;
        ++state.PC; // past the WAI
        state.waiting = 0;
    };
    const auto enter = [&machine, &state](std::uint16_t vector) {
        machine.lastEntryRecord = StepHistory::Pack(state.PC, state.A, state.X, state.Y, state.P, state.S,
                                                    vector == 0xFFFA ? StepHistory::Nmi : StepHistory::Irq);
        ++machine.interruptEntries;
        machine.PushByte(Byte(state.PC >> 8));
        machine.PushByte(Byte(state.PC));
        state.P = Byte(state.P | flag::I); // the pushed status already has I set; D is kept
        machine.PushByte(state.P);
        state.PC = machine.ReadWord(vector);
    };
    std::uint32_t cycles = 0;
    if (state.nmiLine == 0) {
        endWait();
        enter(0xFFFA);
        state.nmiLine = 1; // the NMI entry releases its line
        cycles = 7;
    }
    if (state.irqLine == 0) {
        endWait(); // also when I is set: WAI then ends without an interrupt
        if (state.P & flag::I) return cycles;
        enter(0xFFFE); // the line stays pulled until an RTI releases it
        cycles += 7;
    }
    return cycles;
}

// Whether device accesses look for a handler's stop request: only Run's loop needs them to.
enum class StopRequests { Ignored, Noted };

// What the CPU looks up in the machine's StopTable once it has fetched an opcode (the start
// address is looked up by the loop): BRK, the operand addresses (Data), and the pages of its data
// accesses (Pages, for the Read and Write marks); flags, combined.
enum class Watch : unsigned { None = 0, Brk = 1, BrkAndData = 3, Pages = 4, BrkAndPages = 5, All = 7 };
constexpr bool Watches(Watch watching, unsigned bit) {
    return (static_cast<unsigned>(watching) & bit) != 0;
}
constexpr unsigned WatchBrk = 1;
constexpr unsigned WatchData = 2;
constexpr unsigned WatchPages = 4;

// Subtracted from Run's cycle countdown when a stop request is noted, which makes the countdown
// negative whatever it held (it never starts above MaxCountdown) so that the run ends after the
// current instruction; added back when the run has ended.
constexpr std::uint64_t StopMark = std::uint64_t{1} << 62;
constexpr std::uint64_t MaxCountdown = (StopMark >> 1) - 1;

// Returned as the cycles of an instruction a watching CPU found named by its table (and taken from
// the countdown by the loop for a start address it found there): it leaves the countdown below
// -1.5 x StopMark whatever the countdown held, where no spent budget or stop request can take it,
// so the loop's sign test ends the run and the countdown tells why.
constexpr std::uint64_t HitMark = std::uint64_t{1} << 63;
constexpr bool Hit(std::uint64_t countdown) {
    return static_cast<std::int64_t>(countdown) < -static_cast<std::int64_t>(StopMark + (StopMark >> 1));
}

// What each opcode does to the stack's frames, as the history records it.
constexpr std::array<StepHistory::Kind, 256> KindTable = [] {
    std::array<StepHistory::Kind, 256> kinds{};
    for (std::size_t opcode = 0; opcode < kinds.size(); ++opcode) {
        switch (OpcodeTable[opcode].operation) {
        case Operation::Jsr: kinds[opcode] = StepHistory::Call; break;
        case Operation::Rts: kinds[opcode] = StepHistory::Return; break;
        case Operation::Rti: kinds[opcode] = StepHistory::ReturnFromInterrupt; break;
        case Operation::Brk: kinds[opcode] = StepHistory::Break; break;
        default: kinds[opcode] = StepHistory::Instruction; break;
        }
    }
    return kinds;
}();

// The CPU while instructions run. The registers live in members of a local object so that the
// compiler keeps them in host registers: stored in MachineState they would have to be reloaded
// after every memory store, since a byte store may alias any byte. Store() writes them back.
// Device handlers are called in the middle of an instruction and so see MachineState as it was
// before the run; they may pull the interrupt lines, which are read from MachineState every time.
template <StopRequests Requests, Watch Watching = Watch::None, bool Recording = false> class Cpu {
public:
    explicit Cpu(Machine& machine) : machine_(machine) { Load(); }

    // Run's cycle countdown: the cycles that may still run before the budget is reached, less one,
    // so that it turns negative (read as signed) with the instruction that reaches the budget.
    // A stop request found by a device access subtracts StopMark. Kept here, beside the registers,
    // for that access to reach it: the loop then tests one sign instead of the request's byte.
    std::uint64_t cyclesBeforeBudget = 0;
    // A recording CPU's next StepHistory record goes here; its loop moves it on for an entry.
    std::uint64_t* history = nullptr;
    // Whether it records every instruction's registers (StepHistory::registers), or the frames'
    // alone. One instantiation for both: the test costs a go run little, a second copy of the
    // interpreter doubles what the recording adds to the build.
    bool recordRegisters = false;

    void Load() {
        const MachineState& state = machine_.state;
        a_ = state.A;
        x_ = state.X;
        y_ = state.Y;
        p_ = state.P;
        s_ = Byte(state.S);
        pc_ = state.PC;
    }
    void Store() const {
        MachineState& state = machine_.state;
        state.A = a_;
        state.X = x_;
        state.Y = y_;
        state.P = p_;
        state.S = Word(0x0100 | s_);
        state.PC = pc_;
    }

    std::uint16_t ProgramCounter() const { return pc_; }

    // One instruction and the interrupt check after it; the cycles of both.
    CORVEL_ALWAYS_INLINE std::uint64_t Step() {
        const std::uint64_t cycles = ExecuteNext();
        return cycles + ServiceInterrupts();
    }

    // One instruction without the interrupt check; its cycles, already 64 bits wide for the run
    // loop's counter (one host instruction less per emulated one).
    CORVEL_ALWAYS_INLINE std::uint64_t ExecuteNext() {
        std::uint64_t cycles = 0;
#define CORVEL_CASE(n)                                                                                       \
    case (n):                                                                                                \
        cycles = Dispatch<(n)>();                                                                            \
        break;
#define CORVEL_CASES_4(n) CORVEL_CASE(n) CORVEL_CASE((n) + 1) CORVEL_CASE((n) + 2) CORVEL_CASE((n) + 3)
#define CORVEL_CASES_16(n)                                                                                   \
    CORVEL_CASES_4(n) CORVEL_CASES_4((n) + 4) CORVEL_CASES_4((n) + 8) CORVEL_CASES_4((n) + 12)
#define CORVEL_CASES_64(n)                                                                                   \
    CORVEL_CASES_16(n) CORVEL_CASES_16((n) + 16) CORVEL_CASES_16((n) + 32) CORVEL_CASES_16((n) + 48)
        switch (Fetch()) {
            CORVEL_CASES_64(0x00)
            CORVEL_CASES_64(0x40)
            CORVEL_CASES_64(0x80)
            CORVEL_CASES_64(0xC0)
        }
#undef CORVEL_CASES_64
#undef CORVEL_CASES_16
#undef CORVEL_CASES_4
#undef CORVEL_CASE
        return cycles;
    }

    // Whether the interrupt check has anything to do. Both lines released is the bytes 1, 1 side by
    // side: one load and one compare. Any other value, including a nonzero line other than 1, takes
    // the exact path in ServiceInterrupts.
    CORVEL_ALWAYS_INLINE bool LinesNotReleased() const {
        static_assert(offsetof(MachineState, nmiLine) == offsetof(MachineState, irqLine) + 1);
        std::uint16_t lines;
        std::memcpy(&lines, &machine_.state.irqLine, sizeof lines);
        return lines != 0x0101;
    }

    // The check that ends every instruction: NMI first, then IRQ; 7 cycles for an entry, else 0.
    CORVEL_ALWAYS_INLINE std::uint32_t ServiceInterrupts() {
        if (!LinesNotReleased()) [[likely]]
            return 0;
        // Rare: hand the registers over through MachineState, so that this object never has its
        // address taken and its members stay in host registers.
        Store();
        const std::uint32_t cycles = ServicePulledLine(machine_);
        Load();
        return cycles;
    }

private:
    // ---- Watching -----------------------------------------------------------------------------

    // The opcode is fetched: a watching CPU looks its operand addresses and a BRK up before it
    // executes anything, so that a stop leaves the machine as before the instruction.
    template <std::uint8_t Opcode> CORVEL_ALWAYS_INLINE std::uint64_t Dispatch() {
        if constexpr (Watches(Watching, WatchData)) {
            if (OperandWatched<Opcode>()) [[unlikely]]
                return WatchHit();
        }
        if constexpr (Watches(Watching, WatchBrk) && Opcode == 0x00) {
            if (machine_.stops.stopAtBrk) [[unlikely]]
                return WatchHit();
        }
        // Only the undefined opcodes' own dispatch looks: the others pay nothing for it.
        if constexpr (Watches(Watching, WatchBrk) && IsUndefinedOpcode(Opcode)) {
            if (machine_.stops.stopAtUndefined) [[unlikely]]
                return WatchHit();
        }
        if constexpr (Watches(Watching, WatchBrk) && (Opcode == 0x60 || Opcode == 0x40)) {
            if (machine_.stops.stopAtReturn) [[unlikely]]
                return WatchHit();
        }
        if constexpr (Watches(Watching, WatchPages)) instructionStart_ = Word(pc_ - 1u);
        // The record is made here, where the opcode's kind is known as it is compiled and needs no
        // look-up; an instruction found watched above ran nothing and leaves none. PC is past the
        // opcode.
        if constexpr (Recording) {
            constexpr StepHistory::Kind kind = KindTable[Opcode];
            if constexpr (kind != StepHistory::Instruction) {
                machine_.history->NoteFrameRecord(history);
                *history++ = StepHistory::Pack(Word(pc_ - 1), a_, x_, y_, p_, s_, kind);
            } else if (recordRegisters) {
                *history++ = StepHistory::Pack(Word(pc_ - 1), a_, x_, y_, p_, s_, kind);
            } else {
                *history++ = Word(pc_ - 1);
            }
        }
        return Execute<Opcode>();
    }

    // A data access to a watched page: noted when its address is marked with `kind`, and the run
    // then ends after the instruction, as for a handler's stop request.
    [[gnu::noinline]] void NoteWatchedAccess(std::uint16_t address, std::uint8_t value, std::uint8_t kind) {
        if ((machine_.stops.At(address) & kind) == 0) return;
        AccessNotes::Note(machine_,
                          WatchedAccess{address, instructionStart_, value, kind == StopTable::Write});
        if (static_cast<std::int64_t>(cyclesBeforeBudget) >= 0) {
            cyclesBeforeBudget -= StopMark;
            RunClock::Marked(machine_, StopMark);
        }
    }

    // Nothing of the instruction ran: PC goes back on its opcode.
    CORVEL_ALWAYS_INLINE std::uint64_t WatchHit() {
        --pc_;
        return HitMark;
    }

    // Whether an operand address of the instruction whose opcode was just fetched is marked Data:
    // the address the operand names and, for the indexed and indirect modes, the base or pointer
    // as well, with the registers and memory as they are before the instruction. A jump's target
    // is not data; a jump's pointer is.
    template <std::uint8_t Opcode> CORVEL_ALWAYS_INLINE bool OperandWatched() const {
        using enum AddressingMode;
        constexpr AddressingMode mode = OpcodeTable[Opcode].mode;
        constexpr Operation operation = OpcodeTable[Opcode].operation;
        constexpr bool jump = operation == Operation::Jmp || operation == Operation::Jsr;
        const auto marked = [this](unsigned address) {
            return (machine_.stops.At(Word(address)) & StopTable::Data) != 0;
        };
        const auto word = [this] { return ReadWord(pc_); };
        const std::uint8_t byte = machine_.memory[pc_];
        // clang-format off
        if constexpr (mode == Absolute) return !jump && marked(word());
        else if constexpr (mode == ZeroPage || mode == ZeroPageRelative) return marked(byte);
        else if constexpr (mode == AbsoluteX) return marked(word()) || marked(word() + x_);
        else if constexpr (mode == AbsoluteY) return marked(word()) || marked(word() + y_);
        else if constexpr (mode == ZeroPageX) return marked(byte) || marked(Byte(byte + x_));
        else if constexpr (mode == ZeroPageY) return marked(byte) || marked(Byte(byte + y_));
        else if constexpr (mode == ZeroPageXIndirect) {
            const std::uint8_t pointer = Byte(byte + x_);
            return marked(pointer) || marked(ReadWord(pointer));
        }
        else if constexpr (mode == ZeroPageIndirectY) return marked(byte) || marked(ReadWord(byte) + y_);
        else if constexpr (mode == ZeroPageIndirect) return marked(byte) || marked(ReadWord(byte));
        else if constexpr (mode == AbsoluteXIndirect) return marked(word() + x_);
        else if constexpr (mode == AbsoluteIndirect) return marked(word());
        else return false;
        // clang-format on
    }

    // ---- Memory paths -------------------------------------------------------------------------

    // Opcodes and address operands come straight from memory, never from the device page.
    CORVEL_ALWAYS_INLINE std::uint8_t Fetch() {
        return machine_.memory[pc_++];
    }
    // An operand word: one two-byte load unless it wraps from 0xFFFF to 0x0000.
    CORVEL_ALWAYS_INLINE std::uint16_t FetchWord() {
        std::uint16_t word;
        if (pc_ != 0xFFFF) [[likely]] {
            std::memcpy(&word, &machine_.memory[pc_], sizeof word);
            if constexpr (std::endian::native == std::endian::big) word = Word(word >> 8 | word << 8);
        } else {
            word = ReadWord(pc_);
        }
        pc_ = Word(pc_ + 2u);
        return word;
    }
    // Pointers and vectors: a word straight from memory, wrapping at 0xFFFF but not in page zero.
    CORVEL_ALWAYS_INLINE std::uint16_t ReadWord(std::uint16_t address) const {
        return Word(machine_.memory[address] | machine_.memory[Word(address + 1u)] << 8);
    }

    // The handler is called here rather than through IoSlot's operator(), which the compiler
    // would keep out of line in this large function: one more call per device access.
    // A data read; an immediate operand's byte is read as data too but never watched.
    template <bool Watched = true> CORVEL_ALWAYS_INLINE std::uint8_t Read(std::uint16_t address) {
        std::uint8_t value;
        if (InDevicePage(address)) [[unlikely]] {
            NoteAccess();
            const IoSlot& slot = machine_.IoReadTable[address & 0xFF];
            value = slot.handler(slot.device, 0, 0);
            NoteStopRequest();
        } else {
            value = machine_.memory[address];
        }
        if constexpr (Watched && Watches(Watching, WatchPages)) {
            if (machine_.stops.PageWatched(address)) [[unlikely]]
                NoteWatchedAccess(address, value, StopTable::Read);
        }
        return value;
    }
    CORVEL_ALWAYS_INLINE void Write(std::uint16_t address, std::uint8_t value) {
        if constexpr (Watches(Watching, WatchPages)) {
            if (machine_.stops.PageWatched(address)) [[unlikely]]
                NoteWatchedAccess(address, value, StopTable::Write);
        }
        if (address < FirmwareBase) [[likely]] {
            machine_.memory[address] = value;
        } else if (InDevicePage(address)) {
            NoteAccess();
            const IoSlot& slot = machine_.IoWriteTable[address & 0xFF];
            slot.handler(slot.device, 1, value);
            NoteStopRequest();
        } else if ((address & 0xFF80) == RamBlockBase) {
            machine_.memory[address] = value;
        } // the rest of the firmware range drops the write
    }

    // Leaves the countdown where a handler can measure the cycles run (Machine::AccessCycle): one
    // store, as every other instruction of a key-wait loop reads a device.
    CORVEL_ALWAYS_INLINE void NoteAccess() {
        RunClock::NoteAccess(machine_, cyclesBeforeBudget);
    }

    // Handlers run only here, so this is where a stop request can first be seen. A countdown
    // already negative has been marked by an earlier access of the same instruction.
    CORVEL_ALWAYS_INLINE void NoteStopRequest() {
        if constexpr (Requests == StopRequests::Noted) {
            if (machine_.StopRequested() && static_cast<std::int64_t>(cyclesBeforeBudget) >= 0) [[unlikely]] {
                cyclesBeforeBudget -= StopMark;
                RunClock::Marked(machine_, StopMark);
            }
        }
    }

    // The stack: page 1, S wrapping inside it in both directions.
    CORVEL_ALWAYS_INLINE void Push(std::uint8_t value) {
        machine_.memory[0x0100 | s_] = value;
        --s_;
    }
    CORVEL_ALWAYS_INLINE std::uint8_t Pull() {
        ++s_;
        return machine_.memory[0x0100 | s_];
    }
    // Return addresses go high byte first.
    CORVEL_ALWAYS_INLINE void PushWord(std::uint16_t word) {
        Push(Byte(word >> 8));
        Push(Byte(word));
    }
    CORVEL_ALWAYS_INLINE std::uint16_t PullWord() {
        const std::uint8_t low = Pull();
        return Word(low | Pull() << 8);
    }

    // ---- Addressing modes ---------------------------------------------------------------------

    // The address of the operand; for an immediate operand the address of the operand byte itself,
    // which is then read through the device-page rule like any data.
    template <AddressingMode Mode> CORVEL_ALWAYS_INLINE std::uint16_t EffectiveAddress() {
        using enum AddressingMode;
        // clang-format off
        if constexpr (Mode == Immediate) return pc_++;
        else if constexpr (Mode == ZeroPage) return Fetch();
        else if constexpr (Mode == ZeroPageX) return Byte(Fetch() + x_);
        else if constexpr (Mode == ZeroPageY) return Byte(Fetch() + y_);
        else if constexpr (Mode == Absolute) return FetchWord();
        else if constexpr (Mode == AbsoluteX) return Word(FetchWord() + x_);
        else if constexpr (Mode == AbsoluteY) return Word(FetchWord() + y_);
        else if constexpr (Mode == ZeroPageXIndirect) return ReadWord(Byte(Fetch() + x_));
        else if constexpr (Mode == ZeroPageIndirectY) return Word(ReadWord(Fetch()) + y_);
        else if constexpr (Mode == ZeroPageIndirect) return ReadWord(Fetch());
        else static_assert(Mode == Immediate, "mode has no data operand");
        // clang-format on
    }

    template <AddressingMode Mode> CORVEL_ALWAYS_INLINE std::uint8_t Operand() {
        return Read<Mode != AddressingMode::Immediate>(EffectiveAddress<Mode>());
    }

    // Read-modify-write: exactly one read and then one write of the result, nothing else.
    template <AddressingMode Mode, typename Change> CORVEL_ALWAYS_INLINE void Modify(Change change) {
        const std::uint16_t address = EffectiveAddress<Mode>();
        Write(address, change(Read(address)));
    }

    // ---- Flags --------------------------------------------------------------------------------

    CORVEL_ALWAYS_INLINE void SetFlag(std::uint8_t mask, bool set) {
        p_ = Byte((p_ & ~mask) | (set ? mask : 0));
    }
    // Sets N and Z from `value` and returns it.
    CORVEL_ALWAYS_INLINE std::uint8_t Load(std::uint8_t value) {
        p_ = Byte((p_ & ~(flag::N | flag::Z)) | (value & flag::N) | (value == 0 ? flag::Z : 0));
        return value;
    }
    CORVEL_ALWAYS_INLINE unsigned Carry() const {
        return p_ & flag::C;
    }

    // ---- Operations ---------------------------------------------------------------------------

    CORVEL_ALWAYS_INLINE void Compare(std::uint8_t reg, std::uint8_t operand) {
        Load(Byte(reg - operand));
        SetFlag(flag::C, reg >= operand);
    }

    // BIT, TSB and TRB: Z tells whether A and `value` share no bit; returns `value`.
    CORVEL_ALWAYS_INLINE std::uint8_t TestBits(std::uint8_t value) {
        SetFlag(flag::Z, (a_ & value) == 0);
        return value;
    }
    // BIT other than immediate: N and V become the operand's top two bits.
    CORVEL_ALWAYS_INLINE void TakeTopBits(std::uint8_t value) {
        p_ = Byte((p_ & ~(flag::N | flag::V)) | (value & 0xC0));
    }

    // ADC and SBC; both return the extra cycle that decimal mode costs.
    CORVEL_ALWAYS_INLINE std::uint32_t AddWithCarry(std::uint8_t operand) {
        if (p_ & flag::D) [[unlikely]] {
            const int sum = DecimalValue(a_) + DecimalValue(operand) + static_cast<int>(Carry());
            SetFlag(flag::C, sum > 99);
            a_ = Load(DecimalByte(sum % 100)); // V keeps its value in decimal mode
            return 1;
        }
        const unsigned sum = a_ + operand + Carry();
        SetFlag(flag::C, sum > 0xFF);
        SetFlag(flag::V, (~(a_ ^ operand) & (a_ ^ sum) & 0x80) != 0);
        a_ = Load(Byte(sum));
        return 0;
    }
    CORVEL_ALWAYS_INLINE std::uint32_t SubtractWithBorrow(std::uint8_t operand) {
        const int borrow = 1 - static_cast<int>(Carry());
        if (p_ & flag::D) [[unlikely]] {
            const int difference = DecimalValue(a_) - DecimalValue(operand) - borrow;
            SetFlag(flag::C, difference >= 0);
            a_ = Load(DecimalByte((difference % 100 + 100) % 100)); // V keeps its value
            return 1;
        }
        const int difference = a_ - operand - borrow;
        SetFlag(flag::C, difference >= 0);
        SetFlag(flag::V, ((a_ ^ operand) & (a_ ^ difference) & 0x80) != 0);
        a_ = Load(Byte(static_cast<unsigned>(difference)));
        return 0;
    }

    CORVEL_ALWAYS_INLINE std::uint8_t ShiftLeft(std::uint8_t value) {
        SetFlag(flag::C, value & 0x80);
        return Load(Byte(value << 1));
    }
    CORVEL_ALWAYS_INLINE std::uint8_t ShiftRight(std::uint8_t value) {
        SetFlag(flag::C, value & 0x01);
        return Load(Byte(value >> 1));
    }
    CORVEL_ALWAYS_INLINE std::uint8_t RotateLeft(std::uint8_t value) {
        const unsigned carryIn = Carry();
        SetFlag(flag::C, value & 0x80);
        return Load(Byte(value << 1 | carryIn));
    }
    CORVEL_ALWAYS_INLINE std::uint8_t RotateRight(std::uint8_t value) {
        const unsigned carryIn = Carry() << 7;
        SetFlag(flag::C, value & 0x01);
        return Load(Byte(value >> 1 | carryIn));
    }

    // A relative branch: the offset byte is always taken; a taken branch costs one more cycle.
    CORVEL_ALWAYS_INLINE std::uint32_t Branch(bool taken) {
        const auto offset = static_cast<std::int8_t>(Fetch());
        if (!taken) return 0;
        pc_ = Word(pc_ + offset);
        return 1;
    }

    // Subroutines, interrupts and the status on the stack.
    CORVEL_ALWAYS_INLINE void CallSubroutine() {
        const std::uint16_t target = ReadWord(pc_);
        PushWord(Word(pc_ + 1u)); // the address of the JSR's last byte
        pc_ = target;
    }
    CORVEL_ALWAYS_INLINE void Break() {
        PushWord(Word(pc_ + 1u));             // the byte after BRK is skipped
        Push(Byte(p_ | flag::B));             // B is set only in the pushed byte
        p_ = Byte((p_ & ~flag::B) | flag::I); // D is kept
        pc_ = ReadWord(0xFFFE);
    }
    CORVEL_ALWAYS_INLINE void ReturnFromInterrupt() {
        p_ = Byte(Pull() & ~flag::I); // every RTI leaves interrupts enabled
        machine_.state.irqLine = 1;   // and acknowledges the IRQ line
        pc_ = PullWord();
    }
    CORVEL_ALWAYS_INLINE void PushStatus() {
        p_ = Byte(p_ | flag::R); // R is set in P itself; B is pushed as it stands
        Push(p_);
    }
    // WAI and STP stay on their opcode and execute again on every call until an interrupt line or
    // a reset ends them; `held` is the state's flag that says which of the two holds the CPU.
    CORVEL_ALWAYS_INLINE void Halt(std::uint8_t& held) {
        --pc_;
        held = 1;
    }

    // ---- One opcode ---------------------------------------------------------------------------

    // Executes the instruction of `Opcode` (already fetched): the operation its row of OpcodeTable
    // names, through the row's addressing mode; each operation reads on one line. Returns its
    // cycles before the interrupt check.
    template <std::uint8_t Opcode> CORVEL_ALWAYS_INLINE std::uint32_t Execute() {
        using enum Operation;
        using enum AddressingMode;
        constexpr Operation operation = OpcodeTable[Opcode].operation;
        constexpr AddressingMode mode = OpcodeTable[Opcode].mode;
        constexpr std::uint32_t cycles = CycleTable[Opcode];
        constexpr unsigned bit = BitNumber(operation); // RMBn, SMBn, BBRn, BBSn
        constexpr auto is = [](Operation candidate) { return operation == candidate; };
        constexpr auto in = [](Operation bit0) { return InFamily(operation, bit0); };
        using Value = std::uint8_t;

        // clang-format off
        // Loads, stores, transfers.
        if constexpr (is(Lda)) a_ = Load(Operand<mode>());
        else if constexpr (is(Ldx)) x_ = Load(Operand<mode>());
        else if constexpr (is(Ldy)) y_ = Load(Operand<mode>());
        else if constexpr (is(Sta)) Write(EffectiveAddress<mode>(), a_);
        else if constexpr (is(Stx)) Write(EffectiveAddress<mode>(), x_);
        else if constexpr (is(Sty)) Write(EffectiveAddress<mode>(), y_);
        else if constexpr (is(Stz)) Write(EffectiveAddress<mode>(), 0);
        else if constexpr (is(Tax)) x_ = Load(a_);
        else if constexpr (is(Tay)) y_ = Load(a_);
        else if constexpr (is(Txa)) a_ = Load(x_);
        else if constexpr (is(Tya)) a_ = Load(y_);
        else if constexpr (is(Tsx)) x_ = Load(s_);
        else if constexpr (is(Txs)) s_ = x_;
        else if constexpr (is(Inx)) x_ = Load(Byte(x_ + 1));
        else if constexpr (is(Iny)) y_ = Load(Byte(y_ + 1));
        else if constexpr (is(Dex)) x_ = Load(Byte(x_ - 1));
        else if constexpr (is(Dey)) y_ = Load(Byte(y_ - 1));
        // Logic, arithmetic, compares.
        else if constexpr (is(Ora)) a_ = Load(a_ | Operand<mode>());
        else if constexpr (is(And)) a_ = Load(a_ & Operand<mode>());
        else if constexpr (is(Eor)) a_ = Load(a_ ^ Operand<mode>());
        else if constexpr (is(Adc)) return cycles + AddWithCarry(Operand<mode>());
        else if constexpr (is(Sbc)) return cycles + SubtractWithBorrow(Operand<mode>());
        else if constexpr (is(Cmp)) Compare(a_, Operand<mode>());
        else if constexpr (is(Cpx)) Compare(x_, Operand<mode>());
        else if constexpr (is(Cpy)) Compare(y_, Operand<mode>());
        else if constexpr (is(Bit) && mode == Immediate) TestBits(Operand<mode>()); // N and V stay
        else if constexpr (is(Bit)) TakeTopBits(TestBits(Operand<mode>()));
        // Shifts, rotates, increments: the accumulator forms have the implied mode.
        else if constexpr (is(Asl) && mode == Implied) a_ = ShiftLeft(a_);
        else if constexpr (is(Lsr) && mode == Implied) a_ = ShiftRight(a_);
        else if constexpr (is(Rol) && mode == Implied) a_ = RotateLeft(a_);
        else if constexpr (is(Ror) && mode == Implied) a_ = RotateRight(a_);
        else if constexpr (is(Asl)) Modify<mode>([this](Value v) { return ShiftLeft(v); });
        else if constexpr (is(Lsr)) Modify<mode>([this](Value v) { return ShiftRight(v); });
        else if constexpr (is(Rol)) Modify<mode>([this](Value v) { return RotateLeft(v); });
        else if constexpr (is(Ror)) Modify<mode>([this](Value v) { return RotateRight(v); });
        else if constexpr (is(Inc)) Modify<mode>([this](Value v) { return Load(Byte(v + 1)); });
        else if constexpr (is(Dec)) Modify<mode>([this](Value v) { return Load(Byte(v - 1)); });
        else if constexpr (is(Ina)) a_ = Load(Byte(a_ + 1));
        else if constexpr (is(Dea)) a_ = Load(Byte(a_ - 1));
        // The 65C02 bit instructions. RMB and SMB set N and Z from the result on this CPU.
        else if constexpr (is(Tsb)) Modify<mode>([this](Value v) { return Byte(TestBits(v) | a_); });
        else if constexpr (is(Trb)) Modify<mode>([this](Value v) { return Byte(TestBits(v) & ~a_); });
        else if constexpr (in(Rmb0)) Modify<mode>([this](Value v) { return Load(Byte(v & ~(1u << bit))); });
        else if constexpr (in(Smb0)) Modify<mode>([this](Value v) { return Load(Byte(v | 1u << bit)); });
        else if constexpr (in(Bbr0)) return cycles + Branch((Read(Fetch()) & (1u << bit)) == 0);
        else if constexpr (in(Bbs0)) return cycles + Branch((Read(Fetch()) & (1u << bit)) != 0);
        // Branches and jumps.
        else if constexpr (is(Bpl)) return cycles + Branch(!(p_ & flag::N));
        else if constexpr (is(Bmi)) return cycles + Branch(p_ & flag::N);
        else if constexpr (is(Bvc)) return cycles + Branch(!(p_ & flag::V));
        else if constexpr (is(Bvs)) return cycles + Branch(p_ & flag::V);
        else if constexpr (is(Bcc)) return cycles + Branch(!(p_ & flag::C));
        else if constexpr (is(Bcs)) return cycles + Branch(p_ & flag::C);
        else if constexpr (is(Bne)) return cycles + Branch(!(p_ & flag::Z));
        else if constexpr (is(Beq)) return cycles + Branch(p_ & flag::Z);
        else if constexpr (is(Bra)) Branch(true); // its 3 cycles include the taken branch
        else if constexpr (is(Jmp) && mode == Absolute) pc_ = ReadWord(pc_);
        else if constexpr (is(Jmp) && mode == AbsoluteIndirect) pc_ = ReadWord(ReadWord(pc_));
        else if constexpr (is(Jmp) && mode == AbsoluteXIndirect) pc_ = ReadWord(Word(ReadWord(pc_) + x_));
        // Stack, subroutines, interrupts.
        else if constexpr (is(Jsr)) CallSubroutine();
        else if constexpr (is(Rts)) pc_ = Word(PullWord() + 1u);
        else if constexpr (is(Brk)) Break();
        else if constexpr (is(Rti)) ReturnFromInterrupt();
        else if constexpr (is(Pha)) Push(a_);
        else if constexpr (is(Phx)) Push(x_);
        else if constexpr (is(Phy)) Push(y_);
        else if constexpr (is(Php)) PushStatus();
        else if constexpr (is(Pla)) a_ = Load(Pull());
        else if constexpr (is(Plx)) x_ = Load(Pull());
        else if constexpr (is(Ply)) y_ = Load(Pull());
        else if constexpr (is(Plp)) p_ = Pull(); // all eight bits, B and R included
        // Flags.
        else if constexpr (is(Clc)) SetFlag(flag::C, false);
        else if constexpr (is(Sec)) SetFlag(flag::C, true);
        else if constexpr (is(Cli)) SetFlag(flag::I, false);
        else if constexpr (is(Sei)) SetFlag(flag::I, true);
        else if constexpr (is(Cld)) SetFlag(flag::D, false);
        else if constexpr (is(Sed)) SetFlag(flag::D, true);
        else if constexpr (is(Clv)) SetFlag(flag::V, false);
        else if constexpr (is(Wai)) Halt(machine_.state.waiting);
        else if constexpr (is(Stp)) Halt(machine_.state.stopped);
        // NOP and the undefined opcodes: skip the operand bytes, read nothing.
        else if constexpr (is(Nop)) pc_ = Word(pc_ + InstructionLength(Opcode) - 1u);
        else static_assert(Opcode != Opcode, "opcode without behaviour");
        // clang-format on
        return cycles;
    }

    Machine& machine_;
    std::uint8_t a_ = 0;
    std::uint8_t x_ = 0;
    std::uint8_t y_ = 0;
    std::uint8_t p_ = 0;
    std::uint8_t s_ = 0; // the low byte of the stack address; the stack is always page 1
    std::uint16_t pc_ = 0;
    std::uint16_t instructionStart_ = 0; // kept while data pages are watched
};

// What the run loop tests after each instruction besides the instruction budget.
enum class StopTest { Budgets, Trap };

// The counters of a run, both counting down so that the loop keeps no budget beside them.
struct RunCounters {
    std::uint64_t instructionsLeft;
    // Run's cycle countdown (see Cpu::cyclesBeforeBudget). Modulo 2^64 the cycles run are always
    // the starting value minus this one; RunUntilTrap only counts it down.
    std::uint64_t cyclesBeforeBudget;
};

// The loop behind Run and RunUntilTrap, one instantiation each so that neither pays for the
// other's test; called with at least one instruction to run. An instruction that stops the run
// early stays counted in `instructionsLeft`, so that a nonzero count on return tells an early stop
// from a spent budget. Kept out of line and returning its two counters in registers: the loop then
// keeps no result address or budget beside the CPU's registers, and the host has none to spare.
// Started on a 64-byte boundary: where the linker happens to place it otherwise moves the loop's
// jump targets across cache lines, which changed the unpaced speed by a quarter between two builds
// with the same instructions.
template <StopTest Test>
[[gnu::noinline, gnu::aligned(64)]] RunCounters RunInstructions(Machine& machine, RunCounters counters) {
    constexpr StopRequests requests = Test == StopTest::Budgets ? StopRequests::Noted : StopRequests::Ignored;
    // Counted in locals: stores to emulated memory could alias anything reached through a pointer.
    std::uint64_t instructionsLeft = counters.instructionsLeft;
    Cpu<requests> cpu(machine);
    cpu.cyclesBeforeBudget = counters.cyclesBeforeBudget;
    RunClock::Begin(machine, counters.cyclesBeforeBudget);
    while (instructionsLeft != 0) {
        if constexpr (Test == StopTest::Trap) {
            const std::uint16_t before = cpu.ProgramCounter();
            cpu.cyclesBeforeBudget -= cpu.Step();
            if (cpu.ProgramCounter() == before) [[unlikely]]
                break;
        } else {
            // Step() spelt out so that the usual path adds no zero for the interrupt check (the
            // compiler kept one there) and the sign test reads the flags of the subtraction.
            std::uint64_t cycles = cpu.ExecuteNext();
            if (cpu.LinesNotReleased()) [[unlikely]]
                cycles += cpu.ServiceInterrupts();
            cpu.cyclesBeforeBudget -= cycles;
            if (static_cast<std::int64_t>(cpu.cyclesBeforeBudget) < 0) [[unlikely]]
                break;
        }
        --instructionsLeft;
    }
    cpu.Store();
    return RunCounters{instructionsLeft, cpu.cyclesBeforeBudget};
}

// The loop behind RunWatched: Run's loop, with the address of each instruction looked up in the
// machine's table before it runs and, inside the CPU, BRK and (with BrkAndData) the operand
// addresses. One instantiation for each kind of run, so that a table without data costs no look at
// operands and a fast run pays nothing for what a guarded one keeps: the address of the last
// instruction costs a register, and a handler inside `try` keeps the CPU's registers out of the
// host's (every call may leave for the catch, which needs them). An instruction the table names
// stays counted in `instructionsLeft` without having run; the countdown tells it (Hit). How a
// guarded run ended besides is left in the machine (WatchReport).
template <Watch Watching, bool Guarded, bool Recording = false>
[[gnu::noinline, gnu::aligned(64)]] RunCounters RunWatchedInstructions(Machine& machine,
                                                                       RunCounters counters) {
    std::uint64_t instructionsLeft = counters.instructionsLeft;
    Cpu<StopRequests::Noted, Watching, Recording> cpu(machine);
    cpu.cyclesBeforeBudget = counters.cyclesBeforeBudget;
    RunClock::Begin(machine, counters.cyclesBeforeBudget);
    std::uint16_t start = cpu.ProgramCounter();
    std::uint16_t last = start;
    // A recording run keeps the history's position beside the registers: stores to emulated memory
    // would otherwise make the compiler read it again after every one.
    if constexpr (Recording) {
        cpu.history = machine.history->next;
        cpu.recordRegisters = machine.history->registers;
    }
    // The loop is written once for both kinds; a lambda takes the attribute in this place alone.
    const auto loop = [&]() __attribute__((always_inline)) {
        while (instructionsLeft != 0) {
            start = cpu.ProgramCounter();
            if (machine.stops.At(start) & StopTable::Code) [[unlikely]] {
                cpu.cyclesBeforeBudget -= HitMark;
                break;
            }
            cpu.cyclesBeforeBudget -= cpu.ExecuteNext();
            // An instruction found watched did not run: no interrupt check follows it.
            if (cpu.LinesNotReleased() && !Hit(cpu.cyclesBeforeBudget)) [[unlikely]] {
                const std::uint64_t entries = machine.interruptEntries;
                cpu.cyclesBeforeBudget -= cpu.ServiceInterrupts();
                if (Recording && machine.interruptEntries != entries) {
                    machine.history->NoteFrameRecord(cpu.history);
                    *cpu.history++ = machine.lastEntryRecord;
                }
            }
            if (static_cast<std::int64_t>(cpu.cyclesBeforeBudget) < 0) [[unlikely]] {
                if (Guarded && !Hit(cpu.cyclesBeforeBudget)) last = start;
                break;
            }
            if constexpr (Guarded) last = start;
            --instructionsLeft;
        }
    };
    bool failed = false;
    if constexpr (Guarded) {
        try {
            loop();
        } catch (...) {
            // The instruction ran as far as the handler let it, and counts with its table cycles.
            failed = true;
            last = start;
            cpu.cyclesBeforeBudget -= CycleTable[machine.memory[start]];
        }
    } else {
        loop();
    }
    cpu.Store();
    if constexpr (Recording) machine.history->next = cpu.history;
    if constexpr (Guarded) WatchReport::Leave(machine, last, failed);
    return RunCounters{instructionsLeft, cpu.cyclesBeforeBudget};
}

// The outcome of a loop that started from `start`; `early` is the reason of an early stop.
RunOutcome Outcome(RunCounters start, RunCounters end, RunStop early) {
    const bool stoppedEarly = end.instructionsLeft != 0;
    return RunOutcome{start.instructionsLeft - end.instructionsLeft + (stoppedEarly ? 1 : 0),
                      start.cyclesBeforeBudget - end.cyclesBeforeBudget,
                      stoppedEarly ? early : RunStop::InstructionBudget};
}

} // namespace

namespace {

template <Watch Watching> std::uint32_t StepOnce(Machine& machine) {
    Cpu<StopRequests::Ignored, Watching> cpu(machine);
    RunClock::Begin(machine, 0);
    std::uint32_t cycles = 0;
    try {
        cycles = static_cast<std::uint32_t>(cpu.Step());
    } catch (...) {
        // A device handler failed in the middle of the instruction: the registers stay as far as
        // the instruction got, so a caller that goes on does not run it again.
        cpu.Store();
        throw;
    }
    cpu.Store();
    return cycles;
}

} // namespace

std::uint32_t Machine::ExecuteInstruction() {
    // A single step notes the watched accesses too (the debugger's traced steps), stopping nothing.
    watchedAccessCount = 0;
    const std::uint32_t cycles =
        stops.WatchesAccesses() ? StepOnce<Watch::Pages>(*this) : StepOnce<Watch::None>(*this);
    cycleCount += cycles;
    return cycles;
}

std::uint32_t Machine::ServiceInterrupts() {
    Cpu<StopRequests::Ignored> cpu(*this);
    const std::uint32_t cycles = cpu.ServiceInterrupts();
    cpu.Store();
    cycleCount += cycles;
    return cycles;
}

RunOutcome Machine::Run(std::uint64_t cycleBudget, std::uint64_t instructionBudget) {
    stopRequested = 0;
    if (instructionBudget == 0) return RunOutcome{};
    // Every instruction takes a cycle or more, so a budget of 0 ends the run where 1 does; a budget
    // beyond 2^61 cycles (73 years at 1 GHz) is never reached either way.
    const RunCounters start{instructionBudget,
                            std::min(cycleBudget == 0 ? 0 : cycleBudget - 1, MaxCountdown)};
    RunCounters end = RunInstructions<StopTest::Budgets>(*this, start);
    RunStop early = RunStop::CycleBudget;
    if (StopRequested()) {
        end.cyclesBeforeBudget += StopMark;
        early = RunStop::Requested;
    }
    stopRequested = 0;
    const RunOutcome outcome = Outcome(start, end, early);
    cycleCount += outcome.cycles;
    return outcome;
}

RunOutcome Machine::RunWatched(std::uint64_t cycleBudget, std::uint64_t instructionBudget, WatchedRun kind) {
    stopRequested = 0;
    watchFailed = false;
    watchedAccessCount = 0;
    if (instructionBudget == 0) return RunOutcome{};
    const RunCounters start{instructionBudget,
                            std::min(cycleBudget == 0 ? 0 : cycleBudget - 1, MaxCountdown)};
    const bool guarded = kind == WatchedRun::Guarded;
    const bool data = stops.WatchesData();
    const bool pages = stops.WatchesAccesses();
    RunCounters end;
    if (guarded)
        end = history ? RunWatchedInstructions<Watch::All, true, true>(*this, start)
                      : RunWatchedInstructions<Watch::All, true>(*this, start);
    else
        end = data && pages ? RunWatchedInstructions<Watch::All, false>(*this, start)
              : data        ? RunWatchedInstructions<Watch::BrkAndData, false>(*this, start)
              : pages       ? RunWatchedInstructions<Watch::BrkAndPages, false>(*this, start)
                            : RunWatchedInstructions<Watch::Brk, false>(*this, start);
    const bool hit = Hit(end.cyclesBeforeBudget);
    if (hit) end.cyclesBeforeBudget += HitMark;
    // A stop request and a watched access in one instruction took one mark between them.
    const bool accessed = watchedAccessCount != 0;
    if (StopRequested() || accessed) end.cyclesBeforeBudget += StopMark;
    RunOutcome outcome;
    if (hit) {
        outcome = RunOutcome{start.instructionsLeft - end.instructionsLeft,
                             start.cyclesBeforeBudget - end.cyclesBeforeBudget, RunStop::Watched};
    } else {
        outcome = Outcome(start, end,
                          watchFailed       ? RunStop::Failed
                          : StopRequested() ? RunStop::Requested
                          : accessed        ? RunStop::Accessed
                                            : RunStop::CycleBudget);
    }
    stopRequested = 0;
    if (guarded) outcome.lastAddress = watchLastAddress;
    cycleCount += outcome.cycles;
    return outcome;
}

void StopTable::Mark(std::uint16_t first, std::uint32_t count, std::uint8_t kinds) {
    const std::uint32_t end = std::min<std::uint32_t>(first + count, 0x10000);
    for (std::uint32_t address = first; address < end; ++address)
        marks[address] |= kinds;
    if (end > first && (kinds & Data) != 0) dataMarked = true;
    if (end > first && (kinds & (Read | Write)) != 0) {
        accessesMarked = true;
        for (std::uint32_t page = first >> 8; page <= (end - 1) >> 8; ++page)
            pages[page] = 1;
    }
}

void StopTable::Clear() {
    marks.fill(0);
    pages.fill(0);
    dataMarked = false;
    accessesMarked = false;
    stopAtBrk = false;
    stopAtUndefined = false;
    stopAtReturn = false;
}

StepHistory::Kind StepHistory::KindOf(std::uint8_t opcode) {
    return KindTable[opcode];
}

RunOutcome Machine::RunUntilTrap(std::uint64_t maxInstructions) {
    if (maxInstructions == 0) return RunOutcome{};
    const RunCounters start{maxInstructions, 0};
    const RunOutcome outcome =
        Outcome(start, RunInstructions<StopTest::Trap>(*this, start), RunStop::Trapped);
    cycleCount += outcome.cycles;
    return outcome;
}

} // namespace corvel
