// Vesa2: the graphics driver. VBE status and fatal errors, the VBE blocks,
// mode lookup and start, the bank windows at A000h, pixel writes, scan-line
// transfers with the colour exchange, and 8x8 text, in 8, 15, 16, 24 and
// 32 bits per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Chaine.h"
#include "plateforme.h"

// --- VBE status (EtatVesa.cpp) ---

// AX as the BIOS returned it from the last VBE call that reports one.
extern uint16_t EtatVesa;

// The French text of EtatVesa.
Chaine TexteEtatVesa();
// Returns when EtatVesa's low byte is 4Fh; otherwise a fatal ErreurVesa.
void VerifieVesa(const Chaine& Contexte);
// Text mode 3, two lines on standard output, exit code 1.
[[noreturn]] void ErreurVesa(const Chaine& Contexte, const Chaine& Message);

// --- VBE blocks, modes (Modes.cpp) ---

// A far pointer as the BIOS stores it: offset, then segment.
struct PointeurLointain {
    uint16_t offset;
    uint16_t segment;

    bool Nul() const { return offset == 0 && segment == 0; }
    plateforme::Lointain EnLointain() const { return {segment, offset}; }
};

// VbeInfoBlock of VBE function 00h.
struct BlocInfoVesa {
    uint8_t VbeSignature[4];
    uint16_t VbeVersion;
    PointeurLointain OemStringPtr;
    uint8_t Capabilities[4];
    PointeurLointain VideoModePtr;
    uint16_t TotalMemory;
    uint16_t OemSoftwareRev;
    PointeurLointain OemVendorNamePtr;
    PointeurLointain OemProductNamePtr;
    PointeurLointain OemProductRevPtr;
    uint8_t Reserved[222];
    uint8_t OemData[256];
};
static_assert(sizeof(BlocInfoVesa) == 512);
static_assert(offsetof(BlocInfoVesa, VideoModePtr) == 0x0E);
static_assert(offsetof(BlocInfoVesa, OemData) == 0x100);

// ModeInfoBlock of VBE function 01h.
struct BlocInfoMode {
    uint16_t ModeAttributes;
    uint8_t WinAAttributes;
    uint8_t WinBAttributes;
    uint16_t WinGranularity;  // KB
    uint16_t WinSize;         // KB
    uint16_t WinASegment;
    uint16_t WinBSegment;
    PointeurLointain WinFuncPtr;
    uint16_t BytesPerScanLine;
    uint16_t XResolution;
    uint16_t YResolution;
    uint8_t XCharSize;
    uint8_t YCharSize;
    uint8_t NumberOfPlanes;
    uint8_t BitsPerPixel;
    uint8_t NumberOfBanks;  // holds NbBanques
    uint8_t MemoryModel;
    uint8_t BankSize;
    uint8_t NumberOfImagePages;
    uint8_t Reserved1;
    uint8_t RedMaskSize;
    uint8_t RedFieldPosition;
    uint8_t GreenMaskSize;
    uint8_t GreenFieldPosition;
    uint8_t BlueMaskSize;
    uint8_t BlueFieldPosition;
    uint8_t RsvdMaskSize;
    uint8_t RsvdFieldPosition;
    uint8_t DirectColorModeInfo;
    uint32_t PhysBasePtr;
    uint32_t OffScreenMemOffset;
    uint16_t OffScreenMemSize;
    uint8_t Reserved2[206];
};
static_assert(sizeof(BlocInfoMode) == 256);
static_assert(offsetof(BlocInfoMode, WinFuncPtr) == 0x0C);
static_assert(offsetof(BlocInfoMode, NumberOfBanks) == 0x1A);
static_assert(offsetof(BlocInfoMode, PhysBasePtr) == 0x28);

extern BlocInfoVesa InfoVesa;
// The mode that LitInfoMode read last.
extern BlocInfoMode InfoMode;
// The frame size in 64 KB banks, plus one, kept in NumberOfBanks.
inline uint8_t& NbBanques = InfoMode.NumberOfBanks;
// VBE number of the 320x200x8 mode, which BIOS mode 13h stands for.
extern uint16_t Mode13;

void LitInfoVesa();
void LitInfoMode(uint16_t Mode);
void PrepareMode(uint16_t Mode);
void ActiveMode(uint16_t Mode);
uint16_t ModeActuel();
uint16_t ChercheMode(uint16_t Largeur, uint16_t Hauteur, uint8_t Bits);
void LanceMode(uint16_t Largeur, uint16_t Hauteur, uint8_t Bits);
// Unit start: VBE information, version 2.0, Mode13, the current mode.
void InitialiseVesa2();

