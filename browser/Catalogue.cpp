/*
 * Fills the global Noms table from the current directory, with one pass for directories and then
 * one for each extension, so directories take their places before files do. The passes share the
 * search state in Recherche and run until ErreurNomsLongs is non-zero. Names found along the way
 * widen the list column, and a full table ends the whole scan.
 */
#include "Catalogue.h"

#include "Clavier.h"
#include "Conversion.h"
#include "Liste.h"
#include "ModeTexte.h"
#include "Sortie.h"

Chaine Noms[MaxNoms];
uint16_t NbNoms;
uint16_t Choix;
uint16_t LargeurColonne;
FicheRecherche Recherche;

namespace {

constexpr uint16_t MasqueRecherche = 0x17;  // read-only, hidden, system, directory
constexpr uint32_t AttributRepertoire = 0x10;

bool EstRepertoire() { return (Recherche.dwFileAttributes & AttributRepertoire) != 0; }

Chaine NomTrouve(uint8_t limite) { return EnChaine(Recherche.cFileName, limite); }

// Widens the column for a displayed text of d characters.
void Elargit(uint16_t d) {
    // A text of 12 makes the column 13 wide and 38 makes it 39; one of 39 or more leaves the width
    // alone, and the list cuts it.
    if (d > LargeurColonne && d < LargeurLaPlusGrande) LargeurColonne = static_cast<uint16_t>(d + 1);
}

// More than MaxNoms entries: the message in text mode, a key, graphics again.
void ArretCapacite() {
    // The search is closed here because the passes return at once when Range gives false, without
    // reaching their own ChercheF.
    ChercheF(Recherche);
    ModeTexte();
    EcritSortieLn(Chaine("Nombre d'images maximum d\x82pass\x82 ! (=") + EnDecimal(MaxNoms) + ")");
    EcritSortieLn(Chaine("Uniquement les ") + EnDecimal(MaxNoms) +
                  " premi\x8Ares images trouv\202es seront affich\202es.");
    LitTouche();
    DemarreGraphique();
}

// Stores an entry; false after a capacity stop, which ends the scan.
bool Range(const Chaine& entree) {
    if (NbNoms == MaxNoms) {
        ArretCapacite();
        return false;
    }
    Noms[NbNoms++] = entree;
    return true;
}

// Stops on a directory whose name, read with this limit, is not ".", or when the search has run
// out.
void SauteRepertoires(uint8_t limitePoint) {
    while (ErreurNomsLongs == 0 && (!EstRepertoire() || NomTrouve(limitePoint) == Chaine("."))) ChercheS(Recherche);
}

bool PasseRepertoires() {
    Chaine motif = "*.*";
    ChercheD(motif, MasqueRecherche, Recherche);
    SauteRepertoires(2);
    while (ErreurNomsLongs == 0) {
        const Chaine nom = NomTrouve(LongueurChaineMax);
        // The extra one counts the MarqueRep character: a name of 6 asks for 7 and gets a column
        // of 8.
        Elargit(static_cast<uint16_t>(nom.Longueur() + 1));
        Chaine entree;
        entree += MarqueRep;
        if (!Range(entree + nom)) return false;
        ChercheS(Recherche);
        SauteRepertoires(1);
    }
    ChercheF(Recherche);
    return true;
}

bool PasseFichiers(const char* extension) {
    Chaine motif = Chaine("*.") + extension;
    ChercheD(motif, MasqueRecherche, Recherche);
    while (ErreurNomsLongs == 0) {
        const Chaine nom = NomTrouve(LongueurChaineMax);
        Elargit(nom.Longueur());
        if (!Range(nom)) return false;
        ChercheS(Recherche);
    }
    ChercheF(Recherche);
    return true;
}

}  // namespace

void ChercheNoms() {
    NbNoms = 0;
    LargeurColonne = 0;
    if (!PasseRepertoires()) return;
    for (const char* extension : Extensions) {
        if (!PasseFichiers(extension)) return;
    }
    Choix = 0;
}
