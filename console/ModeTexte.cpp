/*
 * Sets the video mode through BIOS interrupt 10h, function 00h.
 */
#include "ModeTexte.h"

#include "plateforme.h"

void ModeTexte() {
    plateforme::Registres r;
    r.ax(0x0003);
    plateforme::Interruption(0x10, r);
}
