/*
 * Decodes a headerless dump whose length alone tells whether a palette comes before the pixels.
 */
#include "Raw.h"

#include <algorithm>

namespace visionneuse {

namespace {

constexpr int Largeur = 320, Hauteur = 200;
constexpr size_t TaillePixels = Largeur * Hauteur;
constexpr size_t TaillePalette = 768;

std::vector<Couleur> PaletteVga(std::span<const uint8_t> octets) {
    std::vector<Couleur> palette;
    // Repeats the top two of the six bits at the bottom, so that 0 stays 0 and 63 becomes 252 + 3
    // = 255.
    const auto etend = [](uint8_t v) { return static_cast<uint8_t>((v & 63) << 2 | (v & 63) >> 4); };
    for (size_t i = 0; i < TaillePalette; i += 3)
        palette.push_back({etend(octets[i]), etend(octets[i + 1]), etend(octets[i + 2])});
    return palette;
}

}  // namespace

Decodage DecodeRaw(std::span<const uint8_t> octets) {
    return Protege([&] {
        if (octets.size() != TaillePixels && octets.size() != TaillePalette + TaillePixels) Echoue(TailleRawInconnue);
        const bool avecPalette = octets.size() != TaillePixels;
        Image image = ImageIndexee(Largeur, Hauteur, avecPalette ? PaletteVga(octets) : PaletteGrise(256));
        // Counted from the end, the pixels are found the same way with or without a palette.
        std::copy(octets.end() - TaillePixels, octets.end(), image.pixels.begin());
        return image;
    });
}

}  // namespace visionneuse
