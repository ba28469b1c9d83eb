// GIF decoder: pamtogif's files against giftopnm, frames placed on a larger
// screen or beyond it (written with giflib), transparency, bad files.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "Gif.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeGif;

int Ecrit(GifFileType* gif, const GifByteType* octets, int n) {
    auto* sortie = static_cast<Octets*>(gif->UserData);
    sortie->insert(sortie->end(), octets, octets + n);
    return n;
}

struct Cadre {
    int gauche, haut, largeur, hauteur;
};

// A 37x23 screen and one frame of the test pattern with `couleurs` colours
// (a power of two).
Octets FabriqueGif(Cadre cadre, int couleurs, int transparent = -1) {
    Octets sortie;
    int erreur = 0;
    GifFileType* gif = EGifOpen(&sortie, Ecrit, &erreur);
    std::vector<GifColorType> couleursCarte;
    for (int i = 0; i < couleurs; ++i) {
        const auto c = essai::CouleurMotif(i);
        couleursCarte.push_back({c.r, c.g, c.b});
    }
    ColorMapObject* carte = GifMakeMapObject(couleurs, couleursCarte.data());
    EGifSetGifVersion(gif, transparent >= 0);
    EGifPutScreenDesc(gif, 37, 23, 8, 0, carte);
    if (transparent >= 0) {
        const GifByteType controle[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, controle);
    }
    EGifPutImageDesc(gif, cadre.gauche, cadre.haut, cadre.largeur, cadre.hauteur, false, nullptr);
    std::vector<GifPixelType> ligne(cadre.largeur);
    for (int y = 0; y < cadre.hauteur; ++y) {
        for (int x = 0; x < cadre.largeur; ++x)
            ligne[x] = static_cast<GifPixelType>(essai::IndiceMotif(x, y, couleurs));
        EGifPutLine(gif, ligne.data(), cadre.largeur);
    }
    EGifCloseFile(gif, &erreur);
    GifFreeMapObject(carte);
    return sortie;
}

// The screen as it should show: the frame on a transparent screen, cut at
// the screen's edge.
Rvb Attendu(Cadre cadre, int couleurs, int transparent = -1) {
    Rvb image{37, 23, Octets(37 * 23 * 3, 0), Octets(37 * 23, 0)};
    for (int y = 0; y < cadre.hauteur && cadre.haut + y < 23; ++y) {
        for (int x = 0; x < cadre.largeur && cadre.gauche + x < 37; ++x) {
            const int i = essai::IndiceMotif(x, y, couleurs);
            const auto c = essai::CouleurMotif(i);
            const int position = (cadre.haut + y) * 37 + cadre.gauche + x;
            image.alpha[position] = i == transparent ? 0 : 255;
            uint8_t* p = &image.pixels[3 * position];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return image;
}

TEST(Gif, MatchesGiftopnmOnPamtogifFiles) {
    EXIGE_OUTILS("pamtogif", "giftopnm", "ppmtoppm", "pamdepth");
    essai::DossierTemporaire dossier;
    const auto t = essai::CouleurMotif(5);
    char transparent[40];
    std::snprintf(transparent, sizeof transparent, "-transparent==rgb:%02x/%02x/%02x", t.r, t.g, t.b);
    const struct {
        int couleurs;
        std::string options;
    } cas[] = {{2, ""}, {16, ""}, {256, ""}, {256, "-interlace"}, {16, transparent}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options + " " + std::to_string(c.couleurs));
        const Octets fichier =
            essai::Encode(dossier, essai::EnPpm(essai::Motif(37, 23, c.couleurs)), "pamtogif " + c.options, "x.gif");
        Rvb attendu = essai::DecodeNetpbm("giftopnm", dossier.Chemin() / "x.gif");
        if (c.options == transparent) {
            for (size_t i = 0; i < attendu.pixels.size(); i += 3) {
                const bool cache = attendu.pixels[i] == t.r && attendu.pixels[i + 1] == t.g && attendu.pixels[i + 2] == t.b;
                attendu.alpha.push_back(cache ? 0 : 255);
            }
        }
        const auto d = DecodeGif(fichier);
        EXPECT_TRUE(essai::MemesPixels(attendu, d));
        EXPECT_TRUE(d.image && d.image->Indexee() && d.trames.empty());
    }
}

TEST(Gif, PlacesTheFirstFrameOnItsScreen) {
    const struct {
        const char* nom;
        Cadre cadre;
        int couleurs, transparent;
    } cas[] = {
        {"inside, 16 colours", {3, 4, 10, 5}, 16, -1},
        {"inside, 256 colours", {3, 4, 10, 5}, 256, -1},
        {"past the right and bottom edges", {30, 20, 10, 5}, 16, -1},
        {"transparent index", {3, 4, 10, 5}, 16, 3},
        {"whole screen, transparent", {0, 0, 37, 23}, 256, 3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeGif(FabriqueGif(c.cadre, c.couleurs, c.transparent));
        EXPECT_TRUE(essai::MemesPixels(Attendu(c.cadre, c.couleurs, c.transparent), d));
        EXPECT_TRUE(d.image && d.image->Indexee());
    }
}

TEST(Gif, RefusesBadAndTruncatedFiles) {
    const Octets bon = FabriqueGif({0, 0, 37, 23}, 16);
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = bon;
        f[position] = valeur;
        return f;
    };
    EXPECT_EQ(DecodeGif(avec(3, '9')).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeGif(avec(6, 0)).erreur, visionneuse::FichierEndommage);  // screen width 0
    Octets sansImage(bon.begin(), bon.begin() + 13 + 3 * 16);
    sansImage.push_back(';');
    EXPECT_EQ(DecodeGif(sansImage).erreur, visionneuse::FichierEndommage);
    essai::EssaieTroncatures(bon, DecodeGif);
    // Damaged LZW data: an error or an image, never a fault.
    for (size_t i = 13 + 48 + 11; i < bon.size() - 1; i += 7) {
        const auto d = DecodeGif(avec(i, static_cast<uint8_t>(bon[i] ^ 0x5A)));
        EXPECT_TRUE(d.image || !d.erreur.empty());
    }
}

}  // namespace
