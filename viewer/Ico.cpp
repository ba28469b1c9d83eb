#include "Ico.h"

#include <algorithm>
#include <optional>

#include "Bmp.h"
#include "Lecteur.h"
#include "Png.h"

namespace visionneuse {

namespace {

// `donnees` views the caller's bytes from the start of the entry to the end of the file, not to
// the end of the entry.
struct Entree {
    std::span<const uint8_t> donnees;
    uint64_t pixels = 0;
    unsigned bits = 0;
};

// The entry's size and depth from its own header; nothing if unreadable.
std::optional<Entree> DecritEntree(std::span<const uint8_t> donnees) {
    try {
        if (EstPng(donnees)) {
            const ApercuPng apercu = LitApercuPng(donnees);
            return Entree{donnees, static_cast<uint64_t>(apercu.largeur) * static_cast<uint64_t>(apercu.hauteur),
                          apercu.bits};
        }
        Lecteur lecteur(donnees);
        const EnTeteDib entete = LitEnTeteDib(lecteur);
        // A negative width counts as 0 pixels, so the entry loses to one that has pixels.
        const uint64_t largeur = static_cast<uint64_t>(std::max<int64_t>(entete.largeur, 0));
        // The stored height covers the colour rows and the mask rows, so a 32 x 32 icon says 64
        // and counts 1024 pixels.
        return Entree{donnees, largeur * static_cast<uint64_t>(entete.hauteur / 2), entete.bits};
    } catch (const Echec&) {
        return std::nullopt;
    }
}

Entree ChoisitEntree(std::span<const uint8_t> octets) {
    Lecteur lecteur(octets);
    lecteur.Place(4);
    const uint16_t n = lecteur.MotLe();
    std::optional<Entree> meilleure;
    for (uint16_t i = 0; i < n; ++i) {
        // The entry's own header says how long it is; the directory's byte
        // count is not trusted.
        lecteur.Place(6 + 16 * size_t{i} + 12);
        // Entry 0 keeps its data offset at byte 18, entry 1 at byte 34.
        const uint32_t position = lecteur.DoubleLe();
        if (position >= octets.size()) continue;
        const auto entree = DecritEntree(octets.subspan(position));
        if (!entree) continue;
        // Strict comparisons: a later entry that is equal in both pixels and bits does not replace
        // the earlier one.
        if (!meilleure || entree->pixels > meilleure->pixels ||
            (entree->pixels == meilleure->pixels && entree->bits > meilleure->bits))
            meilleure = entree;
    }
    if (!meilleure) Echoue(FichierEndommage);
    return *meilleure;
}

bool AlphaPresent(std::span<const uint8_t> bits, uint64_t octets) {
    // The alpha is the fourth byte of each 32-bit pixel. `octets` must not exceed the size of
    // `bits`, as the index is not checked here.
    for (uint64_t i = 3; i < octets; i += 4) {
        if (bits[i] != 0) return true;
    }
    return false;
}

// Whether a row of the mask has a set bit among its pixels' (not in the
// padding after them).
bool RangeeMasquee(const uint8_t* rangee, int largeur) {
    const auto entiers = static_cast<size_t>(largeur / 8);
    if (std::any_of(rangee, rangee + entiers, [](uint8_t o) { return o != 0; })) return true;
    const int reste = largeur % 8;
    return reste != 0 && (rangee[entiers] & static_cast<uint8_t>(0xFF00 >> reste)) != 0;
}

// The first `lignes` rows of the AND mask (in the file's order): a set bit
// is a transparent pixel. A mask with none leaves the picture opaque.
void AppliqueMasque(Image& image, const EnTeteDib& e, std::span<const uint8_t> masque, int lignes) {
    const uint64_t ligne = OctetsParLigne(image.largeur, 1);
    bool masquee = false;
    for (int y = 0; y < lignes && !masquee; ++y) masquee = RangeeMasquee(masque.data() + y * ligne, image.largeur);
    if (!masquee) return;
    Octets& alpha = Alpha(image);
    for (int y = 0; y < lignes; ++y) {
        const uint8_t* source = masque.data() + y * ligne;
        uint8_t* a = alpha.data() + static_cast<size_t>(e.basEnHaut ? image.hauteur - 1 - y : y) * image.largeur;
        for (int x = 0; x < image.largeur; ++x) a[x] = ChampMsb(source, x, 1) ? 0 : 255;
    }
    OteAlphaOpaque(image);
}

// The DIB of an entry: height doubled, colour bits, then the AND mask. A
// cut in the colour bits leaves the rows missing transparent; a cut in the
// mask leaves the rows it lacks opaque.
Image LitDibIcone(std::span<const uint8_t> dib, bool& tronque) {
    Lecteur lecteur(dib);
    const EnTeteDib e = LitEnTeteDib(lecteur);
    if (e.compression == DibRle8 || e.compression == DibRle4) Echoue(VarianteIconeRle);
    const int64_t hauteur = e.hauteur / 2;
    VerifieDimensions(e.largeur, hauteur);
    const auto h = static_cast<int>(hauteur);
    const auto bits = dib.subspan(lecteur.Position());
    Image image = LitBitsDib(e, static_cast<int>(e.largeur), h, bits, &tronque);
    VersRvb(image);
    const uint64_t ligneCouleurs = OctetsParLigne(e.largeur, e.bits), tailleCouleurs = ligneCouleurs * hauteur;
    if (bits.size() < tailleCouleurs) {
        const auto lignes = static_cast<int>(bits.size() / ligneCouleurs);
        Alpha(image);
        if (e.basEnHaut) NoircitLignes(image, 0, h - lignes);
        else NoircitLignes(image, lignes, h);
        return image;
    }
    // A 32-bit bitmap with any alpha uses it and not the mask.
    if (e.bits == 32 && AlphaPresent(bits, tailleCouleurs)) return image;
    const auto masque = bits.subspan(tailleCouleurs);
    const uint64_t ligneMasque = OctetsParLigne(e.largeur, 1);
    if (e.bits == 32 && masque.size() < ligneMasque * hauteur) return image;
    const auto lignes = static_cast<int>(std::min<uint64_t>(hauteur, masque.size() / ligneMasque));
    if (lignes < h) tronque = true;
    AppliqueMasque(image, e, masque, lignes);
    return image;
}

}  // namespace

Decodage DecodeIco(std::span<const uint8_t> octets) {
    return Protege([&] {
        Lecteur lecteur(octets);
        const uint16_t reserve = lecteur.MotLe();
        const uint16_t type = lecteur.MotLe();
        const uint16_t n = lecteur.MotLe();
        if (reserve != 0 || (type != 1 && type != 2) || n == 0) Echoue(FormatNonReconnu);
        const Entree entree = ChoisitEntree(octets);
        if (EstPng(entree.donnees)) return Decodage{LitPng(entree.donnees), {}, {}};
        bool tronque = false;
        Decodage d{LitDibIcone(entree.donnees, tronque), {}, {}};
        d.tronque = tronque;
        d.profondeur = static_cast<int>(entree.bits);
        return d;
    });
}

}  // namespace visionneuse
