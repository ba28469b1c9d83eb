/*
 * Converts by counting one way and by shifting the other.
 */
#include "Conversion.h"

#include <cstring>

Chaine EnChaine(const uint8_t* source, uint8_t limite) {
    uint8_t n = 0;
    while (source[n] != 0 && n < limite) ++n;
    return Chaine::DeOctets(source, n);
}

void EnAsciiz(Chaine& texte) {
    const uint8_t n = texte.Longueur();
    // memmove, since the two ranges overlap: 2,'A','B' becomes 'A','B',0.
    std::memmove(texte.octets, texte.octets + 1, n);
    texte.octets[n] = 0;
}
