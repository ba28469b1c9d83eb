// The window front-end (SDL2): the system on its own thread, the window's
// events and drawing on the main thread.
#pragma once

#include "lancement.h"

namespace frontal {

// Runs the system in a window until it ends or the window is closed;
// returns the exit status (1 when no window can be opened).
int LanceFenetre(pc::Machine& machine, const Options& options, Systeme systeme);

}  // namespace frontal
