#include "Console.h"

#include "plateforme.h"

uint8_t Attribut;

namespace {

constexpr uint16_t SegmentTexte = 0xB800;
constexpr plateforme::Lointain CurseurColonne{0x0040, 0x0050};
constexpr plateforme::Lointain CurseurLigne{0x0040, 0x0051};
constexpr uint16_t PortCrtc = 0x3D4;
constexpr uint8_t CurseurHaut = 0x0E;
constexpr uint8_t CurseurBas = 0x0F;

constexpr uint16_t OctetsParLigne = 160;
constexpr uint8_t DerniereLigne = 24;
constexpr uint16_t FinEcran = 4000;  // position just after the last cell
constexpr uint16_t DebutDerniereLigne = FinEcran - OctetsParLigne;
constexpr uint8_t AttributNormal = 0x07;

void EcritCrtc(uint8_t registre, uint8_t valeur) {
    plateforme::EcritPortMot(PortCrtc, static_cast<uint16_t>(registre | (valeur << 8)));
}

void PlaceCurseurMateriel(uint16_t cellule) {
    EcritCrtc(CurseurHaut, static_cast<uint8_t>(cellule >> 8));
    EcritCrtc(CurseurBas, static_cast<uint8_t>(cellule));
}

void PlaceCurseur(uint8_t Colonne, uint8_t Ligne) {
    plateforme::EcritOctet(CurseurColonne, Colonne);
    plateforme::EcritOctet(CurseurLigne, Ligne);
    PlaceCurseurMateriel(static_cast<uint16_t>(Ligne * 80 + Colonne));
}

void PlaceCurseurPos(uint16_t Position) {
    PlaceCurseurMateriel(Position / 2);
    plateforme::EcritOctet(CurseurColonne, static_cast<uint8_t>(Position % OctetsParLigne / 2));
    plateforme::EcritOctet(CurseurLigne, static_cast<uint8_t>(Position / OctetsParLigne));
}

uint16_t PositionCurseur() {
    return static_cast<uint16_t>(plateforme::LitOctet(CurseurLigne) * OctetsParLigne +
                                 plateforme::LitOctet(CurseurColonne) * 2);
}

// Rows 1 to 24 move up one row (lowest byte first); row 24 becomes blank.
void Defile() {
    for (uint16_t p = 0; p < DebutDerniereLigne; ++p) {
        plateforme::EcritOctet({SegmentTexte, p},
                               plateforme::LitOctet({SegmentTexte, static_cast<uint16_t>(p + OctetsParLigne)}));
    }
    for (uint16_t p = DebutDerniereLigne; p < FinEcran; p += 2) {
        plateforme::EcritOctet({SegmentTexte, p}, ' ');
        plateforme::EcritOctet({SegmentTexte, static_cast<uint16_t>(p + 1)}, AttributNormal);
    }
}

// Puts the characters of Texte from Position on; returns the position
// after them.
uint16_t Pose(uint16_t Position, const Chaine& Texte, uint8_t Couleur) {
    for (int i = 1; i <= Texte.Longueur(); ++i) {
        plateforme::EcritOctet({SegmentTexte, Position}, Texte.Car(i));
        plateforme::EcritOctet({SegmentTexte, static_cast<uint16_t>(Position + 1)}, Couleur);
        Position = static_cast<uint16_t>(Position + 2);
    }
    return Position;
}

// Writes Texte at the cursor, scrolling each time the last row is full;
// returns the position after the text.
uint16_t EcritTexte(Chaine Texte, uint8_t Couleur) {
    uint16_t p = PositionCurseur();
    if (p + 2 * Texte.Longueur() <= FinEcran) return Pose(p, Texte, Couleur);
    do {
        const uint16_t n = static_cast<uint16_t>(FinEcran - p) / 2;  // cells left on the screen
        Pose(p, Texte.Debut(n), Couleur);
        Defile();
        p = DebutDerniereLigne;
        Texte = Texte.Fin(n + 1u);
    } while (p + 2 * Texte.Longueur() >= FinEcran);
    return Pose(p, Texte, Couleur);
}

// The line end after a text that ended at Position: a text that ended at
// the end of a row is already at the start of the next one.
void FinLigne(uint16_t Position) {
    uint8_t c = static_cast<uint8_t>(Position % OctetsParLigne / 2);
    uint8_t r = static_cast<uint8_t>(Position / OctetsParLigne);
    if (c != 0) {
        c = 0;
        if (++r > DerniereLigne) {
            Defile();
            r = DerniereLigne;
        }
    }
    PlaceCurseur(c, r);
}

// The line end of an empty text: always to the start of the next row, the
// cursor staying on the screen even from the row below it.
void NouvelleLigne() {
    uint8_t r = static_cast<uint8_t>(plateforme::LitOctet(CurseurLigne) + 1);
    if (r > DerniereLigne) {
        Defile();
        r = DerniereLigne;
    }
    PlaceCurseur(0, r);
}

void EcritLigne(const Chaine& Texte, uint8_t Couleur) {
    if (Texte.Longueur() == 0) NouvelleLigne();
    else FinLigne(EcritTexte(Texte, Couleur));
}

}  // namespace

void InitialiseConsole() { Attribut = AttributNormal; }

void EffaceConsole() {
    plateforme::Registres r;
    r.ax(0x0003);
    plateforme::Interruption(0x10, r);
    Attribut = AttributNormal;
}

void Ecrit(Chaine Texte) { PlaceCurseurPos(EcritTexte(Texte, Attribut)); }

void EcritLn(Chaine Texte) { EcritLigne(Texte, Attribut); }

void EcritC(Chaine Texte, uint8_t Couleur) { PlaceCurseurPos(EcritTexte(Texte, Couleur)); }

void EcritLnC(Chaine Texte, uint8_t Couleur) { EcritLigne(Texte, Couleur); }
