/*
 * Draws strings in the BIOS 8x8 font, one pixel call at a time. TraceTexte works out the start,
 * loads each character into Glyphe and hands every cell pixel to a callback, which picks the
 * foreground or background colour for the depth. PoliceBios and InfoMode must be filled
 * beforehand.
 */
#include "Police.h"
#include "Vesa2.h"

namespace {

constexpr uint16_t CoteCaractere = 8;

// Holds the character being drawn; CopieGlyphe overwrites it for the next one.
uint8_t Glyphe[8];

// Centred start of a length on an extent; 0 when it does not fit.
uint16_t Centre(uint16_t longueur, uint16_t etendue) {
    // An 80-pixel text on 320 starts at (320 - 80) / 2 = 120. The test keeps the unsigned result
    // from going below 0.
    return longueur > etendue ? 0 : static_cast<uint16_t>((etendue - longueur) / 2);
}

void CopieGlyphe(uint8_t caractere) {
    for (uint16_t rang = 0; rang < 8; ++rang) {
        // Eight bytes a character: code 65 begins 520 bytes into the table.
        const plateforme::Lointain a{PoliceBios.segment,
                                     static_cast<uint16_t>(PoliceBios.offset + 8 * caractere + rang)};
        Glyphe[rang] = plateforme::LitOctet(a);
    }
}

// Every pixel of each 8x8 cell, row by row, left to right: Pose(x, y,
// true) for the foreground, false for the background.
template <typename Pose>
void TraceTexte(int16_t x, int16_t y, const Chaine& texte, Pose pose) {
    // The width is 8 pixels a character, and any negative x asks for centring, not for a start
    // left of the screen.
    uint16_t gauche = x < 0 ? Centre(static_cast<uint16_t>(CoteCaractere * texte.Longueur()), InfoMode.XResolution)
                            : static_cast<uint16_t>(x);
    const uint16_t haut = y < 0 ? Centre(CoteCaractere, InfoMode.YResolution) : static_cast<uint16_t>(y);
    // Characters are numbered from 1, so the last index is the length itself; an empty text draws
    // nothing.
    for (int i = 1; i <= texte.Longueur(); ++i) {
        CopieGlyphe(texte.Car(i));
        for (uint16_t r = 0; r < 8; ++r) {
            for (uint16_t c = 0; c < 8; ++c) {
                // Column 0 takes bit 7: a row byte of 81h lights columns 0 and 7 only.
                pose(static_cast<uint16_t>(gauche + c), static_cast<uint16_t>(haut + r), (Glyphe[r] >> (7 - c)) & 1);
            }
        }
        // Moves one cell right and never to a new line; nothing is cut at the right edge.
        gauche = static_cast<uint16_t>(gauche + CoteCaractere);
    }
}

}  // namespace

void EcritTexte8(int16_t x, int16_t y, const Chaine& Texte, uint8_t Avant, uint8_t Fond) {
    // The lambda captures by reference, which holds because TraceTexte calls it only before
    // returning.
    TraceTexte(x, y, Texte, [&](uint16_t px, uint16_t py, bool avant) { PosePixel8(px, py, avant ? Avant : Fond); });
}

void EcritTexte15(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf) {
    TraceTexte(x, y, Texte, [&](uint16_t px, uint16_t py, bool avant) {
        if (avant) PosePixel15(px, py, ra, ga, ba);
        else PosePixel15(px, py, rf, gf, bf);
    });
}

void EcritTexte16(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf) {
    TraceTexte(x, y, Texte, [&](uint16_t px, uint16_t py, bool avant) {
        if (avant) PosePixel16(px, py, ra, ga, ba);
        else PosePixel16(px, py, rf, gf, bf);
    });
}

void EcritTexte24(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf) {
    TraceTexte(x, y, Texte, [&](uint16_t px, uint16_t py, bool avant) {
        if (avant) PosePixel24(px, py, ra, ga, ba);
        else PosePixel24(px, py, rf, gf, bf);
    });
}

void EcritTexte32(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t aa, uint8_t rf,
                  uint8_t gf, uint8_t bf, uint8_t af) {
    TraceTexte(x, y, Texte, [&](uint16_t px, uint16_t py, bool avant) {
        if (avant) PosePixel32(px, py, ra, ga, ba, aa);
        else PosePixel32(px, py, rf, gf, bf, af);
    });
}

void EcritTexteRvb(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf,
                   uint8_t gf, uint8_t bf) {
    switch (InfoMode.BitsPerPixel) {
        // Brings 0 to 255 down to five bits: 255 / 8 = 31, 100 / 8 = 12.
        case 15: EcritTexte15(x, y, Texte, ra / 8, ga / 8, ba / 8, rf / 8, gf / 8, bf / 8); break;
        // Green keeps six bits, so it is divided by 4: 255 / 4 = 63.
        case 16: EcritTexte16(x, y, Texte, ra / 8, ga / 4, ba / 8, rf / 8, gf / 4, bf / 8); break;
        case 24: EcritTexte24(x, y, Texte, ra, ga, ba, rf, gf, bf); break;
        // Full 8-bit components need no scaling; the fourth byte is written as 0 for both colours.
        case 32: EcritTexte32(x, y, Texte, ra, ga, ba, 0, rf, gf, bf, 0); break;
        default: break;
    }
}
