// The history of executed instructions: the last 65,536 records (core's StepHistory) of the
// debugger's stepping runs, an instruction or an interrupt entry each, with the registers as they
// were before it (a go run keeps them only at the frames' instructions and entries, for its
// speed), and a mark where the machine ran outside the debugger in between. Free runs record
// nothing; the H command lists the newest records.
#pragma once

#include "corvel/core/machine.h"
#include "corvel/debugger/symbols.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace corvel {

class InstructionHistory {
public:
    static constexpr std::size_t Capacity = 0x10000;

    InstructionHistory();

    // Where the records of a run go, straight into the ring: room for Capacity of them.
    std::uint64_t* WriteWindow() { return ring->data() + next; }
    // The records from WriteWindow() up to `end` were written: they join the history.
    void Commit(const std::uint64_t* end);
    void Append(std::uint64_t record) {
        *WriteWindow() = record;
        Commit(WriteWindow() + 1);
    }
    // Records kept, at most Capacity.
    std::size_t Count() const { return count; }
    // The record `back` places before the newest (0: the newest); back < Count().
    std::uint64_t Back(std::size_t back) const { return (*ring)[(next - 1 - back) & (Capacity - 1)]; }
    // The newest record, 0 when there is none.
    std::uint64_t Newest() const { return count == 0 ? 0 : Back(0); }

    // The newest `wanted` records as lines, oldest first: the address, the bytes and the
    // instruction as the listing shows them (from memory as it is now), then the registers as they
    // were before it when the record has them; an interrupt entry as the address it interrupted and "IRQ" or
    // "NMI"; a gap as a line of its own.
    std::vector<std::string> Lines(const Machine& machine, const SymbolTable& symbols,
                                   std::size_t wanted) const;

private:
    // The ring, and as much again past it for a run written from anywhere in it; what a run
    // wrote past the ring's end moves to its start.
    std::unique_ptr<std::array<std::uint64_t, 2 * Capacity>> ring;
    std::size_t next = 0;
    std::size_t count = 0;
};

} // namespace corvel
