// French texts of DOS and I/O error codes, and whether a file can be
// opened.
#pragma once

#include <cstdint>

#include "Chaine.h"

// The sentence for an error code, without a final full stop.
Chaine TexteErreurDos(uint8_t Code);

// True when the file (its first 79 characters) opens for reading. A failed
// close of that file ends the process with its error code.
bool FichierExiste(Chaine Nom);
