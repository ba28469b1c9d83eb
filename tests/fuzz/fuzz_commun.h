// What every fuzz target checks on a decoded image: the sizes agree, every
// index has its palette entry, an alpha plane covers every pixel, and the
// frames of an animation are whole screens; an error always has its message.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "Image.h"

inline void VerifieImage(const visionneuse::Image& image) {
    const uint64_t pixels = static_cast<uint64_t>(image.largeur) * image.hauteur;
    if (image.largeur < 1 || image.hauteur < 1 || pixels > visionneuse::PixelsMax) std::abort();
    if (image.pixels.size() != pixels * image.OctetsParPixel() || image.palette.size() > 256) std::abort();
    if (!image.alpha.empty() && image.alpha.size() != pixels) std::abort();
    for (size_t i = 0; image.Indexee() && i < image.pixels.size(); ++i) {
        if (image.pixels[i] >= image.palette.size()) std::abort();
    }
}

inline void VerifieDecodage(const visionneuse::Decodage& d) {
    if (!d.image) {
        if (d.erreur.empty() || !d.trames.empty()) std::abort();
        return;
    }
    VerifieImage(*d.image);
    uint64_t octets = 0;
    for (const visionneuse::Trame& trame : d.trames) {
        VerifieImage(trame.image);
        if (trame.image.largeur != d.image->largeur || trame.image.hauteur != d.image->hauteur) std::abort();
        if (trame.delaiMs <= 0) std::abort();
        octets += trame.image.pixels.size() + trame.image.alpha.size();
    }
    if (octets > visionneuse::OctetsTramesMax || d.trames.size() > visionneuse::TramesMax) std::abort();
}
