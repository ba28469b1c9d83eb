// TGA files: colour-mapped (types 1 and 9, 8-bit indices, a colour map of
// 15, 16, 24 or 32-bit entries that may start at any index), true colour
// (types 2 and 10, 15, 16, 24 or 32 bits) and grey (types 3 and 11, 8 bits,
// or 16 with alpha); alpha from 32-bit pixels and map entries and from
// 16-bit pixels with an attribute bit; RLE packets may run across rows; all
// four origins. The format has no signature, so the header's values are
// checked instead.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeTga(std::span<const uint8_t> octets);

}  // namespace visionneuse
