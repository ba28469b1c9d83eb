// Chooses the decoder by the file name's extension (bmp, cur, gif, ico,
// lbm, pcx, raw, tga, in any case); each decoder checks its format's
// signature where it has one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Image.h"

namespace visionneuse {

inline constexpr const char* TypeInconnu = "Type de fichier inconnu";

Decodage DecodeImage(std::string_view nomFichier, std::span<const uint8_t> octets);
// The same, handed the file's bytes: a decoder that can build its picture
// in them does, instead of taking fresh memory as large as the file.
Decodage DecodeImageSurPlace(std::string_view nomFichier, Octets octets);

// The extensions that have a decoder, in lower case.
std::vector<std::string> ExtensionsDecodees();

}  // namespace visionneuse
