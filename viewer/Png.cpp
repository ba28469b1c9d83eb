/*
 * Turns a PNG held in memory into a direct-colour image with alpha. EstPng compares the leading
 * bytes, LitApercuPng takes the size and depth from fixed header positions, and LitPng has libpng
 * decode the rest. The raw header is read first because its bits a pixel go into the check on
 * unpacked size, made before the pixel buffer is allocated.
 */
#include "Png.h"

#include <algorithm>

#include "Lecteur.h"
#include "png_demande.h"

namespace visionneuse {

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr const char* SansLibpng = "libpng introuvable";
// Deflate gives at most 1032 bytes a byte.
constexpr uint64_t ExpansionDeflate = 1032;

// Frees what libpng holds, whatever way the decoding ends.
struct Liberation {
    const png_demande::Fonctions& png;
    png_image& image;
    ~Liberation() { png.image_free(&image); }
};

unsigned Canaux(uint8_t typeCouleur) {
    switch (typeCouleur) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

}  // namespace

bool EstPng(std::span<const uint8_t> octets) {
    return octets.size() >= sizeof Signature && std::equal(std::begin(Signature), std::end(Signature), octets.begin());
}

ApercuPng LitApercuPng(std::span<const uint8_t> octets) {
    Lecteur lecteur(octets);
    // The 8 signature bytes, then the first chunk's length and type, put the width at byte 16.
    lecteur.Place(16);
    ApercuPng apercu;
    apercu.largeur = lecteur.DoubleBe();
    apercu.hauteur = lecteur.DoubleBe();
    const uint8_t profondeur = lecteur.Octet();
    // Depth counts bits a sample: 8 bits with colour type 6 give 8 * 4 = 32.
    apercu.bits = profondeur * Canaux(lecteur.Octet());
    return apercu;
}

Image LitPng(std::span<const uint8_t> octets) {
    const ApercuPng apercu = LitApercuPng(octets);
    const png_demande::Fonctions* f = png_demande::Png();
    if (f == nullptr) Echoue(SansLibpng);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Set up before the first read, so that each Echoue below still frees libpng's data.
    Liberation liberation{*f, png};
    if (!f->image_begin_read_from_memory(&png, octets.data(), octets.size())) Echoue(FichierEndommage);
    VerifieDimensions(png.width, png.height);
    // Filtered rows: a filter byte and the packed pixels.
    VerifieExpansion(uint64_t{png.height} * (1 + (uint64_t{png.width} * apercu.bits + 7) / 8), octets.size(),
                     ExpansionDeflate);
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rvba(PNG_IMAGE_SIZE(png));
    if (!f->image_finish_read(&png, nullptr, rvba.data(), 0, nullptr)) Echoue(FichierEndommage);
    Image image = ImageRvb(static_cast<int>(png.width), static_cast<int>(png.height));
    Octets& alpha = Alpha(image);
    // Pixel 2 takes its colour from bytes 8 to 10 and its alpha from byte 11.
    for (size_t i = 0; i < alpha.size(); ++i) {
        std::copy_n(&rvba[4 * i], 3, &image.pixels[3 * i]);
        alpha[i] = rvba[4 * i + 3];
    }
    OteAlphaOpaque(image);
    return image;
}

}  // namespace visionneuse
