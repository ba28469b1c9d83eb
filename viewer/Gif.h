// GIF files (87a and 89a), LZW minimum code sizes 2 to 11, decoded here. A
// still image stays palettised on its logical screen; an animation gives
// every frame composed on the screen with the disposal methods, with its
// delay (0 and 1 centisecond shown as 100 ms), up to OctetsTramesMax bytes
// in all (a screen too large for two such frames shows its first frame
// still). The transparent index, indices beyond 255, the pixels that a
// frame's data leaves out and the part of the screen that no frame covers
// are transparent; parts of a frame outside the screen are cut off. A later
// frame that is damaged or cut short ends the animation.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeGif(std::span<const uint8_t> octets);

}  // namespace visionneuse
