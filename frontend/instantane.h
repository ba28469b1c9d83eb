// Snapshot files N.png, N.json and, in graphics modes, N.frame.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace frontal {

// Writes snapshot number `numero` into `dossier`; call with the machine
// locked. False when a file cannot be written.
bool EcritInstantane(const pc::Machine& machine, const std::string& dossier, int numero);

}  // namespace frontal
