#include "ecran_ansi.h"

#include "cp437.h"
#include "machine.h"

namespace frontal {

namespace {

constexpr int Colonnes = 80;
constexpr int Lignes = 25;
constexpr uint8_t AttributDefaut = 0x07;

struct Cellule {
    uint8_t caractere;
    uint8_t attribut;
};

Cellule Lit(const pc::Memoire& m, int ligne, int colonne) {
    const uint32_t a = pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>((ligne * Colonnes + colonne) * 2));
    return {m.Octet(a), m.Octet(a + 1)};
}

// A space (or NUL) on black shows nothing.
bool Vide(Cellule c) { return (c.caractere == ' ' || c.caractere == 0) && (c.attribut & 0x70) == 0; }

int LongueurUtile(const pc::Memoire& m, int ligne) {
    int n = Colonnes;
    while (n > 0 && Vide(Lit(m, ligne, n - 1))) --n;
    return n;
}

// The VGA colour order (blue first) in ANSI order (red first).
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Light grey on black is the terminal's own colours; other attributes set
// both colours. The blink bit is left out.
std::string Sgr(uint8_t attribut) {
    if (attribut == AttributDefaut) return "\x1b[0m";
    const int avant = attribut & 0x0F;
    const int fond = (attribut >> 4) & 0x07;
    return "\x1b[0;" + std::to_string((avant < 8 ? 30 : 90) + Ansi[avant & 7]) + ";" + std::to_string(40 + Ansi[fond]) +
           "m";
}

std::string Ligne(const pc::Memoire& m, int ligne) {
    std::string texte;
    int courant = AttributDefaut;
    for (int colonne = 0, n = LongueurUtile(m, ligne); colonne < n; ++colonne) {
        const Cellule c = Lit(m, ligne, colonne);
        if (c.attribut != courant) texte += Sgr(c.attribut);
        courant = c.attribut;
        texte += pc::Cp437EnUtf8(c.caractere);
    }
    if (courant != AttributDefaut) texte += Sgr(AttributDefaut);
    return texte + "\n";
}

}  // namespace

std::string EcranEnAnsi(const pc::Machine& machine) {
    const pc::Memoire& m = machine.Mem();
    int lignes = Lignes;
    while (lignes > 0 && LongueurUtile(m, lignes - 1) == 0) --lignes;
    std::string texte;
    for (int ligne = 0; ligne < lignes; ++ligne) texte += Ligne(m, ligne);
    return texte;
}

}  // namespace frontal
