#include <algorithm>
#include <iterator>

#include "Vesa2.h"

uint8_t FenetreLecture;
uint8_t FenetreEcriture;
uint8_t DecalageGranularite;
uint8_t BanqueLecture;
uint8_t BanqueEcriture;
bool BanqueLectureIncertaine;
bool BanqueEcritureIncertaine;

namespace {

constexpr plateforme::Lointain DebutFenetre{0xA000, 0x0000};
constexpr uint16_t GranulariteBanque = 64;  // KB
constexpr uint16_t DoublesParBanque = 16384;

uint16_t PositionDeBanque(uint8_t banque) { return static_cast<uint16_t>(banque << DecalageGranularite); }

// Sets a window position through the window function, or through VBE 05h
// when the mode has none. EtatVesa is left alone.
void AppelleFonctionFenetre(uint8_t fenetre, uint16_t position) {
    plateforme::Registres r;
    r.bh(0x00);
    r.bl(fenetre);
    r.dx(position);
    if (InfoMode.WinFuncPtr.Nul()) {
        r.ax(0x4F05);
        plateforme::Interruption(0x10, r);
    } else {
        plateforme::AppelLointain(InfoMode.WinFuncPtr.EnLointain(), r);
    }
}

// Shows a bank in a window; every role that the window serves learns it.
void PositionneFenetre(uint8_t fenetre, uint8_t banque) {
    if (fenetre == FenetreEcriture) {
        BanqueEcriture = banque;
        BanqueEcritureIncertaine = false;
    }
    if (fenetre == FenetreLecture) {
        BanqueLecture = banque;
        BanqueLectureIncertaine = false;
    }
    AppelleFonctionFenetre(fenetre, PositionDeBanque(banque));
}

// The bank that a window shows, from its position in granularity units;
// uncertain when the BIOS did not report it or it is not a whole bank.
void LitBanque(uint8_t fenetre, uint8_t& banque, bool& incertaine) {
    const uint16_t position = LitFenetre(fenetre);
    const uint16_t reste = static_cast<uint16_t>(position & ((1u << DecalageGranularite) - 1));
    const uint16_t entiere = static_cast<uint16_t>(position >> DecalageGranularite);
    banque = static_cast<uint8_t>(entiere);
    incertaine = EtatVesa != 0x004F || reste != 0 || entiere > 0xFF;
}

// The whole window in one store, as a string instruction does it.
void RemplitFenetre(uint32_t motif) {
    static uint32_t doubles[DoublesParBanque];
    std::fill(std::begin(doubles), std::end(doubles), motif);
    plateforme::CopieVersLointain(DebutFenetre, doubles, sizeof doubles);
}

}  // namespace

uint16_t LitFenetre(uint8_t Fenetre) {
    plateforme::Registres r;
    r.ax(0x4F05);
    r.bh(0x01);
    r.bl(Fenetre);
    plateforme::Interruption(0x10, r);
    EtatVesa = r.ax();
    return r.dx();
}

bool CalculeDecalage() {
    BanqueEcriture = 0;
    BanqueLecture = 0;
    uint32_t granularite = InfoMode.WinGranularity;
    if (granularite == 0) return false;
    uint8_t decalage = 0;
    while (granularite < GranulariteBanque) {
        granularite *= 2;
        ++decalage;
    }
    DecalageGranularite = decalage;
    return true;
}

void RelitBanques() {
    LitBanque(FenetreLecture, BanqueLecture, BanqueLectureIncertaine);
    LitBanque(FenetreEcriture, BanqueEcriture, BanqueEcritureIncertaine);
}

void ChoisitBanque(uint8_t Banque) { PositionneFenetre(FenetreEcriture, Banque); }

void ChoisitBanqueLecture(uint8_t Banque) { PositionneFenetre(FenetreLecture, Banque); }

void EffaceEcran(uint8_t Couleur) {
    const uint32_t motif = Couleur * 0x01010101u;
    for (int banque = NbBanques; banque >= 0; --banque) {
        ChoisitBanque(static_cast<uint8_t>(banque));
        RemplitFenetre(motif);
    }
}
