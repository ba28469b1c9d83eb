// The process's standard text stream, DOS handle 1: Write and WriteLn of
// the run time. Lines end with CR LF. A failed write ends the process with
// the I/O error code as exit code.
#pragma once

#include <cstdint>

#include "Chaine.h"

void EcritSortie(const Chaine& texte);
void EcritSortieLn(const Chaine& texte = Chaine{});

// A number in decimal, without leading spaces or zeros.
Chaine EnDecimal(uint32_t nombre);
