// The VBE 2.0 card: a profile (data), functions 4F00h to 4F05h, the window
// function behind WinFuncPtr, and the two 64 KB windows at A000h.
#pragma once

#include <cstdint>
#include <string>

#include "plateforme.h"

namespace pc {

class Machine;

inline constexpr uint32_t TailleVideoMax = 16u * 1024 * 1024;  // 256 banks of 64 KB
inline constexpr int MaxModesCarte = 128;
inline constexpr int MaxStatutsImposes = 16;

// One row of the card's mode table.
struct ModeVbe {
    uint16_t numero = 0;
    uint16_t largeur = 0;
    uint16_t hauteur = 0;
    uint8_t bits = 0;
    uint16_t attributs = 0;          // ModeAttributes
    uint8_t attributsFenetreA = 0;   // WinAAttributes
    uint8_t attributsFenetreB = 0;   // WinBAttributes
    uint16_t granulariteKo = 0;      // WinGranularity, KB
    uint16_t octetsParLigne = 0;     // BytesPerScanLine
};

// A status that a VBE function answers instead of its own (optionally for
// one mode only).
struct StatutImpose {
    uint8_t fonction = 0;       // 00h to 05h
    bool pourUnMode = false;
    uint16_t mode = 0;
    uint16_t statut = 0;        // AX as returned
};

// A card profile: everything that tells one card from another.
struct CarteVbe {
    uint16_t version = 0x0200;  // BCD
    uint32_t memoireKo = 8192;
    bool listeTerminee = true;  // false: the mode list has no FFFFh end
    int nbModes = 0;
    ModeVbe modes[MaxModesCarte];
    int nbStatuts = 0;
    StatutImpose statuts[MaxStatutsImposes];
};

// Live state of the card, kept in the machine's state.
struct EtatCarte {
    int indexMode = -1;          // row of the current graphics mode, -1 in BIOS modes
    uint16_t position[2] = {0, 0};  // window A and B positions, granularity units
    uint64_t appelsFenetre = 0;  // far calls of the window function since start
};

// The built-in profiles: default, gran4k, split, vbe12, no320, badlist,
// nogran. Returns false for an unknown name.
bool CarteIntegree(const std::string& nom, CarteVbe& carte);

// Reads a card file (format in the README); false with a message on error.
bool LitFichierCarte(const std::string& chemin, CarteVbe& carte, std::string& erreur);

class CarteVideo {
public:
    explicit CarteVideo(Machine& machine) : machine_(machine) {}

    // INT 10h with AH = 4Fh.
    void Int10_4F(plateforme::Registres& r);
    // The far call target behind WinFuncPtr.
    static constexpr plateforme::Lointain AdresseFonctionFenetre{0xF000, 0x1000};
    void FonctionFenetre(plateforme::Registres& r);

    // Frame access through the windows at A000h.
    uint8_t LitFenetre(uint16_t offset) const;
    void EcritFenetre(uint16_t offset, uint8_t valeur);

private:
    Machine& machine_;
};

}  // namespace pc
