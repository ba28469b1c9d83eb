// What part of the picture is on screen and how large: fitted (scaled down
// with its aspect kept, or enlarged by a whole factor) or at 1:1, moved
// with the keys while it is larger than the screen.
#pragma once

#include <cstdint>

namespace visionneuse {

// The picture's place on screen: the rectangle it covers, and the part of
// the picture drawn into it (source origin and extent, in image pixels).
struct Cadre {
    uint32_t x = 0, y = 0, largeur = 0, hauteur = 0;
    uint32_t origineX = 0, origineY = 0, etendueX = 0, etendueY = 0;
};

class Vue {
public:
    Vue(uint32_t largeurImage, uint32_t hauteurImage, uint32_t largeurEcran, uint32_t hauteurEcran);

    enum class Suite { Rien, Redessine, Termine };
    // What a key (AH scan code, AL character) does to the view.
    Suite Touche(uint16_t touche);

    Cadre Place() const;

private:
    bool Defile(bool horizontal) const;
    bool Deplace(int64_t dx, int64_t dy);
    Cadre Ajuste() const;

    uint32_t largeurImage_, hauteurImage_, largeurEcran_, hauteurEcran_;
    bool unePourUne_ = false;
    int64_t x_ = 0, y_ = 0;  // the shown part's top-left at 1:1
};

}  // namespace visionneuse
