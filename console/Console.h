// The text console: coloured text straight into the 80x25 text frame at
// B800h, with its own wrapping and scrolling. The cursor lives only in the
// BIOS data area (0040:0050h column, 0040:0051h row) and in the CRT
// controller, so BIOS and DOS output continues where the console stops.
#pragma once

#include <cstdint>

#include "Chaine.h"

// The attribute of Ecrit and EcritLn.
extern uint8_t Attribut;

void InitialiseConsole();

// Text mode 3 (clear screen, cursor home), then Attribut := 7.
void EffaceConsole();
void Ecrit(Chaine Texte);
void EcritLn(Chaine Texte);
void EcritC(Chaine Texte, uint8_t Couleur);
void EcritLnC(Chaine Texte, uint8_t Couleur);
