// Conversion between Chaine and the zero-terminated strings of DOS.
#pragma once

#include <cstdint>

#include "Chaine.h"

// The text up to the first zero byte, cut to limite characters; reads at
// most limite + 1 bytes.
Chaine EnChaine(const uint8_t* source, uint8_t limite);

// Turns texte in place into a zero-terminated string: the characters move
// over the length byte and a zero follows them.
void EnAsciiz(Chaine& texte);
