// Police: the video BIOS's 8x8 character table, 8 bytes per character,
// codes 0 to 255, bit 7 of each row byte the leftmost pixel.
#pragma once

#include "plateforme.h"

extern plateforme::Lointain PoliceBios;

// INT 10h 1130h, BH = 03h: the table's address from ES:BP.
void ChargePolice();
// Unit start: ChargePolice.
void InitialisePolice();
