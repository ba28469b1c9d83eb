// The host keyboard under SDL: each key event becomes the word that the
// keyboard BIOS would store, from the key's position (US layout) and the
// shift states, with Alt + keypad character entry.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>

#include "touches.h"

namespace frontal {

// The PC key at the place of an SDL scancode; scan 0 when the PC keyboard
// has no key there that stores a code.
TouchePc ToucheDeScancode(SDL_Scancode scancode);

class ClavierSdl {
public:
    // A key pressed or repeated, with SDL's modifier state: the word to
    // queue, if any.
    std::optional<uint16_t> Appui(SDL_Scancode scancode, uint16_t modificateurs);
    // A key released: once no Alt is held, the character typed on the keypad.
    std::optional<uint16_t> Relache(SDL_Scancode scancode, uint16_t modificateurs);

private:
    uint8_t saisieAlt_ = 0;  // the value typed so far with Alt + keypad digits
};

}  // namespace frontal
