/*
 * Moves runs of pixels between the banked frame at A000h and memory, and swaps two colours inside
 * a rectangle. The line functions turn a pixel count into bytes for one transfer template, whose
 * direction type supplies the window test, the window call and the memory accesses. The colour
 * exchanges put both colours in stored byte order, then take each row through that template twice,
 * in and out again. InfoMode must already describe the mode in use, since the row pitch and the
 * choice by depth come from it. The exchanges share the two global buffers, so their contents do
 * not outlast a call.
 */
#include <algorithm>
#include <cstring>

#include "Vesa2.h"

uint8_t TamponLigne[TailleTamponLigne];
uint16_t TamponMots[TailleTamponMots];

namespace {

constexpr uint16_t SegmentFenetre = 0xA000;

// The cast keeps the low 16 bits as the offset in the 64 KB window: 2ABCDh becomes A000:ABCD,
// which is the right byte only while bank 2 is shown.
plateforme::Lointain DansFenetre(uint32_t position) { return {SegmentFenetre, static_cast<uint16_t>(position)}; }

// The two directions of a transfer: which window, and which way bytes go.
struct Lecture {
    using Tampon = uint8_t*;
    static bool Montre(uint8_t banque) { return FenetreLectureMontre(banque); }
    static void Positionne(uint8_t banque) { ChoisitBanqueLecture(banque); }
    static void Octet(uint32_t position, uint8_t* tampon) { *tampon = plateforme::LitOctet(DansFenetre(position)); }
    static void Double(uint32_t position, uint8_t* tampon) {
        const uint32_t valeur = plateforme::LitDouble(DansFenetre(position));
        // Copied through memcpy because a caller's pixel buffer need not be aligned for 32-bit
        // access.
        std::memcpy(tampon, &valeur, 4);
    }
};

struct Ecriture {
    using Tampon = const uint8_t*;
    static bool Montre(uint8_t banque) { return FenetreEcritureMontre(banque); }
    static void Positionne(uint8_t banque) { ChoisitBanque(banque); }
    static void Octet(uint32_t position, const uint8_t* tampon) {
        plateforme::EcritOctet(DansFenetre(position), *tampon);
    }
    static void Double(uint32_t position, const uint8_t* tampon) {
        uint32_t valeur;
        std::memcpy(&valeur, tampon, 4);
        plateforme::EcritDouble(DansFenetre(position), valeur);
    }
};

// n bytes between the frame at a linear offset and a buffer. Within one
// bank four bytes at a time, then single bytes; across a boundary byte by
// byte on both sides, with the window moved at the boundary.
template <typename Sens>
void Transfere(uint32_t position, typename Sens::Tampon tampon, uint16_t n) {
    // Bits 16 and up number the 64 KB bank. As n is below 65536, a run touches two banks at most,
    // so one window move on the way is enough.
    const uint8_t premiere = static_cast<uint8_t>(position >> 16);
    if (!Sens::Montre(premiere)) Sens::Positionne(premiere);
    const uint32_t suivante = (position + n) >> 16;
    if (static_cast<uint8_t>(suivante) == premiere) {
        uint16_t i = 0;
        // The subtraction is done in int and cannot wrap. For n = 7, one double takes bytes 0 to 3
        // and the next loop takes bytes 4 to 6.
        for (; n - i >= 4; i = static_cast<uint16_t>(i + 4)) Sens::Double(position + i, tampon + i);
        for (; i < n; ++i) Sens::Octet(position + i, tampon + i);
        return;
    }
    // Bytes left before the boundary: with position 1FFFEh and n = 6, suivante is 2 and 20000h -
    // 1FFFEh leaves 2 bytes for bank 1, then 4 go to bank 2 from offset 0. A run ending exactly on
    // the boundary also comes here: the first loop takes all of it and the window still moves on.
    const uint32_t avantLimite = (suivante << 16) - position;
    for (uint32_t i = 0; i < avantLimite; ++i) Sens::Octet(position + i, tampon + i);
    Sens::Positionne(static_cast<uint8_t>(suivante));
    for (uint32_t i = avantLimite; i < n; ++i) Sens::Octet(position + i, tampon + i);
}

// The product has to fit in 16 bits: at three bytes a pixel, 21845 pixels give 65535, the largest
// run.
uint16_t Octets(uint16_t nombre, uint8_t octetsParPixel) { return static_cast<uint16_t>(nombre * octetsParPixel); }

template <uint8_t OctetsParPixel>
void LitPixels(uint32_t position, void* tampon, uint16_t nombre) {
    Transfere<Lecture>(position, static_cast<uint8_t*>(tampon), Octets(nombre, OctetsParPixel));
}

template <uint8_t OctetsParPixel>
void EcritPixels(uint32_t position, const void* tampon, uint16_t nombre) {
    Transfere<Ecriture>(position, static_cast<const uint8_t*>(tampon), Octets(nombre, OctetsParPixel));
}

// Pixels of the stored form of colour 1 become colour 2, and back.
void EchangeDansTampon(uint8_t* tampon, uint16_t largeur, const uint8_t* couleur1, const uint8_t* couleur2,
                       uint8_t taille) {
    for (uint8_t* pixel = tampon; pixel < tampon + largeur * taille; pixel += taille) {
        // The else matters: a pixel just turned into colour 2 would otherwise match the second
        // test and be turned back.
        if (std::memcmp(pixel, couleur1, taille) == 0) std::memcpy(pixel, couleur2, taille);
        else if (std::memcmp(pixel, couleur2, taille) == 0) std::memcpy(pixel, couleur1, taille);
    }
}

// A rectangle row by row: read, exchange in the buffer, write back. Rows
// are cut to what the buffer holds.
struct Rectangle {
    uint16_t x, y, largeur, hauteur;
};

void EchangeRectangle(Rectangle zone, uint8_t taille, uint8_t* tampon, std::size_t capacite, const uint8_t* couleur1,
                      const uint8_t* couleur2) {
    // With no width, each row would still reach the transfer and could move the windows without a
    // byte to carry.
    if (zone.largeur == 0) return;
    // The division keeps whole pixels only: 1000 bytes would hold 333 pixels of three bytes.
    // Pixels to the right of the cut keep their colour on screen.
    const uint16_t largeur = static_cast<uint16_t>(std::min<std::size_t>(zone.largeur, capacite / taille));
    const uint16_t octets = Octets(largeur, taille);
    const uint32_t pas = InfoMode.BytesPerScanLine;
    uint32_t position = static_cast<uint32_t>(zone.y) * pas + static_cast<uint32_t>(zone.x) * taille;
    for (uint16_t ligne = 0; ligne < zone.hauteur; ++ligne) {
        Transfere<Lecture>(position, tampon, octets);
        EchangeDansTampon(tampon, largeur, couleur1, couleur2, taille);
        // Reading a row that crosses a boundary leaves the read window on the second bank. If the
        // same window also writes, the transfer has to bring it back to the first, so it starts
        // again from position.
        Transfere<Ecriture>(position, tampon, octets);
        position += pas;
    }
}

void EchangeMots(Rectangle zone, uint16_t c1, uint16_t c2) {
    // Low byte first, as x86 stores a word in the frame: 1234h is compared as 34h, 12h.
    const uint8_t couleur1[2] = {static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8)};
    const uint8_t couleur2[2] = {static_cast<uint8_t>(c2), static_cast<uint8_t>(c2 >> 8)};
    EchangeRectangle(zone, 2, reinterpret_cast<uint8_t*>(TamponMots), sizeof TamponMots, couleur1, couleur2);
}

