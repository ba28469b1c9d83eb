// GIF files (87a and 89a), LZW minimum code sizes 2 to 11. A still image
// stays palettised on its logical screen; an animation gives every frame
// composed on the screen with the disposal methods. The transparent index,
// indices beyond 255 and the part of the screen that no frame covers are
// transparent; parts of a frame outside the screen are cut off.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeGif(std::span<const uint8_t> octets);

}  // namespace visionneuse
