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

void CallStack::Follow(std::span<const std::uint64_t> records, std::uint16_t pc, std::uint16_t s) {
    // Most records change no frame: a block of them is passed over at a look that the compiler
    // makes a few vector instructions.
    constexpr std::size_t Block = 32;
    for (std::size_t at = 0; at < records.size(); ++at) {
        if (at % Block == 0 && records.size() - at >= Block) {
            std::uint64_t kinds = 0;
            for (std::size_t k = 0; k < Block; ++k)
                kinds |= records[at + k];
            if ((kinds >> 56) == 0) {
                at += Block - 1;
                continue;
            }
        }
        const std::uint64_t record = records[at];
        const auto kind = static_cast<StepHistory::Kind>(record >> 56);
        if (kind == StepHistory::Instruction) continue;
        // Frames that S has left by other instructions (PLA, TXS) end before this one.
        Rise(StackBefore(record));
        // Where the entry went: the next record's address, or PC after the last.
        const std::uint16_t next = at + 1 < records.size() ? Address(records[at + 1]) : pc;
        const auto enter = [&](CallFrame::Kind frameKind) {
            frames.push_back(CallFrame{frameKind, Address(record), next, StackBefore(record)});
            ++entered;
        };
        switch (kind) {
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
    Rise(s);
}

} // namespace corvel
