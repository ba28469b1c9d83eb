// The program entry: the start-up of every unit in its fixed order, then
// Demarrage, BoucleTouches and MontreAuteur.
#pragma once

#include <cstdint>

// The last key read by the key loop, upper-cased.
extern uint8_t Touche;

void Programme();
void Demarrage();
void BoucleTouches();
[[noreturn]] void MontreAuteur();
