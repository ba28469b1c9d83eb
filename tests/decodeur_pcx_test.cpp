// PCX decoder: ppmtopcx's files against pcxtoppm, older versions and black
// header palettes (patched from them), and bad files.
#include <gtest/gtest.h>

#include "Pcx.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using visionneuse::DecodePcx;

// Each test gets its own fixture, so its own directory. The usual path is Motif to ppmtopcx to
// bytes, patched in memory where a test needs it, then the same bytes through both decoders.
class Pcx : public ::testing::Test {
protected:
    // The macro skips from SetUp, so the test body does not run when a tool is missing. ppmtoppm
    // and pamdepth are needed by the pipe in DecodeNetpbm.
    void SetUp() override { EXIGE_OUTILS("ppmtopcx", "pcxtoppm", "ppmtoppm", "pamdepth"); }

    Octets Fichier(int couleurs, const std::string& options) {
        return essai::Encode(dossier_, essai::EnPpm(essai::Motif(37, 23, couleurs)), "ppmtopcx " + options, "x.pcx");
    }

    ::testing::AssertionResult CommePcxtoppm(const Octets& fichier) {
        // Written out again under another name because the caller may have patched the bytes since
        // ppmtopcx made them.
        essai::EcritFichier(dossier_.Chemin() / "y.pcx", fichier);
        return essai::MemesPixels(essai::DecodeNetpbm("pcxtoppm", dossier_.Chemin() / "y.pcx"), DecodePcx(fichier));
    }

    essai::DossierTemporaire dossier_;
};

TEST_F(Pcx, MatchesPcxtoppmOnPpmtopcxFiles) {
    const struct {
        int couleurs;
        const char* options;
        unsigned bits, plans;
    } cas[] = {{2, "", 1, 1},        {4, "", 1, 2},         {8, "", 1, 3},           {16, "", 1, 4},
               {4, "-packed", 2, 1}, {16, "-packed", 4, 1}, {16, "-planes=4", 1, 4}, {256, "-8bit", 8, 1},
               {16, "-8bit", 8, 1},  {0, "-24bit", 8, 3}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options + std::string(" ") + std::to_string(c.couleurs));
        const Octets fichier = Fichier(c.couleurs, c.options);
        // Stops here if the encoder gave nothing: bytes 3 and 65 of the 128-byte header are read
        // next.
        ASSERT_GT(fichier.size(), 128u);
        // Bits per pixel, then planes, prove that ppmtopcx chose the layout this case is meant to
        // cover: 16 colours are 1 bit by 4 planes, or 4 bits by 1 plane with -packed.
        EXPECT_EQ(fichier[3], c.bits);
        EXPECT_EQ(fichier[65], c.plans);
        EXPECT_TRUE(CommePcxtoppm(fichier));
    }
}

// Versions 0 to 5 with the header palette, or with an all-black one (the
// standard palette; black and white at 1 bit).
TEST_F(Pcx, VersionsAndStandardPalette) {
    for (const int couleurs : {2, 16}) {
        for (const uint8_t version : {0, 2, 3, 4, 5}) {
            for (const bool noire : {false, true}) {
                SCOPED_TRACE(std::to_string(couleurs) + " colours, version " + std::to_string(version) +
                             (noire ? ", black" : ""));
                Octets fichier = Fichier(couleurs, "");
                fichier[1] = version;
                // The header palette is 16 entries of 3 bytes, at 16 to 63.
                if (noire) std::fill(fichier.begin() + 16, fichier.begin() + 64, 0);
                EXPECT_TRUE(CommePcxtoppm(fichier));
            }
        }
    }
}

// The 256-colour palette right after the data, or only at the end.
TEST_F(Pcx, PaletteAfterTheDataOrAtTheEnd) {
    Octets fichier = Fichier(256, "-8bit");
    // A marker byte and 256 x 3 colour bytes: 769.
    const Octets palette(fichier.end() - 769, fichier.end());
    // Three stray bytes move the palette away from its usual place, 769 bytes before the end, so
    // it must be found right after the data.
    fichier.insert(fichier.end(), {1, 2, 3});
    EXPECT_TRUE(CommePcxtoppm(fichier));
    // Removes the stray bytes and the palette, 3 + 769.
    fichier.erase(fichier.end() - 772, fichier.end());
    // A surplus run of one byte now separates the pixels from the palette, which only its distance
    // from the end can locate.
    fichier.insert(fichier.end(), {0xC1, 7});
    fichier.insert(fichier.end(), palette.begin(), palette.end());
    const auto d = DecodePcx(fichier);
    ASSERT_TRUE(d.image) << d.erreur;
    // Entry 255 starts at 1 + 3 x 255 = 766, past the marker.
    EXPECT_EQ(d.image->palette[255], (visionneuse::Couleur{palette[766], palette[767], palette[768]}));
}

TEST_F(Pcx, RefusesBadAndTruncatedFiles) {
    const Octets bon = Fichier(16, "");
    // Changes one byte in a copy, so each refusal has a single cause.
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = bon;
        f[position] = valeur;
        return f;
    };
    EXPECT_EQ(DecodePcx(avec(0, 0x0B)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodePcx(avec(1, 1)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodePcx(avec(3, 3)).erreur, visionneuse::VariantePcxProfondeur);
    EXPECT_EQ(DecodePcx(avec(65, 5)).erreur, visionneuse::VariantePcxProfondeur);
    EXPECT_EQ(DecodePcx(avec(65, 0)).erreur, visionneuse::FichierEndommage);   // no planes
    EXPECT_EQ(DecodePcx(avec(66, 2)).erreur, visionneuse::FichierEndommage);   // 2 bytes a line for 37 pixels
    EXPECT_EQ(DecodePcx(avec(4, 100)).erreur, visionneuse::FichierEndommage);  // xMax < xMin
    essai::EssaieTroncatures(bon, DecodePcx, true);
    const Octets palette8 = Fichier(256, "-8bit");
    // One byte short, the palette is unusable while the pixels are whole: the image is kept,
    // marked as cut, with grey levels.
    const auto sansCouleurs = DecodePcx(Octets(palette8.begin(), palette8.end() - 1));
    ASSERT_TRUE(sansCouleurs.image) << sansCouleurs.erreur;
    EXPECT_TRUE(sansCouleurs.tronque);
    EXPECT_EQ(sansCouleurs.image->palette, visionneuse::PaletteGrise(256));
}

}  // namespace
