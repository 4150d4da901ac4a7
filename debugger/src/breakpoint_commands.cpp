// The breakpoint and watch commands over the engine's five slots of each: breakpoints set (B),
// cleared, disabled and enabled (BC, BD, BE), and watches set and cleared (W, WC), with their
// messages.
#include "commands.h"

#include <algorithm>

namespace corvel {

namespace {

constexpr std::string_view MessageBreakpointSlotsFull = "All breakpoint slots are currently in use.";
constexpr std::string_view MessageNoBreakpoints = "There are no breakpoints defined.";
constexpr std::string_view MessageWatchSlotsFull = "All watch slots are currently in use.";
constexpr std::string_view MessageWatchIo = "You may not watch an I/O location.";
constexpr std::string_view MessageNoWatches = "There are no watches defined.";

} // namespace

DebuggerResult SetBreakpoints(CommandContext& debugger, const CommandCall& call) {
    Breakpoints& breakpoints = debugger.engine.BreakpointSlots();
    // Without arguments the breakpoint goes to the current PC. That address is put into a line of
    // its own with one argument, so the loop below serves both cases.
    SplitLine atPc;
    const SplitLine* given = &call.line;
    if (call.line.count == 0) {
        atPc.arguments[0].value = debugger.machine.state.PC;
        atPc.count = 1;
        given = &atPc;
    }
    bool filled = false;
    for (int index = 0; index < given->count; ++index) {
        const Argument& argument = (*given)[static_cast<std::size_t>(index)];
        const auto address = debugger.ResolveAddress(argument);
        // An argument that gives no address is passed over, and the others on the line are still
        // set.
        if (!address) continue;
        const auto slot = breakpoints.FreeSlot();
        if (!slot) {
            // The message appears only when the line has set nothing. Once one breakpoint is in
            // place, arguments that find no slot are dropped and the screen is redrawn as usual.
            if (!filled) return debugger.Message(MessageBreakpointSlotsFull);
            continue;
        }
        BreakpointSlot& chosen = breakpoints.entries[*slot];
        chosen.start = *address;
        // The range never passes 0xFFFF.
        const unsigned room = 0x10000u - *address;
        chosen.length =
            static_cast<std::uint16_t>(argument.length == 0 ? 1u : std::min<unsigned>(argument.length, room));
        chosen.enabled = true;
        breakpoints.defined = true;
        filled = true;
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult ChangeBreakpoints(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    Breakpoints& breakpoints = debugger.engine.BreakpointSlots();
    if (line.count == 0) return Redraw(DebuggerRedraw::Screen);
    // Tested after the empty argument list, so a bare BC, BD or BE redraws the screen even when
    // nothing is defined.
    if (!breakpoints.defined) return debugger.Message(MessageNoBreakpoints);
    // BC clears a slot, BD disables it, BE enables it.
    const bool clear = call.row.name == "BC";
    const bool enable = call.row.name == "BE";
    // Clearing sets only the length to 0 and leaves `enabled` as it was; SetBreakpoints turns it
    // on again when it reuses the slot. BE on a cleared slot does not bring its breakpoint back,
    // as the length stays 0.
    const auto change = [&](BreakpointSlot& slot) {
        if (clear)
            slot.length = 0;
        else
            slot.enabled = enable;
    };
    for (int index = line.count - 1; index >= 0; --index) {
        const Argument& argument = line[static_cast<std::size_t>(index)];
        if (argument.text == "*") {
            for (BreakpointSlot& slot : breakpoints.entries)
                change(slot);
        } else if (argument.value >= 1 && argument.value <= Breakpoints::SlotCount) {
            // Slots are numbered from 1 for the user, so 1 changes entry 0. Zero and numbers above
            // SlotCount are ignored without a message.
            change(breakpoints.entries[argument.value - 1u]);
        }
    }
    // BD leaves the slots taken, so only BC can end with none defined. Resetting the flag makes
    // the next command with arguments answer that there are no breakpoints.
    if (clear && breakpoints.AllFree()) {
        breakpoints.defined = false;
        return Redraw(DebuggerRedraw::ScreenAndPanels);
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult SetWatches(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    Watches& watches = debugger.engine.WatchSlots();
    bool filled = false;
    for (int index = 0; index < line.count; ++index) {
        const auto address = debugger.ResolveAddress(line[static_cast<std::size_t>(index)]);
        if (!address) continue;
        const auto slot = watches.FreeSlot();
        // The order of these checks decides the message: with all slots taken and nothing set yet,
        // even an I/O address is answered with the full message.
        if (!slot && !filled) return debugger.Message(MessageWatchSlotsFull);
        // This ends the command at once, but watches already set from earlier arguments stay. It
        // also applies to arguments that come after the slots have run out.
        if (InDevicePage(*address)) return debugger.Message(MessageWatchIo);
        if (slot) {
            watches.entries[*slot] = *address;
            watches.defined = true;
            filled = true;
        }
    }
    return Redraw(DebuggerRedraw::Screen);
}

DebuggerResult ClearWatches(CommandContext& debugger, const CommandCall& call) {
    const SplitLine& line = call.line;
    Watches& watches = debugger.engine.WatchSlots();
    if (line.count == 0) return Redraw(DebuggerRedraw::Screen);
    if (!watches.defined) return debugger.Message(MessageNoWatches);
    for (int index = line.count - 1; index >= 0; --index) {
        const Argument& argument = line[static_cast<std::size_t>(index)];
        if (argument.text == "*")
            watches.entries = {};
        else if (argument.value >= 1 && argument.value <= Watches::SlotCount)
            watches.entries[argument.value - 1u].reset();
    }
    // Checked whatever the arguments were, since this command can only empty slots. The panels are
    // redrawn too once the last watch is gone.
    if (watches.AllFree()) {
        watches.defined = false;
        return Redraw(DebuggerRedraw::ScreenAndPanels);
    }
    return Redraw(DebuggerRedraw::Screen);
}

} // namespace corvel
