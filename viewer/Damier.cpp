/*
 * Blends a pixel over a grey computed from its coordinates, so no background is stored; adding 127
 * before dividing by 255 rounds the result to nearest.
 */
#include "Damier.h"

namespace visionneuse {

uint8_t GrisDamier(uint32_t x, uint32_t y) { return ((x / CoteCase + y / CoteCase) & 1) == 0 ? GrisClair : GrisFonce; }

Couleur SurDamier(Couleur c, uint8_t alpha, uint32_t x, uint32_t y) {
    if (alpha == 255) return c;
    const unsigned gris = GrisDamier(x, y), a = alpha, fond = (255 - a) * gris;
    auto melange = [&](uint8_t v) { return static_cast<uint8_t>((v * a + fond + 127) / 255); };
    return {melange(c.r), melange(c.g), melange(c.b)};
}

}  // namespace visionneuse
