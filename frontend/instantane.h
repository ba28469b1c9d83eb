// Snapshot files N.png, N.json and, in graphics modes, N.frame.
#pragma once

#include <string>

namespace pc {
class Machine;
}

namespace frontal {

// Writes snapshot number `numero` into `dossier`; call with the machine
// locked. False, with errno, when a file cannot be written whole; no file
// cut short is left under a snapshot's name.
bool EcritInstantane(const pc::Machine& machine, const std::string& dossier, int numero);

}  // namespace frontal
