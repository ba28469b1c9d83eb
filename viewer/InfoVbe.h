// The VBE records the viewer reads, as the BIOS lays them out, and the
// calls that fill them: the card's block (4F00h), a mode's block (4F01h),
// the current mode (4F03h) and a mode start (4F02h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plateforme.h"

namespace visionneuse {

#pragma pack(push, 1)

// A far pointer as the BIOS stores it: offset, then segment.
struct PointeurVbe {
    uint16_t offset;
    uint16_t segment;

    bool Nul() const { return offset == 0 && segment == 0; }
    plateforme::Lointain EnLointain() const { return {segment, offset}; }
};

struct BlocCarte {
    uint8_t signature[4];
    uint16_t version;
    PointeurVbe nomFabricant;
    uint8_t capacites[4];
    PointeurVbe listeModes;
    uint16_t memoire64k;
};

struct BlocMode {
    uint16_t attributs;
    uint8_t attributsFenetreA;
    uint8_t attributsFenetreB;
    uint16_t granulariteKo;
    uint16_t tailleFenetreKo;
    uint16_t segmentFenetreA;
    uint16_t segmentFenetreB;
    PointeurVbe fonctionFenetre;
    uint16_t octetsParLigne;
    uint16_t largeur;
    uint16_t hauteur;
    uint8_t largeurCaractere;
    uint8_t hauteurCaractere;
    uint8_t plans;
    uint8_t bits;
};

#pragma pack(pop)

static_assert(offsetof(BlocCarte, listeModes) == 0x0E);
static_assert(offsetof(BlocMode, fonctionFenetre) == 0x0C);
static_assert(offsetof(BlocMode, bits) == 0x19);

// Mode attributes and window attributes.
inline constexpr uint16_t ModeSupporte = 0x01;
inline constexpr uint16_t ModeGraphique = 0x10;
inline constexpr uint16_t ModeSansFenetres = 0x40;
inline constexpr uint8_t FenetreLisible = 0x02;
inline constexpr uint8_t FenetreEcrivable = 0x04;

// What the card's block tells: its mode list, at most MaxModesLus entries,
// and its memory in bytes.
inline constexpr int MaxModesLus = 1024;
struct Carte {
    std::vector<uint16_t> modes;
    uint32_t memoire = 0;
};
Carte LitCarte();
bool LitBlocMode(uint16_t numero, BlocMode& bloc);
// The bytes of a mode's visible frame.
inline uint32_t OctetsFrame(const BlocMode& m) { return uint32_t{m.octetsParLigne} * m.hauteur; }
// The mode on screen; false when the BIOS cannot say.
bool ModeActuel(uint16_t& numero);
// Starts a VBE mode with its memory cleared, or kept as it is for a
// caller that paints the whole frame itself.
enum class MemoireVideo { Effacee, Gardee };
bool DemarreMode(uint16_t numero, MemoireVideo memoire);

}  // namespace visionneuse
