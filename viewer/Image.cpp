/*
 * Builds the pixel buffers the decoders fill and stops a decode when a size check fails, by
 * throwing an Echec that Protege turns into an error result. Whether the palette is empty decides
 * how the pixel bytes are read, one index or three colour bytes each, so helpers that change the
 * palette keep both in step. Alpha is a separate plane of one byte a pixel, which a change of
 * pixel format leaves alone.
 */
#include "Image.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VIZLOT_SSSE3 1
#endif

namespace visionneuse {

// Echec keeps the pointer and not a copy, so the text must outlive the unwinding, as the string
// constants of Image.h do.
void Echoue(const char* message) { throw Echec{message}; }

void VerifieDimensions(int64_t largeur, int64_t hauteur) {
    if (largeur < 1 || hauteur < 1) Echoue(FichierEndommage);
    // The signs are checked first, since a negative size cast to unsigned would become huge. 8192
    // x 8192 is exactly PixelsMax and passes; 8192 x 8193 is refused.
    if (static_cast<uint64_t>(largeur) * static_cast<uint64_t>(hauteur) > PixelsMax) Echoue(ImageTropGrande);
}

void VerifiePresence(uint64_t necessaires, uint64_t presents) {
    if (necessaires > presents) Echoue(FichierTronque);
}

void VerifieExpansion(uint64_t decodes, uint64_t presents, uint64_t facteur) {
    if (decodes > presents * facteur) Echoue(FichierTronque);
}

Image ImageIndexee(int largeur, int hauteur, std::vector<Couleur> palette) {
    Image image;
    image.largeur = largeur;
    image.hauteur = hauteur;
    image.palette = std::move(palette);
    image.pixels.assign(static_cast<size_t>(largeur) * hauteur, 0);
    return image;
}

Image ImageRvb(int largeur, int hauteur) {
    Image image;
    image.largeur = largeur;
    image.hauteur = hauteur;
    image.pixels.assign(static_cast<size_t>(largeur) * hauteur * 3, 0);
    return image;
}

void CompletePalette(std::vector<Couleur>& palette, size_t n) {
    if (palette.size() < n) palette.resize(n);
}

std::vector<Couleur> PaletteGrise(size_t n) {
    std::vector<Couleur> palette(n);
    for (size_t i = 0; i < n; ++i) {
        // The last entry must reach 255, hence n - 1: four entries give 0, 85, 170, 255. A single
        // entry would divide by zero, so it is set to black.
        const uint8_t v = n > 1 ? Etend(static_cast<uint32_t>(i), static_cast<uint32_t>(n - 1)) : 0;
        palette[i] = {v, v, v};
    }
    return palette;
}

int IndexNoir(const std::vector<Couleur>& palette) {
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i] == Couleur{}) return static_cast<int>(i);
    }
    return -1;
}

void VersRvb(Image& image) {
    if (!image.Indexee()) return;
    const size_t n = image.pixels.size();
    // These bytes start uninitialised; the loop below writes all three of each pixel. Indexes are
    // not checked against the palette, which must cover them.
    Octets rvb(n * 3);
    // Locals, which the bytes written cannot alias.
    const uint8_t* const index = image.pixels.data();
    const Couleur* const palette = image.palette.data();
    uint8_t* const p = rvb.data();
    for (size_t i = 0; i < n; ++i) {
        const Couleur c = palette[index[i]];
        p[3 * i] = c.r;
        p[3 * i + 1] = c.g;
        p[3 * i + 2] = c.b;
    }
    // Pixels and palette change together: emptying the palette is what marks the image as direct
    // colour.
    image.pixels = std::move(rvb);
    image.palette.clear();
}

Octets& Alpha(Image& image) {
    if (image.alpha.empty()) image.alpha.assign(static_cast<size_t>(image.largeur) * image.hauteur, 255);
    return image.alpha;
}

void OteAlphaOpaque(Image& image) {
    if (std::all_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a == 255; })) image.alpha.clear();
}

void GardeAlphaUtile(Image& image) {
    // The all-zero test also holds for an empty plane, where clearing changes nothing.
    if (std::all_of(image.alpha.begin(), image.alpha.end(), [](uint8_t a) { return a == 0; })) image.alpha.clear();
    OteAlphaOpaque(image);
}

void NoircitLignes(Image& image, int debut, int fin) {
    // Leaves before the palette is touched, so a complete image gains no black entry and is not
    // converted.
    if (debut >= fin) return;
    if (image.Indexee() && IndexNoir(image.palette) < 0) {
        // An index is one byte, so a full palette of 256 has no room for black.
        if (image.palette.size() < 256) image.palette.push_back({});
        else VersRvb(image);
    }
    // Computed after the possible conversion, which takes a pixel from one byte to three.
    const size_t octets = static_cast<size_t>(image.largeur) * image.OctetsParPixel();
    // One byte value fills either format: the black index, or 0 for red, green and blue alike.
    const auto noir = static_cast<uint8_t>(image.Indexee() ? IndexNoir(image.palette) : 0);
    std::fill(image.Ligne(debut), image.Ligne(debut) + octets * static_cast<size_t>(fin - debut), noir);
    if (image.Transparente()) {
        std::fill_n(image.alpha.begin() + static_cast<ptrdiff_t>(debut) * image.largeur,
                    static_cast<size_t>(fin - debut) * image.largeur, 0);
    }
}

namespace {

void InverseOctets(const uint8_t* source, size_t n, uint8_t* destination) {
    for (size_t i = 0; i < n; ++i, source += 3, destination += 3) {
        // Saved first, because in place the next line overwrites it.
        const uint8_t premier = source[0];
        destination[0] = source[2];
        destination[1] = source[1];
        destination[2] = premier;
    }
}

#ifdef VIZLOT_SSSE3
// Five pixels a shuffle, 16 bytes loaded and stored: the sixteenth byte
// is the next pixel's first, written as it was read (in place) or before
// the next step reads it. Six pixels left at least keep every load and
// store inside the n pixels.
__attribute__((target("ssse3"))) void InverseSsse3(const uint8_t* source, size_t n, uint8_t* destination) {
    const __m128i ordre = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t i = 0;
    // With n = 12, steps run at i = 0 and 5, and the last two pixels go to the plain loop.
    for (; i + 6 <= n; i += 5, source += 15, destination += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_shuffle_epi8(v, ordre));
    }
    InverseOctets(source, n - i, destination);
}
#endif

}  // namespace

void InverseTriplets(const uint8_t* source, size_t n, uint8_t* destination) {
#ifdef VIZLOT_SSSE3
    // One CPUID, at the first call: the compiler's feature check would run
    // a series of them at every start of the program, each one a trip out
    // of a virtual machine.
    static const bool ssse3 = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
    }();
    if (ssse3) return InverseSsse3(source, n, destination);
#endif
    InverseOctets(source, n, destination);
}

int Profondeur(const Image& image) {
    if (!image.Indexee()) return image.Transparente() ? 32 : 24;
    // The smallest depth whose indexes cover the palette: 16 entries give 4 bits, 17 give 5.
    int bits = 1;
    while (bits < 8 && (size_t{1} << bits) < image.palette.size()) ++bits;
    return bits;
}

}  // namespace visionneuse
