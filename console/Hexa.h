// Numbers as short hexadecimal texts for the diagnostics: upper-case
// digits, no leading zeros, an "h" suffix, and a leading "0" when the text
// would otherwise begin with a letter (0A0h, 13h, 0h).
#pragma once

#include <cstdint>

#include "Chaine.h"

Chaine HexOctet(uint8_t Octet);
Chaine HexMot(uint16_t Mot);
