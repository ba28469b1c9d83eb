// What every fuzz target checks on a decoded image: the sizes agree and
// every index has its palette entry; an error always has its message.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "Image.h"

inline void VerifieDecodage(const visionneuse::Decodage& d) {
    if (!d.image) {
        if (d.erreur.empty()) std::abort();
        return;
    }
    const visionneuse::Image& image = *d.image;
    const uint64_t pixels = static_cast<uint64_t>(image.largeur) * image.hauteur;
    if (image.largeur < 1 || image.hauteur < 1 || pixels > visionneuse::PixelsMax) std::abort();
    if (image.pixels.size() != pixels * image.OctetsParPixel() || image.palette.size() > 256) std::abort();
    for (size_t i = 0; image.Indexee() && i < image.pixels.size(); ++i) {
        if (image.pixels[i] >= image.palette.size()) std::abort();
    }
}
