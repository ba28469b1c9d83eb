/*
 * Saves what the screen shows and puts it back later. SauveEcran copies video memory in the way
 * the mode needs: directly for text and mode 13h, through a bank window for VBE modes.
 * RestaureEcran takes the same three branches, and sets the mode before it copies anything, since
 * setting a mode resets the screen.
 */
#include "EcranTrouve.h"

#include <algorithm>

#include "Fenetre.h"

namespace visionneuse {

namespace {

constexpr uint16_t ModeTexte = 0x03;
constexpr uint16_t Mode13 = 0x13;
constexpr plateforme::Lointain PageTexte{0xB800, 0};
constexpr uint32_t OctetsPageTexte = 80 * 25 * 2;
constexpr plateforme::Lointain Frame13{0xA000, 0};
constexpr uint32_t OctetsFrame13 = 320 * 200;
constexpr plateforme::Lointain CurseurBda{0x0040, 0x50};

void ModeBios(uint8_t mode) {
    plateforme::Registres r;
    r.ax(mode);
    plateforme::Interruption(0x10, r);
}

// The visible frame, at most what the card's memory holds.
uint32_t OctetsSauves(const BlocMode& b) { return std::min(OctetsFrame(b), LitCarte().memoire); }

// The cursor as mode 3 keeps it: the BIOS data area and CRTC 0Eh/0Fh.
void PlaceCurseur(const uint8_t (&curseur)[2]) {
    plateforme::CopieVersLointain(CurseurBda, curseur, 2);
    const uint16_t cellule = static_cast<uint16_t>(curseur[1] * 80 + curseur[0]);
    // A word written to 3D4h puts the index in its low byte and the value in its high byte. Column
    // 5 of row 2 is cell 165, 00A5h, so the words are 000Eh and A50Fh.
    plateforme::EcritPortMot(0x3D4, static_cast<uint16_t>(0x0E | (cellule & 0xFF00)));
    plateforme::EcritPortMot(0x3D4, static_cast<uint16_t>(0x0F | (cellule << 8)));
}

}  // namespace

void LitDac(uint8_t (&dac)[256 * 3]) {
    // One index write is enough: the DAC moves on by itself after each component, through all 768
    // bytes.
    plateforme::EcritPort(0x3C7, 0);
    for (uint8_t& v : dac) v = plateforme::LitPort(0x3C9);
}

void EcritDac(const uint8_t (&dac)[256 * 3]) {
    plateforme::EcritPort(0x3C8, 0);
    for (uint8_t v : dac) plateforme::EcritPort(0x3C9, v);
}

EcranTrouve SauveEcran() {
    EcranTrouve e;
    e.connu = ModeActuel(e.mode);
    if (!e.connu) return e;
    LitDac(e.dac);
    if (e.mode == ModeTexte) {
        e.contenu.resize(OctetsPageTexte);
        plateforme::CopieDepuisLointain(PageTexte, e.contenu.data(), e.contenu.size());
        plateforme::CopieDepuisLointain(CurseurBda, e.curseur, 2);
    } else if (e.mode == Mode13) {
        e.contenu.resize(OctetsFrame13);
        plateforme::CopieDepuisLointain(Frame13, e.contenu.data(), e.contenu.size());
    } else if (LitBlocMode(e.mode, e.bloc)) {
        e.contenu.resize(OctetsSauves(e.bloc));
        Fenetre(e.bloc, Fenetre::Acces::Lecture).Lit(0, e.contenu.data(), static_cast<uint32_t>(e.contenu.size()));
    } else {
        // A mode without a usable description counts as unknown, which makes RestaureEcran leave
        // the screen alone.
        e.connu = false;
    }
    return e;
}

// The mode again (which loads its default palette), its contents, then
// the DAC as it was.
void RestaureEcran(const EcranTrouve& e) {
    if (!e.connu) return;
    if (e.mode == ModeTexte) {
        ModeBios(ModeTexte);
        plateforme::CopieVersLointain(PageTexte, e.contenu.data(), e.contenu.size());
        PlaceCurseur(e.curseur);
    } else if (e.mode == Mode13) {
        ModeBios(Mode13);
        plateforme::CopieVersLointain(Frame13, e.contenu.data(), e.contenu.size());
    } else {
        // If the mode cannot be started, neither the frame nor the DAC is written, as both belong
        // to that mode.
        if (!DemarreMode(e.mode, MemoireVideo::Effacee)) return;
        Fenetre(e.bloc, Fenetre::Acces::Ecriture).Ecrit(0, e.contenu.data(), static_cast<uint32_t>(e.contenu.size()));
    }
    EcritDac(e.dac);
}

}  // namespace visionneuse
