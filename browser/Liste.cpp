/*
 * Lays the catalogue out on the graphics screen, filling each column from top to bottom before
 * starting the next. DemarreGraphique must run first, since it loads InfoMode and the colours that
 * the layout and drawing read. Drawing and highlighting both get their position from CaseDe and
 * their clipped width from CaracteresVisibles, so the highlight covers exactly the text drawn.
 */
#include "Liste.h"

#include "Catalogue.h"
#include "Palette.h"
#include "Vesa2.h"

uint8_t CouleurTexte;
uint8_t CouleurFond;
uint8_t RougeMax;
uint8_t VertMax;
uint8_t BleuMax;

namespace {

constexpr uint16_t ModeTexte3 = 3;

// At 8 bits the colours are palette indices; at the other depths they are the largest value of
// each channel, so 16 bits gives green 63 against 31 for red and blue. Any other depth keeps the
// previous values.
void ChoisitCouleurs() {
    switch (InfoMode.BitsPerPixel) {
        case 8:
            CouleurTexte = PlusClaire();
            CouleurFond = PlusSombre();
            break;
        case 15: RougeMax = 31, VertMax = 31, BleuMax = 31; break;
        case 16: RougeMax = 31, VertMax = 63, BleuMax = 31; break;
        case 24:
        case 32: RougeMax = 255, VertMax = 255, BleuMax = 255; break;
        default: break;
    }
}

// Width of a cell in characters.
uint16_t LargeurCase() { return LargeurColonne != 0 ? LargeurColonne : LargeurLaPlusGrande; }

// The text of a cell: the entry cut with "..." or padded to the column.
Chaine TexteCase(const Chaine& entree) {
    const uint16_t largeur = LargeurCase();
    Chaine t = entree;
    // A name of 50 characters in a column of 39 keeps its first 36, and the dots fill the rest.
    if (t.Longueur() > largeur) t = entree.Debut(largeur > 3 ? largeur - 3u : 0u) + "...";
    while (t.Longueur() < largeur) t += ' ';
    return t;
}

struct Case {
    uint16_t x;
    uint16_t y;
};

// Entry i stands in column i / rows, row i mod rows.
Case CaseDe(uint16_t index) {
    // Callers must first check that this is not zero, as it divides below. With 60 rows and cells
    // 20 wide, index 65 is column 1, row 5, at x 160 and y 40.
    const uint16_t lignes = LignesParColonne();
    const uint32_t colonne = index / lignes;
    return {static_cast<uint16_t>(colonne * LargeurCase() * 8u), static_cast<uint16_t>(index % lignes * 8u)};
}

// Characters of a cell at x that fit on the screen; columns past the
// right edge are cut there, so no pixel lands outside the frame.
uint16_t CaracteresVisibles(uint16_t x) {
    const uint16_t largeur = LargeurCase();
    if (x >= InfoMode.XResolution) return 0;
    // On a 640-pixel screen with cells of 39 characters, the third column starts at 624 and shows
    // 2 characters.
    const uint16_t place = static_cast<uint16_t>((InfoMode.XResolution - x) / 8u);
    return place < largeur ? place : largeur;
}

}  // namespace

uint16_t LignesParColonne() { return static_cast<uint16_t>(InfoMode.YResolution / 8u); }

void DemarreGraphique() {
    // Only text mode is replaced; a graphics mode already set is kept and its details are read
    // again.
    if (ModeActuel() == ModeTexte3) LanceMode(640, 480, 8);
    LitInfoMode(ModeActuel());
    RelitBanques();
    // This comes after LitInfoMode because the choice depends on the depth of the mode just read.
    ChoisitCouleurs();
}

void DessineTexte(int16_t x, int16_t y, const Chaine& texte) {
    if (InfoMode.BitsPerPixel == 8) EcritTexte8(x, y, texte, CouleurTexte, CouleurFond);
    else EcritTexteRvb(x, y, texte, 255, 255, 255, 0, 0, 0);
}

void DessineNoms() {
    if (LignesParColonne() == 0) return;
    for (uint16_t i = 0; i < NbNoms; ++i) {
        const Case c = CaseDe(i);
        const uint16_t visibles = CaracteresVisibles(c.x);
        if (visibles > 0)
            DessineTexte(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), TexteCase(Noms[i]).Debut(visibles));
    }
}

// With no entries there is no cell to highlight.
void PlaceCase(uint16_t index, bool enSurbrillance) {
    if (LignesParColonne() == 0 || NbNoms == 0) return;
    const Case c = CaseDe(index);
    DessineCase(c.x, c.y, static_cast<uint16_t>(CaracteresVisibles(c.x) * 8u), 8, enSurbrillance);
}

void DessineCase(uint16_t x, uint16_t y, uint16_t largeur, uint16_t hauteur, bool enSurbrillance) {
    if (largeur == 0) return;
    if (InfoMode.BitsPerPixel == 8) {
        if (enSurbrillance) EchangeCouleurs8(x, y, largeur, hauteur, CouleurFond, CouleurTexte);
        else EchangeCouleurs8(x, y, largeur, hauteur, CouleurTexte, CouleurFond);
    } else if (enSurbrillance) {
        EchangeCouleursRvb(x, y, largeur, hauteur, 0, 0, 0, RougeMax, VertMax, BleuMax);
    } else {
        EchangeCouleursRvb(x, y, largeur, hauteur, RougeMax, VertMax, BleuMax, 0, 0, 0);
    }
}

void DeplaceChoix(int16_t pas) {
    if (NbNoms == 0) return;
    int32_t cible;
    if (pas == VersDebut) cible = 0;
    else if (pas == VersFin) cible = NbNoms - 1;
    else cible = static_cast<int32_t>(Choix) + pas;
    if (cible < 0) cible = 0;
    if (cible > NbNoms - 1) cible = NbNoms - 1;
    // At either end of the list nothing is redrawn.
    if (cible == Choix) return;
    // The old cell must be restored while Choix still holds its index.
    PlaceCase(Choix, false);
    Choix = static_cast<uint16_t>(cible);
    PlaceCase(Choix, true);
}
