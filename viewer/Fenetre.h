// A VBE bank window of the mode on screen: frame offsets reached through
// the window's position (the window function, or 4F05h when the mode gives
// none), whole blocks moved each time the window is placed.
#pragma once

#include <cstdint>
#include <functional>

#include "InfoVbe.h"

namespace visionneuse {

class Fenetre {
public:
    enum class Acces { Lecture, Ecriture };

    Fenetre(const BlocMode& mode, Acces acces);

    // Bytes that no window position reaches (a granularity above the
    // window's size) are skipped; reading gives 0 for them.
    void Ecrit(uint32_t offset, const uint8_t* octets, uint32_t taille);
    void Lit(uint32_t offset, uint8_t* octets, uint32_t taille);
    // Writes as Ecrit does the bytes that remplit(from, bytes, n) gives,
    // one window's worth at a time.
    using Remplissage = std::function<void(uint32_t depuis, uint8_t* octets, uint32_t n)>;
    void Remplit(uint32_t offset, uint32_t taille, const Remplissage& remplit);

private:
    template <typename Copie>
    void Parcourt(uint32_t offset, uint32_t taille, Copie copie);
    void Positionne(uint16_t position);

    PointeurVbe fonction_;
    uint8_t numero_;
    uint32_t pas_;
    uint32_t taille_;
    uint16_t position_ = 0;
    bool positionnee_ = false;
};

}  // namespace visionneuse
