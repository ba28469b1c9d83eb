// The decoder chosen by extension, and RAW pictures.
#include <gtest/gtest.h>

#include "Decodeur.h"
#include "Raw.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using visionneuse::DecodeImage;

TEST(Decodeur, ChoosesByExtensionInAnyCase) {
    // The error shows which decoder ran: the BMP one accepts "BM" and finds the zeroed header
    // damaged, while the GIF one does not recognise the format.
    Octets bmp(200, 0);  // "BM" and a header of zeros
    bmp[0] = 'B';
    bmp[1] = 'M';
    EXPECT_EQ(DecodeImage("a.BMP", bmp).erreur, visionneuse::FichierEndommage);
    // A backslash also separates directories, so the .gif before it plays no part.
    EXPECT_EQ(DecodeImage("dir.gif\\a.Bmp", bmp).erreur, visionneuse::FichierEndommage);
    EXPECT_EQ(DecodeImage("a.gif", bmp).erreur, visionneuse::FormatNonReconnu);
    for (const char* nom : {"a.ico", "a.CUR", "a.lbm", "a.pcx", "a.tga"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(DecodeImage(nom, bmp).erreur, visionneuse::FormatNonReconnu);
    }
    EXPECT_EQ(DecodeImage("a.raw", bmp).erreur, visionneuse::TailleRawInconnue);
    // Only the last extension of the file name counts: "a.gif.txt" is a txt, and the dot in
    // "x.gif/bmp" belongs to the directory.
    for (const char* nom : {"a.png", "bmp", "a.gif.txt", "a.", "x.gif/bmp"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(DecodeImage(nom, bmp).erreur, visionneuse::TypeInconnu);
    }
}

TEST(Raw, GreyAndVgaPalettePictures) {
    Octets gris(64000);
    for (size_t i = 0; i < gris.size(); ++i) gris[i] = static_cast<uint8_t>(i * 7);
    const auto g = DecodeImage("x.raw", gris);
    ASSERT_TRUE(g.image) << g.erreur;
    EXPECT_EQ(g.image->largeur, 320);
    EXPECT_EQ(g.image->hauteur, 200);
    EXPECT_EQ(g.image->pixels, gris);
    EXPECT_EQ(g.image->palette.at(200), (visionneuse::Couleur{200, 200, 200}));

    Octets vga(768, 0);
    // Copied from byte 3, these are entries 1 and 2. 0xC1 keeps its low 6 bits, 1, and 1 * 255 /
    // 63 gives 4; 32 gives 129.5, expected as 130.
    const Octets entrees = {0, 1, 63, 32, 0xC1, 0x7F};  // 6-bit values; the top bits are ignored
    std::copy(entrees.begin(), entrees.end(), vga.begin() + 3);
    vga.insert(vga.end(), gris.begin(), gris.end());
    const auto p = DecodeImage("x.RAW", vga);
    ASSERT_TRUE(p.image) << p.erreur;
    EXPECT_EQ(p.image->pixels, gris);
    EXPECT_EQ(p.image->palette.at(1), (visionneuse::Couleur{0, 4, 255}));
    EXPECT_EQ(p.image->palette.at(2), (visionneuse::Couleur{130, 4, 255}));

    // The accepted sizes are 64000 (320 * 200) and 64768, with 256 * 3 bytes of palette in front.
    // Their neighbours and an empty file must be refused.
    for (const size_t taille : {size_t{0}, size_t{63999}, size_t{64001}, size_t{64767}, size_t{64769}}) {
        EXPECT_EQ(DecodeImage("x.raw", Octets(taille)).erreur, visionneuse::TailleRawInconnue) << taille;
    }
}

}  // namespace
