// The video BIOS: INT 10h (00h set mode, 0Eh teletype, 1130h font
// pointer, 4Fxxh to the VBE card), text mode 3 and the CRT controller.
#pragma once

#include <cstdint>
#include <string>

#include "carte_vbe.h"
#include "memoire.h"
#include "plateforme.h"
#include "ports.h"

namespace pc {

class Coeur;
class Dac;

// The CRT controller's two ports: an index, and the register it chooses.
enum class RegistreCrtc : uint8_t { Index, Donnees };

inline constexpr Port<RegistreCrtc> PortsCrtc[] = {
    {0x3D4, RegistreCrtc::Index, "CRTC index"},
    {0x3D5, RegistreCrtc::Donnees, "CRTC data"},
};

// The CRTC registers behind the data port that the BIOS sets: the cursor
// location in cells, high and low byte.
namespace crtc {
inline constexpr uint8_t CurseurHaut = 0x0E;
inline constexpr uint8_t CurseurBas = 0x0F;
}  // namespace crtc

struct EtatCrtc {
    uint8_t index = 0;
    uint8_t registres[0x19] = {};
};

// What is on screen, for snapshots and the window.
struct DescriptionEcran {
    bool texte = true;
    uint16_t mode = 3;      // as 4F03h answers: BIOS mode or VBE mode number
    uint16_t largeur = 80;  // pixels, or columns in text mode
    uint16_t hauteur = 25;  // pixels, or rows in text mode
    uint8_t bits = 0;       // bits per pixel in graphics modes
    uint16_t octetsParLigne = 160;
};

// Where the 8x8 ROM font (256 glyphs) stands in the virtual ROM.
inline constexpr plateforme::Lointain AdressePolice8x8{0xC000, 0x1000};

class VideoBios {
public:
    VideoBios(Memoire& memoire, EtatCrtc& crtc, PiecesCarte etat, CarteVideo& carte, Dac& dac, Coeur& coeur)
        : memoire_(memoire), crtc_(crtc), etat_(etat), carte_(carte), dac_(dac), coeur_(coeur) {}

    void Int10(plateforme::Registres& r);
    void Int10_00(uint8_t mode);       // AL: 03h or 13h, bit 7 keeps memory
    void Int10_0E(uint8_t caractere);  // teletype, text mode only
    void Int10_1130(plateforme::Registres& r);

    uint8_t LitCrtc(RegistreCrtc registre) const;
    void EcritCrtc(RegistreCrtc registre, uint8_t valeur);

    // Copies the 8x8 font and the card's tables into the virtual ROM;
    // called once at boot.
    void InstalleRom();
    // Puts the screen in the --start-mode mode: 3, 0x13, a VBE mode
    // number or WIDTHxHEIGHTxBITS. Throws std::invalid_argument.
    void DemarreEn(const std::string& mode);
    DescriptionEcran Ecran() const;

    // The BIOS data area fields of a mode set; cursors home.
    void InscritModeBda(uint8_t mode, uint16_t colonnes, uint8_t derniereLigne, uint8_t hauteurCaractere,
                        uint16_t taillePage, bool efface);

private:
    void ModeTexte(bool efface);
    void Mode13(bool efface);
    void PlaceCurseur(uint8_t colonne, uint8_t ligne);
    void DefileTexte(uint8_t attribut);

    Memoire& memoire_;
    EtatCrtc& crtc_;
    PiecesCarte etat_;
    CarteVideo& carte_;
    Dac& dac_;
    Coeur& coeur_;
};

}  // namespace pc
