/*
 * Stores the BIOS font's far address, which must be loaded before drawing text.
 */
#include "Police.h"

plateforme::Lointain PoliceBios;

void ChargePolice() {
    plateforme::Registres r;
    r.ax(0x1130);
    r.bh(0x03);
    plateforme::Interruption(0x10, r);
    PoliceBios = {r.es(), r.bp()};
}

void InitialisePolice() { ChargePolice(); }
