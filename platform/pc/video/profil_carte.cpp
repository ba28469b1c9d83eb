/*
 * Builds the built-in cards and holds the size arithmetic that the card-file reader and the video
 * BIOS also use. A profile is a name and a function: CarteIntegree first resets the card to the
 * default mode table, then lets the function change it, so each profile states only its
 * differences from "default".
 */
#include "profil_carte.h"

namespace pc {

namespace {

constexpr uint16_t AttributsGraphiques =
    attribut_mode::Supporte | attribut_mode::InfoOptionnelle | attribut_mode::Couleur | attribut_mode::Graphique;

// The default card's modes: standard VESA numbers where they exist (the
// "16M" numbers as 24-bit modes), 150h for 320x200x8 and 160h-163h for
// the 32-bit modes.
struct Dimensions {
    uint16_t numero, largeur, hauteur;
    uint8_t bits;
};
constexpr Dimensions ModesDefaut[] = {
    {0x100, 640, 400, 8},   {0x101, 640, 480, 8},   {0x103, 800, 600, 8},   {0x105, 1024, 768, 8},
    {0x107, 1280, 1024, 8}, {0x10D, 320, 200, 15},  {0x10E, 320, 200, 16},  {0x10F, 320, 200, 24},
    {0x110, 640, 480, 15},  {0x111, 640, 480, 16},  {0x112, 640, 480, 24},  {0x113, 800, 600, 15},
    {0x114, 800, 600, 16},  {0x115, 800, 600, 24},  {0x116, 1024, 768, 15}, {0x117, 1024, 768, 16},
    {0x118, 1024, 768, 24}, {0x150, 320, 200, 8},   {0x160, 320, 200, 32},  {0x161, 640, 480, 32},
    {0x162, 800, 600, 32},  {0x163, 1024, 768, 32},
};

// Resetting the whole card also drops its earlier modes and forced statuses. The loop checks no
// bound: ModesDefaut must stay within MaxModesCarte rows.
void Defaut(CarteVbe& carte) {
    carte = CarteVbe{};
    for (const Dimensions& d : ModesDefaut) {
        carte.modes[carte.nbModes++] = ModeOrdinaire(d.numero, d.largeur, d.hauteur, d.bits);
    }
}

template <typename Changement>
void ChaqueMode(CarteVbe& carte, Changement changement) {
    for (int i = 0; i < carte.nbModes; ++i) changement(carte.modes[i]);
}

// Closes the gaps in place and keeps the order. garde never passes i, so a write lands only on a
// row already examined.
void RetireMode(CarteVbe& carte, uint16_t largeur, uint16_t hauteur, uint8_t bits) {
    int garde = 0;
    for (int i = 0; i < carte.nbModes; ++i) {
        const ModeVbe& m = carte.modes[i];
        if (m.largeur != largeur || m.hauteur != hauteur || m.bits != bits) carte.modes[garde++] = m;
    }
    // CarteVbe's == compares the whole array, not just the first nbModes rows, so the freed rows
    // go back to their empty state.
    for (int i = garde; i < carte.nbModes; ++i) carte.modes[i] = ModeVbe{};
    carte.nbModes = garde;
}

// ajuste is a plain function pointer, so the lambdas in the table must capture nothing.
struct Profil {
    const char* nom;
    void (*ajuste)(CarteVbe&);
};

constexpr Profil Profils[] = {
    {"default", [](CarteVbe&) {}},
    {"gran4k", [](CarteVbe& c) { ChaqueMode(c, [](ModeVbe& m) { m.granulariteKo = 4; }); }},
    {"split",
     [](CarteVbe& c) {
         // Window A can only be written (05h) and window B only read (03h).
         ChaqueMode(c, [](ModeVbe& m) {
             m.attributsFenetreA = attribut_fenetre::Existe | attribut_fenetre::Ecrivable;
             m.attributsFenetreB = attribut_fenetre::Existe | attribut_fenetre::Lisible;
         });
     }},
    {"vbe12", [](CarteVbe& c) { c.version = 0x0102; }},
    {"no320", [](CarteVbe& c) { RetireMode(c, 320, 200, 8); }},
    {"badlist", [](CarteVbe& c) { c.listeTerminee = false; }},
    {"nogran", [](CarteVbe& c) { ChaqueMode(c, [](ModeVbe& m) { m.granulariteKo = 0; }); }},
};

}  // namespace

uint32_t OctetsMemoire(const CarteVbe& carte) {
    // Multiplied in 64 bits so that the cap sees the true size: 4194304 KB would wrap to 0 in 32.
    const uint64_t octets = static_cast<uint64_t>(carte.memoireKo) * 1024;
    return octets < TailleVideoMax ? static_cast<uint32_t>(octets) : TailleVideoMax;
}

// 15 needs its own case because 15 / 8 is 1.
uint32_t OctetsParPixel(uint8_t bits) { return bits == 15 ? 2u : bits / 8u; }

// The 4-bit case rounds up to whole bytes, for one plane: 800 pixels take 100 bytes, 801 take 101.
uint32_t OctetsLigneMinimum(uint16_t largeur, uint8_t bits) {
    return bits == 4 ? (largeur + 7u) / 8u : largeur * OctetsParPixel(bits);
}

uint64_t OctetsTrame(const ModeVbe& m) {
    // The four planes share the line length: 640x480x4 takes 80 * 480 * 4 = 153600 bytes.
    return static_cast<uint64_t>(m.octetsParLigne) * m.hauteur * (m.bits == 4 ? 4 : 1);
}

ModeVbe ModeOrdinaire(uint16_t numero, uint16_t largeur, uint16_t hauteur, uint8_t bits) {
    ModeVbe m;
    m.numero = numero;
    m.largeur = largeur;
    m.hauteur = hauteur;
    m.bits = bits;
    m.attributs = AttributsGraphiques;
    m.attributsFenetreA = attribut_fenetre::Existe | attribut_fenetre::Lisible | attribut_fenetre::Ecrivable;
    m.granulariteKo = 64;
    // The cast drops the high bits of a line above 65535 bytes, so callers with free widths must
    // check the length themselves.
    m.octetsParLigne = static_cast<uint16_t>(OctetsLigneMinimum(largeur, bits));
    return m;
}

// An unknown name leaves carte untouched.
bool CarteIntegree(const std::string& nom, CarteVbe& carte) {
    for (const Profil& p : Profils) {
        if (nom == p.nom) {
            Defaut(carte);
            p.ajuste(carte);
            return true;
        }
    }
    return false;
}

std::vector<std::string> NomsCartesIntegrees() {
    std::vector<std::string> noms;
    for (const Profil& p : Profils) noms.emplace_back(p.nom);
    return noms;
}

}  // namespace pc
