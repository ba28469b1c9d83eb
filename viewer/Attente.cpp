/*
 * Each function is one blocking or polling BIOS call made through a fresh register set, so nothing
 * is kept between calls.
 */
#include "Attente.h"

#include "plateforme.h"

namespace visionneuse {

uint16_t LitTouche() {
    plateforme::Registres r;
    r.ah(0x00);
    plateforme::Interruption(0x16, r);
    return r.ax();
}

bool ToucheEnAttente(uint16_t& touche) {
    plateforme::Registres r;
    r.ah(0x01);
    plateforme::Interruption(0x16, r);
    touche = r.ax();
    // The BIOS sets the zero flag when the buffer is empty; touche then holds no key.
    return !r.zero();
}

void Patiente(uint32_t ms) {
    const uint32_t microsecondes = ms * 1000;
    plateforme::Registres r;
    r.ah(0x86);
    // CX:DX holds the microseconds, high word in CX: 100 ms is 100000, so CX = 1 and DX = 86A0h.
    r.cx(static_cast<uint16_t>(microsecondes >> 16));
    r.dx(static_cast<uint16_t>(microsecondes));
    plateforme::Interruption(0x15, r);
}

}  // namespace visionneuse
