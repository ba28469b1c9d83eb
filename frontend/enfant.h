// A program started by another on the same virtual PC (the viewer run by
// the browser) joins its parent's machine: the same screen, keys and
// snapshots, while the parent waits.
#pragma once

#include "lancement.h"

namespace frontal {

// Runs the program on the parent's machine, whose state is behind the
// descriptor; returns its exit code.
int Rejoint(int descripteurEtat, Systeme systeme);

}  // namespace frontal
