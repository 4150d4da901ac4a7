// The breakpoint and watch slots.
#include "corvel/debugger/breakpoints.h"

#include <algorithm>

namespace corvel {

// A hit means some slot covers the instruction's own address or either address its operand
// reaches. With null operands only the address itself counts, and an absent pointer or effective
// address is skipped.
bool Breakpoints::Hit(std::uint16_t address, const OperandAddressSet* operands) const {
    const auto covered = [this](std::uint16_t candidate) {
        return std::any_of(entries.begin(), entries.end(),
                           [candidate](const BreakpointSlot& slot) { return slot.Covers(candidate); });
    };
    if (covered(address)) return true;
    if (!operands) return false;
    return (operands->pointer && covered(*operands->pointer)) ||
           (operands->effective && covered(*operands->effective));
}

// StepperTurn asks this once per turn, so a run with nothing enabled never pays for working out
// operand addresses.
bool Breakpoints::AnyEnabled() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const BreakpointSlot& slot) { return slot.enabled && slot.InUse(); });
}

// The lowest free index wins, so a cleared slot is filled again before later ones.
std::optional<std::size_t> Breakpoints::FreeSlot() const {
    for (std::size_t slot = 0; slot < SlotCount; ++slot)
        if (!entries[slot].InUse()) return slot;
    return std::nullopt;
}

bool Breakpoints::AllFree() const {
    return std::none_of(entries.begin(), entries.end(),
                        [](const BreakpointSlot& slot) { return slot.InUse(); });
}

// Slots are optionals, so a watch on address 0 still counts as taken.
std::optional<std::size_t> Watches::FreeSlot() const {
    for (std::size_t slot = 0; slot < SlotCount; ++slot)
        if (!entries[slot]) return slot;
    return std::nullopt;
}

bool Watches::AllFree() const {
    return std::none_of(entries.begin(), entries.end(), [](const auto& slot) { return slot.has_value(); });
}

} // namespace corvel
