/*
 * Bounds-checked reads of little- and big-endian numbers from a byte span. The number readers all
 * take their bytes through Bloc, so a read that does not fit fails there, before the position
 * moves.
 */
#include "Lecteur.h"

#include "Image.h"

namespace visionneuse {

uint8_t Lecteur::Octet() { return Bloc(1)[0]; }

uint16_t Lecteur::MotLe() {
    const auto b = Bloc(2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint16_t Lecteur::MotBe() {
    const auto b = Bloc(2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint32_t Lecteur::DoubleLe() {
    const auto b = Bloc(4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint32_t Lecteur::DoubleBe() {
    const auto b = Bloc(4);
    return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

std::span<const uint8_t> Lecteur::Bloc(size_t n) {
    // Compared with what is left, since position_ + n could wrap for a huge n.
    if (n > Reste()) Echoue(FichierTronque);
    const auto bloc = octets_.subspan(position_, n);
    position_ += n;
    return bloc;
}

void Lecteur::Place(size_t position) {
    if (position > octets_.size()) Echoue(FichierTronque);
    position_ = position;
}

}  // namespace visionneuse
