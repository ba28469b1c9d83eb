/*
 * Builds the digits at full width with their suffix, then drops leading zeros, then puts one back
 * before a letter.
 */
#include "Hexa.h"

namespace {

constexpr char Chiffres[] = "0123456789ABCDEF";

uint8_t Chiffre(unsigned quartet) { return static_cast<uint8_t>(Chiffres[quartet & 0xF]); }

bool EstLettre(uint8_t c) { return c >= 'A' && c <= 'F'; }

// A leading letter gets a "0" in front of it.
Chaine CommenceParChiffre(const Chaine& s) { return EstLettre(s.Car(1)) ? Chaine("0") + s : s; }

}  // namespace

// 0Ah is built as "0Ah", cut to "Ah" and given its zero again; 00h becomes "0h".
Chaine HexOctet(uint8_t Octet) {
    Chaine s;
    s += Chiffre(Octet >> 4);
    s += Chiffre(Octet);
    s += 'h';
    if (s.Car(1) == '0') s = s.Fin(2);
    return CommenceParChiffre(s);
}

Chaine HexMot(uint16_t Mot) {
    Chaine s;
    for (int decalage = 12; decalage >= 0; decalage -= 4) s += Chiffre(Mot >> decalage);
    // Stopping at two characters keeps the last digit: 0000h gives "0h".
    s += 'h';
    while (s.Car(1) == '0' && s.Longueur() != 2) s = s.Fin(2);
    return CommenceParChiffre(s);
}
