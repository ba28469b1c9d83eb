// How Monstra shows an image: a VBE mode of the card that holds it (an
// 8-bit mode with the image's palette for palettised images, the deepest
// direct-colour mode otherwise, never below 640x480), the image centred,
// scaled down with its aspect kept when no mode holds it.
#pragma once

#include <cstdint>
#include <string>

#include "Image.h"

namespace visionneuse {

struct ModeChoisi {
    uint16_t numero = 0;
    uint16_t largeur = 0;
    uint16_t hauteur = 0;
    uint8_t bits = 0;
};

// Chooses among the card's modes; false when none will do.
bool ChoisitMode(const Image& image, ModeChoisi& mode);

// Starts the mode and draws the image; false with a message on failure.
bool Affiche(const Image& image, const ModeChoisi& mode, std::string& erreur);

}  // namespace visionneuse
