/*
 * Accepts mounts and a directory and leaves the machine's state unchanged.
 */
#include "disques.h"

#include "machine.h"

namespace pc {

void Disques::Monte(const std::vector<std::pair<std::string, std::string>>&, const std::string&) {}

}  // namespace pc
