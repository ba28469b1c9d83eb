// BMP files: 1, 2, 4, 8, 16, 24, 32 and 64 bits a pixel, RLE4 and RLE8,
// bit fields with or without alpha, Windows and OS/2 headers, OS/2 bitmap
// arrays, rows bottom-up or top-down (negative height). The DIB part is
// shared with the icon decoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Image.h"
#include "Lecteur.h"

namespace visionneuse {

Decodage DecodeBmp(std::span<const uint8_t> octets);
// The same picture, built in the file's bytes where the bitmap allows it
// (then `octets` is taken), else decoded from them as above.
Decodage DecodeBmpSurPlace(Octets& octets);

// A DIB header with its masks and colour table. The functions below fail
// through Echoue.
struct EnTeteDib {
    int64_t largeur = 0;
    int64_t hauteur = 0;  // as stored, without its sign
    bool basEnHaut = true;
    unsigned bits = 0;
    uint32_t compression = 0;
    uint32_t masques[4] = {};      // red, green, blue, alpha (16 and 32 bits)
    std::vector<Couleur> palette;  // 1 << bits entries up to 8 bits
};

inline constexpr uint32_t DibRvb = 0, DibRle8 = 1, DibRle4 = 2, DibChamps = 3, DibChampsAlpha = 6;

// Reads from the start of the header; the reader ends after the colour
// table, which an OS/2 1.x header ends at finPalette when it is after it.
EnTeteDib LitEnTeteDib(Lecteur& lecteur, size_t finPalette = 0);
uint64_t OctetsParLigne(int64_t largeur, unsigned bits);
// The bitmap of largeur x hauteur pixels in `bits` (palettised up to 8 bits);
// alpha from the alpha mask or the 64-bit values unless they are all zero,
// and for the pixels that an RLE stream skips. With `tronque`, bits that
// end early give the rows they hold, the rest black, and set it.
Image LitBitsDib(const EnTeteDib& entete, int largeur, int hauteur, std::span<const uint8_t> bits,
                 bool* tronque = nullptr);

}  // namespace visionneuse
