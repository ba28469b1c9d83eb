#include "dac.h"

namespace pc {

// Reads of the data take the read index, writes the write index; each
// index moves on after its third component.
uint8_t Dac::Lit(RegistreDac registre) {
    switch (registre) {
        case RegistreDac::Masque: return etat_.masque;
        case RegistreDac::IndexLecture: return etat_.enLecture ? 0x03 : 0x00;
        case RegistreDac::IndexEcriture: return etat_.indexEcriture;
        case RegistreDac::Donnees: break;
    }
    const uint8_t v = etat_.couleurs[etat_.indexLecture][etat_.composante];
    if (++etat_.composante == 3) {
        etat_.composante = 0;
        ++etat_.indexLecture;
    }
    return v;
}

// Setting one index also sets the other next to it, as the hardware does.
void Dac::Ecrit(RegistreDac registre, uint8_t valeur) {
    switch (registre) {
        case RegistreDac::Masque: etat_.masque = valeur; break;
        case RegistreDac::IndexLecture:
            etat_.indexLecture = valeur;
            etat_.indexEcriture = static_cast<uint8_t>(valeur + 1);
            etat_.composante = 0;
            etat_.enLecture = true;
            break;
        case RegistreDac::IndexEcriture:
            etat_.indexEcriture = valeur;
            etat_.indexLecture = static_cast<uint8_t>(valeur - 1);
            etat_.composante = 0;
            etat_.enLecture = false;
            break;
        case RegistreDac::Donnees:
            etat_.couleurs[etat_.indexEcriture][etat_.composante] = valeur & 0x3F;
            if (++etat_.composante == 3) {
                etat_.composante = 0;
                ++etat_.indexEcriture;
            }
            break;
    }
}

// A mode set: pixel mask FFh, write index 0.
void Dac::Reinitialise() {
    etat_.masque = 0xFF;
    etat_.indexEcriture = 0;
    etat_.composante = 0;
    etat_.enLecture = false;
}

void Dac::ChargePaletteVga() {
    Reinitialise();
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) etat_.couleurs[i][c] = PaletteVga[i][c];
    }
}

// Entry n: each component 2Ah for its bit in 0-2 plus 15h for its bit in 3-5.
void Dac::ChargePaletteTexte() {
    Reinitialise();
    for (int n = 0; n < 64; ++n) {
        auto bit = [n](int b) { return (n >> b) & 1; };
        etat_.couleurs[n][0] = static_cast<uint8_t>(0x2A * bit(2) + 0x15 * bit(5));
        etat_.couleurs[n][1] = static_cast<uint8_t>(0x2A * bit(1) + 0x15 * bit(4));
        etat_.couleurs[n][2] = static_cast<uint8_t>(0x2A * bit(0) + 0x15 * bit(3));
    }
}

}  // namespace pc
