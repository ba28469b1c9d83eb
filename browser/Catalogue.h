// The image catalogue: the sub-directories and the image files of the
// current directory, in the order the scan finds them, and the width of a
// column of the list view.
#pragma once

#include <cstdint>

#include "Chaine.h"
#include "NomsLongs.h"

inline constexpr uint16_t MaxNoms = 100;
// A directory's entry is this character followed by its name.
inline constexpr uint8_t MarqueRep = 24;
// The widest column, in characters: a catalogue whose every name is too
// long for a column is shown at this width, names cut with "...".
inline constexpr uint16_t LargeurLaPlusGrande = 39;
// The image files listed, by extension, in this order; the viewer decodes
// each of them.
inline constexpr const char* Extensions[8] = {"bmp", "cur", "gif", "ico", "lbm", "pcx", "raw", "tga"};

extern Chaine Noms[MaxNoms];
extern uint16_t NbNoms;
extern uint16_t Choix;
extern uint16_t LargeurColonne;
extern FicheRecherche Recherche;

// Replaces the catalogue with the entries of the current directory.
void ChercheNoms();
