// ICO and CUR files: the entry with the most pixels, then the most bits a
// pixel (the first of equals), read as far as its own header says; BMP
// entries with their alpha or else their AND mask, PNG entries through
// libpng. The result is in direct colour. A cursor's hot spot is not used.
#pragma once

#include <cstdint>
#include <span>

#include "Image.h"

namespace visionneuse {

Decodage DecodeIco(std::span<const uint8_t> octets);

}  // namespace visionneuse
