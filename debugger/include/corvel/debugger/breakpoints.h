// The debugger's five breakpoint ranges and five watched addresses. A range stops a stepping run
// before an instruction that starts in it and before one whose operand addresses fall in it, so
// each serves as a code and a data breakpoint. Both sets are emptied at every start-up pass and
// survive leaving and re-entering the debugger.
#pragma once

#include "corvel/debugger/listing.h"

#include <array>
#include <cstdint>
#include <optional>

namespace corvel {

struct BreakpointSlot {
    std::uint16_t start = 0;
    std::uint16_t length = 0; // 0: the slot is free
    bool enabled = false;

    bool InUse() const { return length != 0; }
    bool Covers(std::uint16_t address) const {
        return enabled && InUse() && address >= start && address - start < length;
    }
};

class Breakpoints {
public:
    static constexpr std::size_t SlotCount = 5;

    std::array<BreakpointSlot, SlotCount> entries{};
    // Set when B fills a slot, cleared when BC leaves all five free: the panel is drawn and the
    // listing coloured while it is set.
    bool defined = false;

    // Empties every slot (a new start-up pass).
    void Clear() { *this = Breakpoints{}; }
    // True when `address`, or with `operands` also the operand addresses of the instruction at PC,
    // lies in an enabled slot in use.
    bool Hit(std::uint16_t address, const OperandAddressSet* operands) const;
    // True when some enabled slot is in use (nothing can be hit otherwise).
    bool AnyEnabled() const;
    // The lowest free slot, if any.
    std::optional<std::size_t> FreeSlot() const;
    bool AllFree() const;
};

class Watches {
public:
    static constexpr std::size_t SlotCount = 5;

    // The watched addresses; none marks a free slot.
    std::array<std::optional<std::uint16_t>, SlotCount> entries{};
    // Set when W fills a slot, cleared when WC leaves all five free.
    bool defined = false;

    void Clear() { *this = Watches{}; }
    std::optional<std::size_t> FreeSlot() const;
    bool AllFree() const;
};

} // namespace corvel
