// The video BIOS's 8x8 font, CP437 codes 0 to 255, eight row bytes each
// (bit 7 the leftmost pixel), taken from the VGA BIOS image at build time
// (police8x8.cpp in the build folder).
#pragma once

#include <cstdint>

namespace pc {

extern const uint8_t Police8x8[2048];

}  // namespace pc
