// The pictures Monstra shows: a still image, or the frames of an animated
// file with their delays, played in a loop until a key is waiting. Keys
// come from the keyboard BIOS (INT 16h AH=01h to look, AH=00h to read);
// the delays are waited out with INT 15h AH=86h.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Image.h"
#include "MonstraEcran.h"
#include "Vue.h"

namespace visionneuse {

class Animation {
public:
    // Takes the decoded image, or its frames, made ready for the screen.
    // Frames always show in direct colour: their palettes may differ.
    explicit Animation(Decodage decodage);

    const Image& Courante() const { return images_[courante_]; }
    bool Animee() const { return images_.size() > 1; }
    // The frame shown, from 1, and the number of frames.
    std::size_t Numero() const { return courante_ + 1; }
    std::size_t Nombre() const { return images_.size(); }

    // The next key (AH scan code, AL character). A still image just waits
    // for it; an animation goes on from frame to frame until one comes, or
    // until its plays are over, and then waits on its last frame.
    // `avantTrame` runs before each new frame is drawn.
    uint16_t JoueJusquaTouche(Ecran& ecran, const Vue& vue, const std::function<void()>& avantTrame = {});

    // The time a frame stays: its delay, or the usual 100 ms for delays
    // under 20 ms, which players treat as "as fast as you like".
    static uint32_t Delai(int delaiMs);

private:
    std::vector<Image> images_;
    std::vector<uint32_t> delais_;
    std::size_t courante_ = 0;
    uint32_t lectures_ = 0;  // 0: for ever
    uint32_t faites_ = 0;
};

}  // namespace visionneuse
