// Long file names: directory search, current directory and change of
// directory through the long-file-name functions of DOS 7 (INT 21h 71xxh).
// Every operation leaves DOS's outcome in ErreurNomsLongs and prints
// nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Chaine.h"

// A 64-bit file time: 100 ns units since 1601, low double word first.
struct TempsFichier {
    uint32_t bas;
    uint32_t haut;
};

// The find record as DOS fills it (318 bytes), then the search handle.
struct FicheRecherche {
    uint32_t dwFileAttributes;
    TempsFichier ftCreationTime;
    TempsFichier ftLastAccessTime;
    TempsFichier ftLastWriteTime;
    uint32_t nFileSizeHigh;
    uint32_t nFileSizeLow;
    uint8_t reserve[8];
    uint8_t cFileName[260];
    uint8_t cAlternateFileName[14];
    uint16_t HandleRecherche;
};
static_assert(std::endian::native == std::endian::little, "DOS records are little-endian");
static_assert(sizeof(FicheRecherche) == 320);
static_assert(offsetof(FicheRecherche, ftLastWriteTime) == 20);
static_assert(offsetof(FicheRecherche, cFileName) == 44);
static_assert(offsetof(FicheRecherche, cAlternateFileName) == 304);
static_assert(offsetof(FicheRecherche, HandleRecherche) == 318);

// 0, or the DOS error code of the last operation of this unit.
extern uint8_t ErreurNomsLongs;

// Find first; motif becomes a zero-terminated string in place.
void ChercheD(Chaine& motif, uint16_t attributs, FicheRecherche& fiche);
// Find next, in the search whose handle fiche holds.
void ChercheS(FicheRecherche& fiche);
// Find close.
void ChercheF(FicheRecherche& fiche);
// The current directory of a drive (0 current, 1 A:) as a full path with a
// final backslash; empty on failure.
void RepActuel(uint8_t lecteur, Chaine& rep);
// Changes the current directory, and first the current drive when chemin
// begins with one; chemin becomes a zero-terminated string in place unless
// the drive cannot be selected.
void ChangeRep(Chaine& chemin);

// The short form of a path (every component its 8.3 alias), with drive,
// as DOS gives it; empty on failure.
void CheminCourt(const Chaine& chemin, Chaine& court);

// Start-up check: without long-file-name support, three lines on standard
// output and exit code 2.
void InitialiseNomsLongs();
