// Stepping over and out of subroutines, and the cycle counts. The runs are the engine's own
// (RunTurn in debug_engine.cpp); their stop tests are in StopHere: a step over ends back at the
// return address of the frame its instruction entered, at that frame's depth, so that a recursive
// call returning there deeper runs on; a step out ends after an RTS or RTI that takes S up to
// where its frame began.
#include "corvel/debugger/debug_engine.h"

namespace corvel {

void DebugEngine::StartOver(std::uint16_t count) {
    DropRun();
    stepsRemaining = count;
    StartRun();
    runKind = RunKind::Over;
}

void DebugEngine::StartOut() {
    DropRun();
    stepsRemaining = -1;
    StartRun();
    runKind = RunKind::Out;
    // Without a frame the stack as it stands is one: the first return that takes S above it ends
    // the run (none can at an empty stack, and the run goes on as G does).
    const std::vector<CallFrame>& frames = callStack.Frames();
    outDepth = frames.empty() ? static_cast<std::uint16_t>(machine.state.S + 1) : frames.back().stackPointer;
}

DebugEngine::CycleCounts DebugEngine::Cycles() const {
    const std::uint64_t now = machine.cycleCount;
    return CycleCounts{now, now - runStart, now - stopwatchStart};
}

void DebugEngine::RestartStopwatch() {
    stopwatchStart = machine.cycleCount;
}

} // namespace corvel