// Components are neither scaled nor masked, so each must be 0 to 31: white is 31 + 992 + 31744 =
// 7FFFh, while a green of 32 would add 1024 and count as one step of red.
uint16_t Valeur15(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint16_t>(b + 32 * g + 1024 * r); }
// Green has six bits here, 0 to 63, which pushes red up to 2048: white is 31 + 2016 + 63488 =
// FFFFh.
uint16_t Valeur16(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint16_t>(b + 32 * g + 2048 * r); }

}  // namespace

// Position is a byte offset in the frame but Nombre counts pixels, so the buffer needs Nombre
// times the pixel size.
void LitLigne8(uint32_t Position, void* Tampon, uint16_t Nombre) { LitPixels<1>(Position, Tampon, Nombre); }
void LitLigne15(uint32_t Position, void* Tampon, uint16_t Nombre) { LitPixels<2>(Position, Tampon, Nombre); }
void LitLigne16(uint32_t Position, void* Tampon, uint16_t Nombre) { LitPixels<2>(Position, Tampon, Nombre); }
void LitLigne24(uint32_t Position, void* Tampon, uint16_t Nombre) { LitPixels<3>(Position, Tampon, Nombre); }
void LitLigne32(uint32_t Position, void* Tampon, uint16_t Nombre) { LitPixels<4>(Position, Tampon, Nombre); }

