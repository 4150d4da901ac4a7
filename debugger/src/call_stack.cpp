// Following the call stack through the history's records.
#include "corvel/debugger/call_stack.h"

#include "corvel/core/machine.h"

namespace corvel {

namespace {

std::uint16_t Address(std::uint64_t record) {
    return static_cast<std::uint16_t>(record);
}
// S as it stood before the record's instruction or entry.
std::uint16_t StackBefore(std::uint64_t record) {
    return static_cast<std::uint16_t>(0x0100 | ((record >> 48) & 0xFF));
}
// S after a return that pulls `bytes`, wrapping in page 1 as the CPU does.
std::uint16_t StackAfterPull(std::uint64_t record, unsigned bytes) {
    return static_cast<std::uint16_t>(0x0100 | (((record >> 48) + bytes) & 0xFF));
}

} // namespace

std::uint16_t CallFrame::ReturnAddress() const {
    switch (kind) {
    case Kind::Call: return static_cast<std::uint16_t>(caller + 3);
    case Kind::Break: return static_cast<std::uint16_t>(caller + 2);
    case Kind::Irq:
    case Kind::Nmi: break;
    }
    return caller;
}

void CallStack::Rise(std::uint16_t s) {
    while (!frames.empty() && s >= frames.back().stackPointer)
        frames.pop_back();
}

void CallStack::Follow(std::span<const std::uint64_t> records, std::span<const std::uint16_t> frameRecords,
                       std::uint16_t pc, std::uint16_t s) {
    for (const std::uint16_t at : frameRecords) {
        const std::size_t after = std::size_t{at} + 1;
        Apply(records[at], after < records.size() ? Address(records[after]) : pc);
    }
    Rise(s);
}

void CallStack::Apply(std::uint64_t record, std::uint16_t next) {
    // Frames that S has left by other instructions (PLA, TXS) end before this one.
    Rise(StackBefore(record));
    // An entry goes where the next record starts, or to PC after the last.
    const auto enter = [&](CallFrame::Kind frameKind) {
        frames.push_back(CallFrame{frameKind, Address(record), next, StackBefore(record)});
        ++entered;
    };
    switch (StepHistory::KindOfRecord(record)) {
    case StepHistory::Call: enter(CallFrame::Kind::Call); break;
    case StepHistory::Break: enter(CallFrame::Kind::Break); break;
    case StepHistory::Irq: enter(CallFrame::Kind::Irq); break;
    case StepHistory::Nmi: enter(CallFrame::Kind::Nmi); break;
    case StepHistory::Return: Rise(StackAfterPull(record, 2)); break;
    case StepHistory::ReturnFromInterrupt: Rise(StackAfterPull(record, 3)); break;
    case StepHistory::Gap: frames.clear(); break;
    case StepHistory::Instruction: break;
    }
}

} // namespace corvel
