// The 8x16 console font that draws text mode, CP437 codes 0 to 255,
// sixteen row bytes each (bit 7 the leftmost pixel), taken from a PSF1
// font at build time (police8x16.cpp in the build folder).
#pragma once

#include <cstdint>

namespace frontal {

extern const uint8_t Police8x16[4096];

}  // namespace frontal
