// The decoder chosen by extension, RAW pictures, and the buffers the
// decoders fill.
#include <gtest/gtest.h>

#include "Decodeur.h"
#include "GrandesPages.h"
#include "Raw.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using visionneuse::DecodeImage;

TEST(Decodeur, ChoosesByExtensionInAnyCase) {
    Octets bmp(200, 0);  // "BM" and a header of zeros
    bmp[0] = 'B';
    bmp[1] = 'M';
    EXPECT_EQ(DecodeImage("a.BMP", bmp).erreur, visionneuse::FichierEndommage);
    EXPECT_EQ(DecodeImage("dir.gif\\a.Bmp", bmp).erreur, visionneuse::FichierEndommage);
    EXPECT_EQ(DecodeImage("a.gif", bmp).erreur, visionneuse::FormatNonReconnu);
    for (const char* nom : {"a.ico", "a.CUR", "a.lbm", "a.pcx", "a.tga"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(DecodeImage(nom, bmp).erreur, visionneuse::FormatNonReconnu);
    }
    EXPECT_EQ(DecodeImage("a.raw", bmp).erreur, visionneuse::TailleRawInconnue);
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
    EXPECT_EQ(Octets(g.image->pixels.begin(), g.image->pixels.end()), gris);
    EXPECT_EQ(g.image->palette.at(200), (visionneuse::Couleur{200, 200, 200}));

    Octets vga(768, 0);
    const Octets entrees = {0, 1, 63, 32, 0xC1, 0x7F};  // 6-bit values; the top bits are ignored
    std::copy(entrees.begin(), entrees.end(), vga.begin() + 3);
    vga.insert(vga.end(), gris.begin(), gris.end());
    const auto p = DecodeImage("x.RAW", vga);
    ASSERT_TRUE(p.image) << p.erreur;
    EXPECT_EQ(Octets(p.image->pixels.begin(), p.image->pixels.end()), gris);
    EXPECT_EQ(p.image->palette.at(1), (visionneuse::Couleur{0, 4, 255}));
    EXPECT_EQ(p.image->palette.at(2), (visionneuse::Couleur{130, 4, 255}));

    EXPECT_EQ(DecodeImage("x.raw", Octets()).erreur, visionneuse::FichierVide);
    for (const size_t taille : {size_t{63999}, size_t{64001}, size_t{64767}, size_t{64769}}) {
        EXPECT_EQ(DecodeImage("x.raw", Octets(taille)).erreur, visionneuse::TailleRawInconnue) << taille;
    }
}

// Around the size from which a buffer is mapped on its own: every byte up
// to the last can be written and read back, and a buffer survives being
// grown and shrunk.
TEST(GrandesPages, EveryByteOfABufferIsItsOwn) {
    constexpr size_t Mio = size_t{1} << 20;
    for (const size_t taille : {2 * Mio - 1, 2 * Mio, 2 * Mio + 1, 6 * Mio - 4096, 6 * Mio + 3}) {
        SCOPED_TRACE(taille);
        visionneuse::Octets a(taille), b(taille);
        for (size_t i = 0; i < taille; i += 4093) a[i] = static_cast<uint8_t>(i);
        a.back() = 0xA5;
        b.front() = b.back() = 0x5A;
        EXPECT_EQ(a.back(), 0xA5);
        EXPECT_EQ(a[4093], static_cast<uint8_t>(4093));
        EXPECT_EQ(b.front(), 0x5A);
        a.resize(taille / 3);
        a.shrink_to_fit();
        a.resize(2 * taille, 7);
        EXPECT_EQ(a[4093], static_cast<uint8_t>(4093));
        EXPECT_EQ(a.back(), 7);
    }
}

}  // namespace
