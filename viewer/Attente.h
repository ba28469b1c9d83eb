// The keyboard and the clock as the viewer waits on them, through the BIOS:
// INT 16h AH=00h to read a key, AH=01h to look, INT 15h AH=86h to wait.
#pragma once

#include <cstdint>

namespace visionneuse {

// The next key (AH scan code, AL character), waited for.
uint16_t LitTouche();
// Whether a key waits; `touche` gets it, left in the buffer.
bool ToucheEnAttente(uint16_t& touche);
void Patiente(uint32_t ms);

}  // namespace visionneuse
