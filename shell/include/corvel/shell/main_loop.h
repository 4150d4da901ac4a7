// The main loop both front ends run: every pending host event first, then one turn of the
// simulator (a run slice while Running, a stepper turn while Stepping), and a wait for the next
// event when the turn says nothing is due yet, so a machine ahead of real time sleeps instead of
// spinning.
#pragma once

#include "corvel/shell/front_end.h"
#include "corvel/shell/simulator.h"

namespace corvel {

// Runs until the simulator leaves the loop (Quit, the window's close, a restart, the run's end).
void MainLoop(Simulator& simulator, EventPump& events);

} // namespace corvel