// --- Bank windows (Banques.cpp) ---

// Windows: 0 = A, 1 = B.
extern uint8_t FenetreLecture;
extern uint8_t FenetreEcriture;
// Left shift from a 64 KB bank number to a window position.
extern uint8_t DecalageGranularite;
// The 64 KB bank that each window shows, as last set by the program.
extern uint8_t BanqueLecture;
extern uint8_t BanqueEcriture;
// Set when the bank variable may not be what its window shows (a position
// that is not a whole bank, or one the BIOS did not report): the next
// access positions the window.
extern bool BanqueLectureIncertaine;
extern bool BanqueEcritureIncertaine;

inline bool FenetreLectureMontre(uint32_t Banque) { return !BanqueLectureIncertaine && Banque == BanqueLecture; }
inline bool FenetreEcritureMontre(uint32_t Banque) { return !BanqueEcritureIncertaine && Banque == BanqueEcriture; }

// VBE 05h get position, in WinGranularity units; sets EtatVesa.
uint16_t LitFenetre(uint8_t Fenetre);
// False when WinGranularity is 0.
bool CalculeDecalage();
// Brings BanqueLecture and BanqueEcriture in line with the window positions.
void RelitBanques();
// Moves the write window, or the read window, to a bank.
void ChoisitBanque(uint8_t Banque);
void ChoisitBanqueLecture(uint8_t Banque);
// Fills banks NbBanques down to 0 with the byte.
void EffaceEcran(uint8_t Couleur);

// --- Pixel writes (Pixels.cpp) ---

void PosePixel8(uint16_t x, uint16_t y, uint8_t Index);
void PosePixel15(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b);
void PosePixel16(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b);
void PosePixel24(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b);
void PosePixel32(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// --- Scan-line transfers and the colour exchange (Lignes.cpp) ---

// Program-wide scratch buffers; nothing carries over between uses.
inline constexpr std::size_t TailleTamponLigne = 12800;
inline constexpr std::size_t TailleTamponMots = 8192;
extern uint8_t TamponLigne[TailleTamponLigne];
extern uint16_t TamponMots[TailleTamponMots];

// Count pixels between the frame at a linear byte offset and a buffer.
void LitLigne8(uint32_t Position, void* Tampon, uint16_t Nombre);
void LitLigne15(uint32_t Position, void* Tampon, uint16_t Nombre);
void LitLigne16(uint32_t Position, void* Tampon, uint16_t Nombre);
void LitLigne24(uint32_t Position, void* Tampon, uint16_t Nombre);
void LitLigne32(uint32_t Position, void* Tampon, uint16_t Nombre);
void EcritLigne8(uint32_t Position, const void* Tampon, uint16_t Nombre);
void EcritLigne15(uint32_t Position, const void* Tampon, uint16_t Nombre);
void EcritLigne16(uint32_t Position, const void* Tampon, uint16_t Nombre);
void EcritLigne24(uint32_t Position, const void* Tampon, uint16_t Nombre);
void EcritLigne32(uint32_t Position, const void* Tampon, uint16_t Nombre);

// Exchange two colours inside a rectangle. A width beyond what the row
// buffer holds is cut to it.
void EchangeCouleurs8(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t a, uint8_t b);
void EchangeCouleurs15(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2);
void EchangeCouleurs16(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2);
void EchangeCouleurs24(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2);
void EchangeCouleurs32(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t a1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t a2);
// By BitsPerPixel: 15, 16, 24, 32 (fourth bytes 0); nothing otherwise.
void EchangeCouleursRvb(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                        uint8_t r2, uint8_t g2, uint8_t b2);

// --- 8x8 text (Texte.cpp) ---

// A negative x or y centres the text on that axis.
void EcritTexte8(int16_t x, int16_t y, const Chaine& Texte, uint8_t Avant, uint8_t Fond);
void EcritTexte15(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf);
void EcritTexte16(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf);
void EcritTexte24(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf, uint8_t gf,
                  uint8_t bf);
void EcritTexte32(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t aa, uint8_t rf,
                  uint8_t gf, uint8_t bf, uint8_t af);
// 8-bit components scaled to the mode; nothing in other depths than 15 to 32.
void EcritTexteRvb(int16_t x, int16_t y, const Chaine& Texte, uint8_t ra, uint8_t ga, uint8_t ba, uint8_t rf,
                   uint8_t gf, uint8_t bf);
