// IFF pictures: ILBM (1 to 16 planes with a colour map, EHB, HAM with 3 to
// 16 planes, 24 planes) and PBM (one byte a pixel), uncompressed or
// ByteRun1, with their mask plane or transparent colour as alpha.
//
// PBM rows are padded to an even length, as Deluxe Paint writes them; a BODY
// that holds only width x height bytes is read without padding.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeLbm(std::span<const uint8_t> octets);

}  // namespace visionneuse
