// The screen as the viewer found it: the mode, the DAC and what the mode
// shows (the text page and its cursor, or the graphics frame read through
// the bank windows), so that the viewer can put it all back at its end.
#pragma once

#include <cstdint>

#include "GrandsTampons.h"
#include "InfoVbe.h"

namespace visionneuse {

struct EcranTrouve {
    bool connu = false;  // false: the BIOS did not say which mode is on
    uint16_t mode = 0;
    BlocMode bloc{};
    Octets contenu;
    uint8_t dac[256 * 3] = {};
    uint8_t curseur[2] = {};  // column, row in text mode
};

EcranTrouve SauveEcran();
void RestaureEcran(const EcranTrouve& ecran);

// The 256 DAC entries, 6-bit red, green, blue each.
void LitDac(uint8_t (&dac)[256 * 3]);
void EcritDac(const uint8_t (&dac)[256 * 3]);

}  // namespace visionneuse
