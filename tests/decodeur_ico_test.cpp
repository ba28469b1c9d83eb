// ICO and CUR decoder: pamtowinicon's BMP and PNG entries against
// winicontopam (alpha included), the entry choice, a cursor
// made from an icon, and bad files.
#include <gtest/gtest.h>

#include "Ico.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeIco;

// Coin: only the last pixel is transparent, in the mask's last, partial byte.
enum class Alpha { Opaque, Binaire, Gradue, Coin };

Rvb AvecAlpha(Rvb image, Alpha alpha) {
    for (int y = 0; y < image.hauteur; ++y) {
        for (int x = 0; x < image.largeur; ++x) {
            const int gradue = (x * 7 + y * 13) % 256, binaire = (x + y) % 3 ? 255 : 0;
            const bool coin = x == image.largeur - 1 && y == image.hauteur - 1;
            image.alpha.push_back(static_cast<uint8_t>(alpha == Alpha::Gradue    ? gradue
                                                       : alpha == Alpha::Binaire ? binaire
                                                       : alpha == Alpha::Coin    ? (coin ? 0 : 255)
                                                                                 : 255));
        }
    }
    return image;
}

class Ico : public ::testing::Test {
protected:
    void SetUp() override { EXIGE_OUTILS("pamtowinicon", "winicontopam"); }

    // The icon of the pictures, and winicontopam's choice from it.
    Octets Icone(const std::vector<Rvb>& images, const std::string& options, Rvb& attendu) {
        std::string pam;
        for (const Rvb& image : images) pam += essai::EnPam(image);
        const Octets icone = essai::Encode(dossier_, pam, "pamtowinicon " + options, "x.ico");
        attendu = essai::DecodeNetpbm("winicontopam", dossier_.Chemin() / "x.ico", true);
        return icone;
    }

    essai::DossierTemporaire dossier_;
};

