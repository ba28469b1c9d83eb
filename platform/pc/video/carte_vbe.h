// The VBE 2.0 card: functions 4F00h to 4F05h as its profile answers them,
// the window function behind WinFuncPtr, and the two 64 KB windows at
// A000h through which video memory is read and written.
#pragma once

#include <cstdint>

#include "fichier_carte.h"
#include "memoire.h"
#include "plateforme.h"
#include "profil_carte.h"

namespace pc {

class Coeur;
class Dac;
class VideoBios;

// VBE status words (AX on return).
namespace statut_vbe {
inline constexpr uint16_t Reussi = 0x004F;
inline constexpr uint16_t Echec = 0x014F;
inline constexpr uint16_t NonSupporte = 0x4F00;
}  // namespace statut_vbe

// Live state of the card, kept in the machine's state.
struct EtatCarte {
    uint16_t modeActuel = 0x0003;   // as 4F03h answers: a BIOS mode or the last 4F02h number
    int16_t indexMode = -1;         // row of the VBE mode on screen, -1 in BIOS modes
    uint16_t position[2] = {0, 0};  // window A and B positions, granularity units
    uint64_t appelsFenetre = 0;     // far calls of the window function since start
    uint64_t appels4F05 = 0;        // INT 10h 4F05h calls since start
};

// The card's pieces of the machine's state: the profile it was booted
// with, its live state and its memory.
struct PiecesCarte {
    const CarteVbe& carte;
    EtatCarte& vbe;
    uint8_t* video;
};

// Where the card's tables stand in the virtual ROM.
inline constexpr plateforme::Lointain AdresseListeModes{0xE000, 0x0000};  // alone in its segment
inline constexpr plateforme::Lointain AdresseTextesOem{0xC000, 0x0800};

class CarteVideo {
public:
    CarteVideo(PiecesCarte etat, Memoire& memoire, VideoBios& video, Dac& dac, Coeur& coeur)
        : etat_(etat), memoire_(memoire), video_(video), dac_(dac), coeur_(coeur) {}

    // Writes the mode list and the OEM strings into the virtual ROM.
    void InstalleRom();

    // INT 10h with AH = 4Fh: forced statuses first, then one function each.
    void Int10_4F(plateforme::Registres& r);
    uint16_t Vbe4F00(plateforme::Lointain bloc);
    uint16_t Vbe4F01(uint16_t mode, plateforme::Lointain bloc);
    uint16_t Vbe4F02(uint16_t mode);
    uint16_t Vbe4F03(uint16_t& mode) const;
    uint16_t Vbe4F05(uint8_t operation, uint8_t fenetre, uint16_t& position);

    // The far call target behind WinFuncPtr: the window setting of 4F05h.
    static constexpr plateforme::Lointain AdresseFonctionFenetre{0xF000, 0x1000};
    void FonctionFenetre(plateforme::Registres& r);

    // The mode row on screen, or nullptr in a BIOS mode.
    const ModeVbe* ModeCourant() const;
    // The row of a listed mode number, or nullptr.
    const ModeVbe* ChercheMode(uint16_t numero) const;
    // The first supported listed mode of a size and depth, or nullptr.
    const ModeVbe* ChercheMode(uint16_t largeur, uint16_t hauteur, uint16_t bits) const;
    // Leaves the VBE mode: the windows reset, a BIOS mode current.
    void PasseEnModeBios(uint8_t mode);
    // Offset in video memory of a window byte, or -1 when nothing is there.
    int64_t Adresse(uint8_t droit, uint16_t offset) const;

private:
    uint64_t OctetsMontres(const ModeVbe& m) const;
    void EffaceTrame(const ModeVbe& m);
    bool StatutForce(uint8_t fonction, uint16_t mode, uint16_t& statut) const;
    uint16_t ModeConcerne(const plateforme::Registres& r) const;

    PiecesCarte etat_;
    Memoire& memoire_;
    VideoBios& video_;
    Dac& dac_;
    Coeur& coeur_;
};

}  // namespace pc
