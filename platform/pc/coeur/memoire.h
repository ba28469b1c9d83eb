// Conventional memory map of the virtual PC and typed access to the BIOS
// data area at 0040:0000.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr uint32_t TailleMemoire = 0x100000;  // 1 MB, wraps like an 8086

// Where things stand in conventional memory (segments).
inline constexpr uint16_t SegmentBda = 0x0040;
inline constexpr uint16_t SegmentPsp = 0x0800;         // the running program's PSP
inline constexpr uint16_t SegmentPspEnfant = 0x3000;   // the PSP of a program it runs
inline constexpr uint16_t SegmentTransfert = 0x1000;   // the transfer buffer
inline constexpr uint16_t SegmentFenetre = 0xA000;     // the VBE windows
inline constexpr uint16_t SegmentTexte = 0xB800;       // text mode frame
inline constexpr uint16_t SegmentRomVideo = 0xC000;    // fonts
inline constexpr uint16_t SegmentListeModes = 0xE000;  // VBE mode list, alone in its segment
inline constexpr uint16_t SegmentRomBios = 0xF000;     // BIOS entry points

inline constexpr uint32_t Lineaire(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) % TailleMemoire;
}

// Offsets of the BIOS data area fields the machine uses.
namespace bda {
inline constexpr uint16_t TeteClavier = 0x1A;   // word: head of the key ring
inline constexpr uint16_t QueueClavier = 0x1C;  // word: tail of the key ring
inline constexpr uint16_t DebutClavier = 0x1E;  // 16 words of key ring
inline constexpr uint16_t FinClavier = 0x3E;
inline constexpr uint16_t ModeVideo = 0x49;           // byte
inline constexpr uint16_t Colonnes = 0x4A;            // word
inline constexpr uint16_t TaillePage = 0x4C;          // word
inline constexpr uint16_t DebutPage = 0x4E;           // word
inline constexpr uint16_t CurseurColonne = 0x50;      // byte, page 0
inline constexpr uint16_t CurseurLigne = 0x51;        // byte, page 0
inline constexpr uint16_t FormeCurseur = 0x60;        // word
inline constexpr uint16_t PageActive = 0x62;          // byte
inline constexpr uint16_t PortCrtc = 0x63;            // word
inline constexpr uint16_t Lignes = 0x84;              // byte: rows - 1
inline constexpr uint16_t HauteurCaractere = 0x85;    // word
inline constexpr uint16_t DebutTamponClavier = 0x80;  // word
inline constexpr uint16_t FinTamponClavier = 0x82;    // word
}  // namespace bda

// Byte and word access to the 1 MB array, little-endian, wrapping at 1 MB.
class Memoire {
public:
    explicit Memoire(uint8_t* octets) : octets_(octets) {}

    uint8_t Octet(uint32_t lineaire) const { return octets_[lineaire % TailleMemoire]; }
    uint16_t Mot(uint32_t lineaire) const {
        return static_cast<uint16_t>(Octet(lineaire) | (Octet(lineaire + 1) << 8));
    }
    void Octet(uint32_t lineaire, uint8_t v) { octets_[lineaire % TailleMemoire] = v; }
    void Mot(uint32_t lineaire, uint16_t v) {
        Octet(lineaire, static_cast<uint8_t>(v));
        Octet(lineaire + 1, static_cast<uint8_t>(v >> 8));
    }

    uint8_t OctetBda(uint16_t champ) const { return Octet(Lineaire(SegmentBda, champ)); }
    uint16_t MotBda(uint16_t champ) const { return Mot(Lineaire(SegmentBda, champ)); }
    void OctetBda(uint16_t champ, uint8_t v) { Octet(Lineaire(SegmentBda, champ), v); }
    void MotBda(uint16_t champ, uint16_t v) { Mot(Lineaire(SegmentBda, champ), v); }

    uint8_t* Donnees() { return octets_; }
    const uint8_t* Donnees() const { return octets_; }

private:
    uint8_t* octets_;
};

}  // namespace pc
