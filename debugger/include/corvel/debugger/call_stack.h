// The call stack as the debugger follows it: a frame for every JSR, BRK and interrupt entry the
// debugger's stepping runs execute, gone again once the stack pointer rises to where it stood
// before the entry. Frames are ended by the stack's depth, not by counting returns, so that code
// which pulls a return address by hand, or jumps through RTS with an address it pushed, leaves the
// frames right: a return address pulled ends its frame, one pushed and returned through does not
// start one. Read from the history's records (core's StepHistory) after each batch of steps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corvel {

struct CallFrame {
    enum class Kind : std::uint8_t { Call, Break, Irq, Nmi };
    Kind kind = Kind::Call;
    // The address of the JSR or BRK; for an interrupt, the address of the instruction it came
    // before (where its RTI returns).
    std::uint16_t caller = 0;
    // Where it went: the subroutine, or the handler from the vector.
    std::uint16_t target = 0;
    // S before the entry pushed anything (0x0100-0x01FF). The frame lasts while S stays below it.
    std::uint16_t stackPointer = 0;

    // Where its return comes back to: after the JSR (caller + 3) or BRK (caller + 2), or the
    // interrupted address.
    std::uint16_t ReturnAddress() const;
};

class CallStack {
public:
    // Follows the records of the steps just run, oldest first, whose frame records (those of any
    // kind but Instruction) are at `frameRecords`; `pc` and `s` are the registers after the last.
    void Follow(std::span<const std::uint64_t> records, std::span<const std::uint16_t> frameRecords,
                std::uint16_t pc, std::uint16_t s);
    // The frames are no longer known (the machine ran unrecorded, a new pass began).
    void Clear() { frames.clear(); }

    // Outermost first.
    const std::vector<CallFrame>& Frames() const { return frames; }
    // How many frames were entered since the engine was made: a step that raises it entered that
    // many, the newest on top.
    std::uint64_t Entered() const { return entered; }

private:
    // Ends the frames whose return address S has left behind.
    void Rise(std::uint16_t s);
    // One record of a JSR, RTS, RTI, BRK, entry or gap; `next` is the address that followed it.
    void Apply(std::uint64_t record, std::uint16_t next);

    std::vector<CallFrame> frames;
    std::uint64_t entered = 0;
};

} // namespace corvel
