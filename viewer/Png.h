// PNG images inside icons, decoded by libpng, with their alpha.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

bool EstPng(std::span<const uint8_t> octets);
// Width, height and bits a pixel from the header (Echoue when unreadable).
struct ApercuPng {
    int64_t largeur = 0, hauteur = 0;
    unsigned bits = 0;
};
ApercuPng LitApercuPng(std::span<const uint8_t> octets);
// The image in direct colour with alpha; fails through Echoue.
Image LitPng(std::span<const uint8_t> octets);

}  // namespace visionneuse
