// A VBE card as data: version, memory, mode table, list end and forced
// statuses. The built-in profiles are short variations of "default".
// Plain fixed-size data: it lives in the machine's shared state block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

inline constexpr uint32_t TailleVideoMax = 16u * 1024 * 1024;  // 256 banks of 64 KB
inline constexpr int MaxModesCarte = 128;
inline constexpr int MaxStatutsImposes = 16;
inline constexpr uint16_t TailleFenetreKo = 64;  // WinSize of every mode

// ModeAttributes bits.
namespace attribut_mode {
inline constexpr uint16_t Supporte = 0x01;
inline constexpr uint16_t InfoOptionnelle = 0x02;
inline constexpr uint16_t SortieBios = 0x04;
inline constexpr uint16_t Couleur = 0x08;
inline constexpr uint16_t Graphique = 0x10;
}  // namespace attribut_mode

// WinAAttributes / WinBAttributes bits.
namespace attribut_fenetre {
inline constexpr uint8_t Existe = 0x01;
inline constexpr uint8_t Lisible = 0x02;
inline constexpr uint8_t Ecrivable = 0x04;
}  // namespace attribut_fenetre

// One row of the card's mode table.
struct ModeVbe {
    uint16_t numero = 0;
    uint16_t largeur = 0;
    uint16_t hauteur = 0;
    uint8_t bits = 0;
    uint16_t attributs = 0;         // ModeAttributes
    uint8_t attributsFenetreA = 0;  // WinAAttributes
    uint8_t attributsFenetreB = 0;  // WinBAttributes
    uint16_t granulariteKo = 0;     // WinGranularity, KB
    uint16_t octetsParLigne = 0;    // BytesPerScanLine
    bool operator==(const ModeVbe&) const = default;
};

// A status that a VBE function answers instead of doing its work,
// optionally only when the call is about one mode.
struct StatutImpose {
    uint8_t fonction = 0;  // AL: 00h to 05h
    bool pourUnMode = false;
    uint16_t mode = 0;
    uint16_t statut = 0;  // AX as returned
    bool operator==(const StatutImpose&) const = default;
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
    bool operator==(const CarteVbe&) const = default;
};

// Bytes of the card's memory that exist (at most TailleVideoMax).
uint32_t OctetsMemoire(const CarteVbe& carte);

// Bytes per pixel of a depth (15 bits take 2; 4-bit planar modes 0).
uint32_t OctetsParPixel(uint8_t bits);

// Bytes that a scan line of a width needs (4-bit planar: one bit a pixel
// in each plane).
uint32_t OctetsLigneMinimum(uint16_t largeur, uint8_t bits);

// Video memory that a mode's frame takes: every scan line of every plane.
uint64_t OctetsTrame(const ModeVbe& m);

// A graphics mode row as the default card has it: supported colour
// graphics, window A readable and writable, 64 KB granularity, scan lines
// of exactly the width.
ModeVbe ModeOrdinaire(uint16_t numero, uint16_t largeur, uint16_t hauteur, uint8_t bits);

// A built-in profile by its name; false for an unknown name.
bool CarteIntegree(const std::string& nom, CarteVbe& carte);

// The built-in profiles' names, "default" first.
std::vector<std::string> NomsCartesIntegrees();

}  // namespace pc
