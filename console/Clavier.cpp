/*
 * Reads one key through BIOS interrupt 16h, function 0, which blocks.
 */
#include "Clavier.h"

#include "plateforme.h"

uint8_t LitTouche() {
    plateforme::Registres r;
    r.ah(0x00);
    plateforme::Interruption(0x16, r);
    if (r.al() != 0) return r.al();
    return static_cast<uint8_t>(r.ah() | 0x80);
}
