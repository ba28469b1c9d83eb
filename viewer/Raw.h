// RAW files, headerless 320x200 pictures told apart by their size:
// 64,000 bytes are 8-bit grey levels; 64,768 bytes are a 768-byte palette
// of 6-bit VGA values (red, green, blue; the top two bits of each byte are
// ignored, as the DAC does) followed by 64,000 palette indices. Rows from
// top to bottom. Any other size is refused.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

inline constexpr const char* TailleRawInconnue = "Fichier RAW de taille inconnue (64000 ou 64768 octets attendus)";

Decodage DecodeRaw(std::span<const uint8_t> octets);

}  // namespace visionneuse
