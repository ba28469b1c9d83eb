// Reads numbers and blocks from a byte buffer; a read past the end fails
// with "Fichier tronqué" (Echoue) instead of going out of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace visionneuse {

class Lecteur {
public:
    explicit Lecteur(std::span<const uint8_t> octets) : octets_(octets) {}

    uint8_t Octet();
    uint16_t MotLe();
    uint16_t MotBe();
    uint32_t DoubleLe();
    uint32_t DoubleBe();
    // The next n bytes.
    std::span<const uint8_t> Bloc(size_t n);
    void Saute(size_t n) { Bloc(n); }
    // Goes to an absolute position (at most the end).
    void Place(size_t position);

    size_t Position() const { return position_; }
    size_t Reste() const { return octets_.size() - position_; }
    bool Fin() const { return position_ == octets_.size(); }

private:
    std::span<const uint8_t> octets_;
    size_t position_ = 0;
};

// The field of `bits` bits (1, 2, 4 or 8) at position x of a row packed
// from the most significant bit on.
inline unsigned ChampMsb(const uint8_t* ligne, size_t x, unsigned bits) {
    const size_t bit = x * bits;
    return ligne[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
}

}  // namespace visionneuse
