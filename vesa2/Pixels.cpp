#include "Vesa2.h"

namespace {

constexpr uint16_t SegmentFenetre = 0xA000;

// Scan lines are BytesPerScanLine apart, whatever padding ends them.
uint32_t Position(uint16_t x, uint16_t y, uint32_t octetsParPixel) {
    return static_cast<uint32_t>(y) * InfoMode.BytesPerScanLine + x * octetsParPixel;
}

uint32_t BanqueDe(uint32_t position) { return position >> 16; }

plateforme::Lointain DansFenetre(uint32_t position) { return {SegmentFenetre, static_cast<uint16_t>(position)}; }

// Pixels of one or two bytes never cross a bank boundary.
void MontreBanqueDe(uint32_t position) {
    const uint32_t banque = BanqueDe(position);
    if (!FenetreEcritureMontre(banque)) ChoisitBanque(static_cast<uint8_t>(banque));
}

void PoseMot(uint32_t position, uint16_t valeur) {
    // The bank goes first, or the word would land at the same offset of another bank.
    MontreBanqueDe(position);
    plateforme::EcritMot(DansFenetre(position), valeur);
}

// A pixel of three or four bytes: stored at once when it lies wholly in
// the bank shown, otherwise byte by byte, each with its own window call.
void PoseOctets(uint32_t position, const uint8_t* octets, uint8_t n) {
    // Last byte, not one past it: a 3-byte pixel at FFFEh ends at 10000h, in bank 1.
    const uint32_t fin = position + n - 1;
    if (FenetreEcritureMontre(BanqueDe(position)) && FenetreEcritureMontre(BanqueDe(fin))) {
        plateforme::CopieVersLointain(DansFenetre(position), octets, n);
        return;
    }
    for (uint8_t i = 0; i < n; ++i) {
        // Also taken for a pixel wholly in a bank not shown; the window then stays there and the
        // next pixel can use the short path.
        ChoisitBanque(static_cast<uint8_t>(BanqueDe(position + i)));
        plateforme::EcritOctet(DansFenetre(position + i), octets[i]);
    }
}

}  // namespace

void PosePixel8(uint16_t x, uint16_t y, uint8_t Index) {
    const uint32_t position = Position(x, y, 1);
    MontreBanqueDe(position);
    plateforme::EcritOctet(DansFenetre(position), Index);
}

void PosePixel15(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b) {
    // Components are not masked: each must be 0 to 31.
    PoseMot(Position(x, y, 2), static_cast<uint16_t>(b + 32 * g + 1024 * r));
}

void PosePixel16(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b) {
    // Green may reach 63 here, red and blue 31.
    PoseMot(Position(x, y, 2), static_cast<uint16_t>(b + 32 * g + 2048 * r));
}

void PosePixel24(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t octets[3] = {b, g, r};
    PoseOctets(Position(x, y, 3), octets, 3);
}

void PosePixel32(uint16_t x, uint16_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t octets[4] = {b, g, r, a};
    PoseOctets(Position(x, y, 4), octets, 4);
}
