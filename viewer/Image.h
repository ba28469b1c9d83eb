// A decoded image, the outcome of a decoder, and the checks and helpers
// that every decoder shares.
//
// Transparency: a decoder gives every pixel that its file marks as
// transparent or partly transparent an alpha value (GIF's transparent index
// and the part of the logical screen that a frame leaves uncovered, the AND
// mask and alpha of ICO and CUR bitmaps and their PNG entries, the alpha of
// BMP and TGA files when it is not all zero, pixels that a BMP RLE stream
// skips, the mask plane and transparent colour of ILBM). The viewer shows
// those pixels over a checkerboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "GrandsTampons.h"

namespace visionneuse {

struct Couleur {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Couleur&) const = default;
};

struct Image {
    int largeur = 0;
    int hauteur = 0;
    // Palettised: one index a pixel, and the palette has an entry for every
    // index that can occur (at most 256). Direct colour: an empty palette
    // and three bytes a pixel, red, green, blue. Rows from top to bottom.
    std::vector<Couleur> palette;
    Octets pixels;
    // Empty when every pixel is opaque; otherwise one byte a pixel, 0 fully
    // transparent to 255 opaque, not premultiplied.
    Octets alpha;

    bool Indexee() const { return !palette.empty(); }
    bool Transparente() const { return !alpha.empty(); }
    int OctetsParPixel() const { return Indexee() ? 1 : 3; }
    uint8_t* Ligne(int y) { return pixels.data() + static_cast<size_t>(y) * largeur * OctetsParPixel(); }
    const uint8_t* Ligne(int y) const { return pixels.data() + static_cast<size_t>(y) * largeur * OctetsParPixel(); }
    void PoseRvb(int x, int y, Couleur c) {
        uint8_t* p = Ligne(y) + 3 * x;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

// One frame of an animation: the whole logical screen as it stands once
// the frame is drawn (the previous frames' disposal applied), and how long
// it stays.
struct Trame {
    Image image;
    int delaiMs = 0;
};

// The image, or a short French message in code page 437. An animation also
// lists every frame, the first (which is `image`) included; a still image
// leaves `trames` empty.
struct Decodage {
    std::optional<Image> image;
    std::string erreur;
    std::vector<Trame> trames;
    // How many times the frames play, 0 for ever.
    uint32_t lectures = 0;
    // The file ended early: what was decoded, the rest black or transparent.
    bool tronque = false;
    // Bits a pixel in the file, 0 when the decoder does not say.
    int profondeur = 0;
};

// Messages, CP437.
inline constexpr const char* FichierTronque = "Fichier tronqu\x82";
inline constexpr const char* FichierVide = "Fichier vide";
inline constexpr const char* FormatNonReconnu = "Format non reconnu";
inline constexpr const char* FichierEndommage = "Fichier endommag\x82";
// Valid files of a variant that the viewer does not decode.
#define VARIANTE(texte) "Variante non prise en charge : " texte
inline constexpr const char* VarianteJpeg = VARIANTE("compression JPEG");
inline constexpr const char* VariantePng = VARIANTE("compression PNG");
inline constexpr const char* VarianteHuffman = VARIANTE("compression Huffman 1D");
inline constexpr const char* VarianteRle24 = VARIANTE("RLE 24 bits");
inline constexpr const char* VarianteIconesOs2 = VARIANTE("tableau d'ic\x93nes OS/2");
inline constexpr const char* VarianteIconeRle = VARIANTE("ic\x93ne compress\202e");
inline constexpr const char* VarianteTgaEntrelace = VARIANTE("TGA entrelac\x82");
inline constexpr const char* VariantePcxProfondeur = VARIANTE("profondeur PCX");
inline constexpr const char* VarianteIlbmProfondeur = VARIANTE("profondeur ILBM");
inline constexpr const char* VariantePbmProfondeur = VARIANTE("profondeur PBM");
inline constexpr const char* VarianteIffVerticale = VARIANTE("compression verticale IFF");
inline constexpr const char* VarianteIffCompression = VARIANTE("compression IFF inconnue");
#undef VARIANTE
inline constexpr const char* ImageTropGrande = "Image trop grande (plus de 64 m\x82gapixels)";
inline constexpr const char* MemoireInsuffisante = "M\x82moire insuffisante";

inline constexpr uint64_t PixelsMax = uint64_t{64} << 20;
// An animation keeps at most this many frames, and its composed frames
// (colour and alpha) at most the bytes of 24 frames of the largest screen
// shown, 1280x1024.
inline constexpr size_t TramesMax = 65536;
inline constexpr uint64_t OctetsTramesMax = uint64_t{1280} * 1024 * 4 * 24;

// A decoder's way out: thrown inside the decoders, caught by Protege.
struct Echec {
    const char* message;
};
[[noreturn]] void Echoue(const char* message);

// Runs a decoder body; no exception leaves it.
template <typename Corps>
Decodage Protege(Corps&& corps) noexcept {
    try {
        if constexpr (std::is_same_v<decltype(corps()), Decodage>) {
            return corps();
        } else {
            return Decodage{corps(), {}, {}};
        }
    } catch (const Echec& e) {
        return Decodage{std::nullopt, e.message, {}};
    } catch (const std::bad_alloc&) {
        return Decodage{std::nullopt, MemoireInsuffisante, {}};
    }
}

// Width and height at least 1, and at most PixelsMax pixels.
void VerifieDimensions(int64_t largeur, int64_t hauteur);
// The file holds at least the bytes needed.
void VerifiePresence(uint64_t necessaires, uint64_t presents);
// Compressed data of `presents` bytes can give at most `facteur` bytes each:
// refuses a claimed size that the data cannot fill, before any allocation.
void VerifieExpansion(uint64_t decodes, uint64_t presents, uint64_t facteur);

Image ImageIndexee(int largeur, int hauteur, std::vector<Couleur> palette);
Image ImageRvb(int largeur, int hauteur);

// The palette grown with black entries to n entries.
void CompletePalette(std::vector<Couleur>& palette, size_t n);
std::vector<Couleur> PaletteGrise(size_t n);
// The first black entry of a palette, or -1.
int IndexNoir(const std::vector<Couleur>& palette);
// A palettised image turned into direct colour (no change otherwise).
void VersRvb(Image& image);
// The alpha plane, made fully opaque first when the image has none.
Octets& Alpha(Image& image);
// Drops an alpha plane in which every pixel is opaque.
void OteAlphaOpaque(Image& image);
// For alpha that a file may leave unused: drops an alpha plane that is all
// zero, or all opaque.
void GardeAlphaUtile(Image& image);

// Rows debut to fin (excluded) made black, or transparent in an image
// with alpha: a palettised image through a black entry (added when the
// palette has room for one), else in direct colour.
void NoircitLignes(Image& image, int debut, int fin);

// The bits a pixel that an image needs: its palette's, or 24 (32 with
// alpha) for direct colour.
int Profondeur(const Image& image);

// n pixels of three bytes with their first and third bytes swapped (blue,
// green, red into red, green, blue). The destination may be the source,
// or start before it.
void InverseTriplets(const uint8_t* source, size_t n, uint8_t* destination);

// v of 0..maximum scaled to 0..255, rounded.
inline uint8_t Etend(uint32_t v, uint32_t maximum) {
    return static_cast<uint8_t>((uint64_t{v} * 255 + maximum / 2) / maximum);
}

}  // namespace visionneuse
