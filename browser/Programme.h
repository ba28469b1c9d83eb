// The program entry: the start-up of every unit in its fixed order, then
// Demarrage, BoucleTouches and MontreAuteur.
#pragma once

#include <cstdint>

// The last key read by the key loop, upper-cased.
extern uint8_t Touche;

void Programme();
// The start-up of the units that have work at start, in their order.
void DemarreUnites();
void Demarrage();
void BoucleTouches();
[[noreturn]] void MontreAuteur();
