// GIF files (87a and 89a): the first frame, placed on its logical screen,
// interlaced or not. giflib decodes the LZW data. The transparent index and
// the part of the screen that the frame leaves uncovered are black; parts of
// the frame outside the screen are cut off.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeGif(std::span<const uint8_t> octets);

}  // namespace visionneuse
