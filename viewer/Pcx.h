// PCX files, versions 0 to 5, RLE or not: 1 bit in 1 to 4 planes at any
// width, 2 and 4 bits packed in one plane, 8 bits with the palette that
// follows the data (after a 0Ch byte), and 24 bits in 3 planes. Up to 16
// colours take the header's palette, or a standard one (black and white for
// 1 bit) when the header's palette is all black.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodePcx(std::span<const uint8_t> octets);

}  // namespace visionneuse
