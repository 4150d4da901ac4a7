// The main loop: events always go before execution.
#include "corvel/shell/main_loop.h"

namespace corvel {

void MainLoop(Simulator& simulator, EventPump& events) {
    LoopWait wait = LoopWait::Now();
    while (!simulator.LoopLeft()) {
        events.HandleEvents(wait);
        if (simulator.LoopLeft()) break;
        wait = simulator.Turn();
    }
}

} // namespace corvel
