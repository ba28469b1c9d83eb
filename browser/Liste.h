// The list view: the catalogue as columns of 8-pixel-high cells on the
// graphics screen, and the highlight of the entry `Choix`.
#pragma once

#include <cstdint>

#include "Chaine.h"

// Steps of DeplaceChoix that stand for the first and the last entry.
inline constexpr int16_t VersDebut = -4095;
inline constexpr int16_t VersFin = 4095;

extern uint8_t CouleurTexte;
extern uint8_t CouleurFond;
extern uint8_t RougeMax;
extern uint8_t VertMax;
extern uint8_t BleuMax;

void DemarreGraphique();
void DessineTexte(int16_t x, int16_t y, const Chaine& texte);
void DessineNoms();
void PlaceCase(uint16_t index, bool enSurbrillance);
void DessineCase(uint16_t x, uint16_t y, uint16_t largeur, uint16_t hauteur, bool enSurbrillance);
void DeplaceChoix(int16_t pas);

// Cells in a column of the current mode: YResolution / 8.
uint16_t LignesParColonne();
