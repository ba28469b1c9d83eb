#include "Gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace visionneuse {

namespace {

// An LZW code of 12 bits gives at most 4096 pixels.
constexpr uint64_t ExpansionLzw = 4096;

struct Source {
    std::span<const uint8_t> octets;
    size_t position = 0;
};

// giflib's input: never more than what is left.
int LitSource(GifFileType* gif, GifByteType* destination, int n) {
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t k = std::min(static_cast<size_t>(std::max(n, 0)), source->octets.size() - source->position);
    if (k > 0) std::memcpy(destination, source->octets.data() + source->position, k);
    source->position += k;
    return static_cast<int>(k);
}

struct Fermeture {
    void operator()(GifFileType* gif) const {
        int erreur = 0;
        DGifCloseFile(gif, &erreur);
    }
};
using Gif = std::unique_ptr<GifFileType, Fermeture>;

[[noreturn]] void EchoueGif(int erreur) { Echoue(erreur == D_GIF_ERR_READ_FAILED ? FichierTronque : FichierEndommage); }

void Verifie(const Gif& gif, int statut) {
    if (statut == GIF_ERROR) EchoueGif(gif->Error);
}

// An extension block; gives the transparent index of a graphic control
// extension, or `transparent` unchanged.
int LitExtension(const Gif& gif, int transparent) {
    int code = 0;
    GifByteType* bloc = nullptr;
    Verifie(gif, DGifGetExtension(gif.get(), &code, &bloc));
    if (code == GRAPHICS_EXT_FUNC_CODE && bloc != nullptr && bloc[0] >= 4) transparent = (bloc[1] & 1) ? bloc[4] : -1;
    while (bloc != nullptr) Verifie(gif, DGifGetExtensionNext(gif.get(), &bloc));
    return transparent;
}

std::vector<Couleur> Palette(const ColorMapObject& carte) {
    std::vector<Couleur> palette;
    for (int i = 0; i < std::min(carte.ColorCount, 256); ++i)
        palette.push_back({carte.Colors[i].Red, carte.Colors[i].Green, carte.Colors[i].Blue});
    CompletePalette(palette, 256);
    return palette;
}

// The frame's rows in the order they are stored.
std::vector<int> OrdreLignes(int hauteur, bool entrelace) {
    std::vector<int> ordre;
    if (!entrelace) {
        for (int y = 0; y < hauteur; ++y) ordre.push_back(y);
        return ordre;
    }
    constexpr int debut[4] = {0, 4, 2, 1}, pas[4] = {8, 8, 4, 2};
    for (int passe = 0; passe < 4; ++passe) {
        for (int y = debut[passe]; y < hauteur; y += pas[passe]) ordre.push_back(y);
    }
    return ordre;
}

Image LitPremiereImage(const Gif& gif, int transparent, uint64_t tailleFichier) {
    Verifie(gif, DGifGetImageDesc(gif.get()));
    const GifImageDesc& cadre = gif->Image;
    const ColorMapObject* carte = cadre.ColorMap != nullptr ? cadre.ColorMap : gif->SColorMap;
    if (cadre.Width < 1 || cadre.Height < 1 || carte == nullptr) Echoue(FichierEndommage);
    VerifieExpansion(uint64_t{static_cast<uint32_t>(cadre.Width)} * static_cast<uint32_t>(cadre.Height), tailleFichier,
                     ExpansionLzw);
    std::vector<Couleur> palette = Palette(*carte);
    if (transparent >= 0) palette[transparent] = Couleur{};
    const int fond = transparent >= 0 ? transparent : IndexNoir(palette);
    Image image = ImageIndexee(gif->SWidth, gif->SHeight, std::move(palette));
    std::fill(image.pixels.begin(), image.pixels.end(), static_cast<uint8_t>(std::max(fond, 0)));
    std::vector<uint8_t> horsCadre(fond < 0 ? image.pixels.size() : 0, 1);
    std::vector<GifPixelType> ligne(cadre.Width);
    for (const int y : OrdreLignes(cadre.Height, cadre.Interlace)) {
        Verifie(gif, DGifGetLine(gif.get(), ligne.data(), cadre.Width));
        const int yEcran = cadre.Top + y;
        if (yEcran >= image.hauteur) continue;
        const int largeur = std::min(cadre.Width, image.largeur - cadre.Left);
        if (largeur <= 0) continue;
        std::copy_n(ligne.begin(), largeur, image.Ligne(yEcran) + cadre.Left);
        if (!horsCadre.empty())
            std::fill_n(horsCadre.begin() + static_cast<size_t>(yEcran) * image.largeur + cadre.Left, largeur, 0);
    }
    Noircit(image, horsCadre);
    return image;
}

Image LitGif(std::span<const uint8_t> octets) {
    if (octets.size() < 6 ||
        (std::memcmp(octets.data(), "GIF87a", 6) != 0 && std::memcmp(octets.data(), "GIF89a", 6) != 0))
        Echoue(FormatNonReconnu);
    Source source{octets};
    int erreur = 0;
    const Gif gif(DGifOpen(&source, LitSource, &erreur));
    if (!gif) EchoueGif(erreur);
    VerifieDimensions(gif->SWidth, gif->SHeight);
    VerifieExpansion(uint64_t{static_cast<uint32_t>(gif->SWidth)} * static_cast<uint32_t>(gif->SHeight), octets.size(),
                     ExpansionLzw);
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Verifie(gif, DGifGetRecordType(gif.get(), &type));
        if (type == IMAGE_DESC_RECORD_TYPE) return LitPremiereImage(gif, transparent, octets.size());
        if (type != EXTENSION_RECORD_TYPE) Echoue(FichierEndommage);
        transparent = LitExtension(gif, transparent);
    }
}

}  // namespace

Decodage DecodeGif(std::span<const uint8_t> octets) {
    return Protege([&] { return LitGif(octets); });
}

}  // namespace visionneuse