TEST_F(Ico, MatchesWinicontopamForEachEntryKind) {
    const struct {
        const char* nom;
        int couleurs;
        Alpha alpha;
        const char* options;
        uint16_t bits;  // as the directory says
    } cas[] = {{"1 bit", 2, Alpha::Binaire, "", 1},
               {"4 bits", 16, Alpha::Binaire, "", 4},
               {"8 bits", 200, Alpha::Binaire, "", 8},
               {"8 bits, opaque", 200, Alpha::Opaque, "", 8},
               {"8 bits, one pixel in the mask's last byte", 200, Alpha::Coin, "", 8},
               {"32 bits", 0, Alpha::Gradue, "", 32},
               {"PNG", 0, Alpha::Gradue, "-pngthreshold=16", 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Rvb attendu;
        const Octets icone = Icone({AvecAlpha(essai::Motif(37, 23, c.couleurs), c.alpha)}, c.options, attendu);
        ASSERT_GT(icone.size(), 22u);
        // The entry kind that pamtowinicon wrote: the bitmap's depth, or a PNG signature.
        EXPECT_EQ(c.bits != 0 ? icone[22 + 14] : icone[22 + 1], c.bits != 0 ? c.bits : 'P');
        const auto d = DecodeIco(icone);
        EXPECT_TRUE(essai::MemesPixels(attendu, d));
        if (c.bits != 0) {
            EXPECT_EQ(d.profondeur, c.bits);
        }
    }
}

// pamtowinicon writes no 24-bit entry: one made from ppmtobmp's bitmap and
// an AND mask.
TEST_F(Ico, TrueColourEntryWithAndMask) {
    EXIGE_OUTILS("ppmtobmp");
    const Rvb source = AvecAlpha(essai::Motif(37, 23, 0), Alpha::Binaire);
    const Octets bmp = essai::Encode(dossier_, essai::EnPpm(source), "ppmtobmp -bpp=24", "x.bmp");
    Octets dib(bmp.begin() + 14, bmp.end());
    dib[8] = 46;  // height doubled
    for (int y = 22; y >= 0; --y) {
        uint8_t ligne[8] = {};
        for (int x = 0; x < 37; ++x) ligne[x / 8] |= source.alpha[y * 37 + x] ? 0 : 0x80 >> x % 8;
        dib.insert(dib.end(), ligne, ligne + 8);
    }
    Octets icone = {0, 0, 1, 0, 1, 0, 37, 23, 0, 0, 1, 0, 24, 0};  // one icon: size, colours, planes, depth
    essai::Double(icone, static_cast<uint32_t>(dib.size()));
    essai::Double(icone, 22);
    icone.insert(icone.end(), dib.begin(), dib.end());
    essai::EcritFichier(dossier_.Chemin() / "x.ico", icone);
    const Rvb attendu = essai::DecodeNetpbm("winicontopam", dossier_.Chemin() / "x.ico", true);
    EXPECT_TRUE(essai::MemesPixels(source, attendu));
    EXPECT_TRUE(essai::MemesPixels(attendu, DecodeIco(icone)));
}

TEST_F(Ico, ChoosesTheLargestThenDeepestEntryAndReadsCursors) {
    Rvb attendu;
    Octets icone =
        Icone({AvecAlpha(essai::Motif(16, 16, 0), Alpha::Gradue), AvecAlpha(essai::Motif(37, 23, 16), Alpha::Binaire),
               AvecAlpha(essai::Motif(37, 23, 0), Alpha::Gradue), AvecAlpha(essai::Motif(36, 23, 0), Alpha::Gradue)},
              "", attendu);
    EXPECT_TRUE(essai::MemesPixels(AvecAlpha(essai::Motif(37, 23, 0), Alpha::Gradue), attendu));
    EXPECT_TRUE(essai::MemesPixels(attendu, DecodeIco(icone)));

    // A cursor: type 2, hot spots where the icon has planes and depth.
    icone[2] = 2;
    for (size_t entree = 6; entree < 6 + 4 * 16; entree += 16) {
        icone[entree + 4] = 5;
        icone[entree + 6] = 7;
    }
    EXPECT_TRUE(essai::MemesPixels(attendu, DecodeIco(icone)));
}

TEST_F(Ico, RefusesBadAndTruncatedFiles) {
    Rvb attendu;
    const Octets icone = Icone({AvecAlpha(essai::Motif(37, 23, 16), Alpha::Binaire)}, "", attendu);
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = icone;
        f[position] = valeur;
        return f;
    };
    EXPECT_EQ(DecodeIco(avec(0, 1)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeIco(avec(2, 3)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeIco(avec(4, 0)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeIco(avec(21, 0x40)).erreur, visionneuse::FichierEndommage);  // entry beyond the end
    const size_t dib = icone[18] | icone[19] << 8;
    EXPECT_EQ(DecodeIco(avec(dib + 16, 2)).erreur, visionneuse::VarianteIconeRle);  // RLE4 bitmap
    // A directory byte count too small or too large: the entry's own header rules.
    for (const uint8_t taille : {1, 0xFF})
        EXPECT_TRUE(essai::MemesPixels(attendu, DecodeIco(avec(15, taille)))) << +taille;
    essai::EssaieTroncatures(icone, DecodeIco, true);
}

// A cut icon against winicontopam's reading of the whole file (which it
// and ImageMagick refuse cut): the bitmap's rows present (stored from the
// bottom up), the others transparent; with the AND mask cut, the rows it
// lacks opaque.
TEST_F(Ico, CutIconsShowTheRowsTheyHold) {
    Rvb attendu;
    const Octets icone = Icone({AvecAlpha(essai::Motif(37, 23, 16), Alpha::Binaire)}, "", attendu);
    const size_t couleurs = (icone[18] | icone[19] << 8) + 40 + 16 * 4;  // after the header and the palette
    const size_t ligneCouleurs = 20, ligneMasque = 8, hauteur = 23;
    const struct {
        const char* nom;
        size_t taille;
        int transparentesAvant, opaquesAvant;  // the image rows above which each rule holds
    } cas[] = {
        {"colour bits cut", couleurs + 10 * ligneCouleurs + 7, 13, 23},
        {"AND mask cut", couleurs + hauteur * ligneCouleurs + 15 * ligneMasque + 3, 0, 8},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeIco(Octets(icone.begin(), icone.begin() + static_cast<std::ptrdiff_t>(c.taille)));
        ASSERT_TRUE(d.image) << d.erreur;
        EXPECT_TRUE(d.tronque);
        Rvb coupe = attendu;
        for (int y = 0; y < coupe.hauteur; ++y) {
            for (int x = 0; x < coupe.largeur; ++x) {
                uint8_t& a = coupe.alpha[static_cast<size_t>(y) * coupe.largeur + x];
                if (y < c.transparentesAvant) a = 0;
                else if (y < c.opaquesAvant) a = 255;
            }
        }
        EXPECT_TRUE(essai::MemesPixels(coupe, d));
    }
}

}  // namespace
