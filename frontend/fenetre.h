// The window front-end (SDL2): the system on its own thread, the window's
// events and drawing on the main thread.
#pragma once

#include "lancement.h"

namespace frontal {

int LanceFenetre(pc::Machine& machine, const Options& options, Systeme systeme);

}  // namespace frontal
