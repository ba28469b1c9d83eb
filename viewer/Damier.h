// The checkerboard behind transparent pixels: two greys in squares of
// 8x8 screen pixels, the light one at the picture's top-left corner.
#pragma once

#include <cstdint>

#include "Image.h"

namespace visionneuse {

inline constexpr uint8_t GrisClair = 0xCC;
inline constexpr uint8_t GrisFonce = 0x99;
inline constexpr uint32_t CoteCase = 8;

// The grey at (x, y) of the shown picture, in screen pixels.
uint8_t GrisDamier(uint32_t x, uint32_t y);

// c with its alpha over the checkerboard at (x, y).
Couleur SurDamier(Couleur c, uint8_t alpha, uint32_t x, uint32_t y);

}  // namespace visionneuse