void EcritLigne8(uint32_t Position, const void* Tampon, uint16_t Nombre) { EcritPixels<1>(Position, Tampon, Nombre); }
void EcritLigne15(uint32_t Position, const void* Tampon, uint16_t Nombre) { EcritPixels<2>(Position, Tampon, Nombre); }
void EcritLigne16(uint32_t Position, const void* Tampon, uint16_t Nombre) { EcritPixels<2>(Position, Tampon, Nombre); }
void EcritLigne24(uint32_t Position, const void* Tampon, uint16_t Nombre) { EcritPixels<3>(Position, Tampon, Nombre); }
void EcritLigne32(uint32_t Position, const void* Tampon, uint16_t Nombre) { EcritPixels<4>(Position, Tampon, Nombre); }

void EchangeCouleurs8(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t a, uint8_t b) {
    EchangeRectangle({x, y, Largeur, Hauteur}, 1, TamponLigne, sizeof TamponLigne, &a, &b);
}

void EchangeCouleurs15(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2) {
    EchangeMots({x, y, Largeur, Hauteur}, Valeur15(r1, g1, b1), Valeur15(r2, g2, b2));
}

void EchangeCouleurs16(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2) {
    EchangeMots({x, y, Largeur, Hauteur}, Valeur16(r1, g1, b1), Valeur16(r2, g2, b2));
}

void EchangeCouleurs24(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t r2, uint8_t g2, uint8_t b2) {
    const uint8_t couleur1[3] = {b1, g1, r1};
    const uint8_t couleur2[3] = {b2, g2, r2};
    EchangeRectangle({x, y, Largeur, Hauteur}, 3, TamponLigne, sizeof TamponLigne, couleur1, couleur2);
}

void EchangeCouleurs32(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                       uint8_t a1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t a2) {
    // All four bytes are compared, so a pixel with the same r, g and b but another fourth byte is
    // left alone.
    const uint8_t couleur1[4] = {b1, g1, r1, a1};
    const uint8_t couleur2[4] = {b2, g2, r2, a2};
    EchangeRectangle({x, y, Largeur, Hauteur}, 4, TamponLigne, sizeof TamponLigne, couleur1, couleur2);
}

void EchangeCouleursRvb(uint16_t x, uint16_t y, uint16_t Largeur, uint16_t Hauteur, uint8_t r1, uint8_t g1, uint8_t b1,
                        uint8_t r2, uint8_t g2, uint8_t b2) {
    // Components pass through unscaled, so the caller gives them in the range of the current
    // depth: green goes up to 31 at 15 bits, 63 at 16 and 255 at 24. Other depths change nothing.
    switch (InfoMode.BitsPerPixel) {
        case 15: EchangeCouleurs15(x, y, Largeur, Hauteur, r1, g1, b1, r2, g2, b2); break;
        case 16: EchangeCouleurs16(x, y, Largeur, Hauteur, r1, g1, b1, r2, g2, b2); break;
        case 24: EchangeCouleurs24(x, y, Largeur, Hauteur, r1, g1, b1, r2, g2, b2); break;
        // With 0 as fourth byte on both sides, only pixels that hold 0 there can match.
        case 32: EchangeCouleurs32(x, y, Largeur, Hauteur, r1, g1, b1, 0, r2, g2, b2, 0); break;
        default: break;
    }
}
