// The decoder chosen by extension, RAW pictures, and the buffers the
// decoders fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Decodeur.h"
#include "GrandsTampons.h"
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
    // Handed the bytes, the same choice.
    for (const char* nom : {"a.BMP", "a.gif", "a.pcx", "a.raw", "a.png"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(visionneuse::DecodeImageSurPlace(nom, visionneuse::Octets(bmp.begin(), bmp.end())).erreur,
                  DecodeImage(nom, bmp).erreur);
        EXPECT_EQ(visionneuse::DecodeImageSurPlace(nom, {}).erreur, DecodeImage(nom, {}).erreur);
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

// Around the size from which a buffer's pages are mapped before use, and
// for a large picture's: every byte up to the last can be written and read
// back, and a buffer survives being grown and shrunk.
TEST(GrandsTampons, EveryByteOfABufferIsItsOwn) {
    constexpr size_t Kio = size_t{1} << 10, Mio = size_t{1} << 20;
    for (const size_t taille :
         {64 * Kio - 1, 64 * Kio, 64 * Kio + 1, 2 * Mio - 1, 2 * Mio, 2 * Mio + 1, 6 * Mio - 4096, 6 * Mio + 3}) {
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

// Blue, green, red into red, green, blue for every count around the
// five-pixel steps, into other bytes, in place, and moved down by 1 to 54
// bytes as a bitmap's rows are; the bytes around are left alone.
TEST(InverseTriplets, SwapsEveryPixelInPlaceAndMovedDown) {
    for (const size_t ecart : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{16}, size_t{54}, size_t{200}}) {
        for (size_t n = 0; n <= 40; ++n) {
            SCOPED_TRACE(::testing::Message() << "gap " << ecart << ", " << n << " pixels");
            Octets tampon(ecart + 3 * n + 8);
            for (size_t i = 0; i < tampon.size(); ++i) tampon[i] = static_cast<uint8_t>(i * 29 + 7);
            Octets attendu = tampon;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = tampon.data() + ecart + 3 * i;
                attendu[3 * i] = p[2];
                attendu[3 * i + 1] = p[1];
                attendu[3 * i + 2] = p[0];
            }
            visionneuse::InverseTriplets(tampon.data() + ecart, n, tampon.data());
            EXPECT_EQ(tampon, attendu);
        }
    }
}

// Pillow, which shows what a cut file holds (LOAD_TRUNCATED_IMAGES), as RGB.
essai::Rvb DecodePillow(const std::filesystem::path& fichier) {
    return essai::LitPnm(essai::Commande(
        "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageFile; ImageFile.LOAD_TRUNCATED_IMAGES = True; "
        "i = Image.open(sys.argv[1]); i.load(); i = i.convert('RGB'); "
        "sys.stdout.buffer.write(b'P6 %d %d 255\\n' % i.size + i.tobytes())\" '" +
        fichier.string() + "'"));
}

bool PillowPresent() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }

// Damaged files as the tolerant readers show them: a cut file gives the
// rows it holds, the rest black (transparent for GIF, whose rows decoded
// are compared), and says it is cut.
TEST(Endommages, CutFilesShowTheirRowsAsPillowDoes) {
    if (!PillowPresent() || !essai::OutilsPresents({"ppmtobmp", "ppmtopcx", "pamtogif"})) GTEST_SKIP() << "no peers";
    essai::DossierTemporaire dossier;
    const std::string source = essai::EnPpm(essai::Motif(40, 30, 0)), seize = essai::EnPpm(essai::Motif(40, 30, 16)),
                      uni = essai::EnPpm(essai::Motif(40, 30, 1));
    struct Cas {
        const char* nom;
        std::string image;
        const char* encodeur;
        double garde;  // the part of the file kept
    };
    const Cas cas[] = {
        {"cut.bmp", source, "ppmtobmp -bpp=24", 0.6},
        {"cut8.bmp", seize, "ppmtobmp -bpp=8", 0.5},
        {"cut.pcx", source, "ppmtopcx -24bit", 0.5},
        {"cut16.pcx", seize, "ppmtopcx", 0.7},
        // No colours at the end: Pillow shows the indexes as grey levels,
        // ImageMagick refuses the file; the viewer does as Pillow does.
        {"cut256.pcx", seize, "ppmtopcx -8bit", 0.5},
        {"cutflat.pcx", uni, "ppmtopcx -24bit", 0.7},  // runs of 40 bytes: 2 bytes give a row's plane
        {"cut.tga", source, "pamtotga -rgb -norle", 0.5},
        {"cutrle.tga", source, "pamtotga -rgb", 0.6},
        {"cut.gif", seize, "pamtogif", 0},  // after its first data block
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const Octets entier = essai::Encode(dossier, c.image, c.encodeur, c.nom);
        const auto image = std::find(entier.begin() + 13, entier.end(), uint8_t{0x2C});
        const auto fin = c.garde > 0 ? entier.begin() + static_cast<std::ptrdiff_t>(entier.size() * c.garde)
                                     : image + 11 + 1 + image[11];
        const Octets coupe(entier.begin(), fin);
        essai::EcritFichier(dossier.Chemin() / c.nom, coupe);
        const visionneuse::Decodage d = DecodeImage(c.nom, coupe);
        ASSERT_TRUE(d.image) << d.erreur;
        EXPECT_TRUE(d.tronque);
        essai::Rvb attendu = DecodePillow(dossier.Chemin() / c.nom);
        essai::Rvb obtenu = essai::EnRvb(*d.image);
        // GIF: the rows decoded whole; the others are transparent here.
        if (d.image->Transparente()) {
            for (int y = 0; y < obtenu.hauteur; ++y) {
                const auto a = obtenu.alpha.begin() + y * obtenu.largeur;
                if (std::find(a, a + obtenu.largeur, 0) != a + obtenu.largeur) std::fill_n(a, obtenu.largeur, 0);
            }
            attendu.alpha = obtenu.alpha;
        }
        // Pillow fills the rows a palettised file lacks with its colour 0:
        // black rows here, one colour there.
        int noires = 0;
        for (int y = 0; y < obtenu.hauteur; ++y) {
            const auto debut = obtenu.pixels.begin() + 3 * y * obtenu.largeur;
            if (std::any_of(debut, debut + 3 * obtenu.largeur, [](uint8_t v) { return v != 0; })) continue;
            const auto attendue = attendu.pixels.begin() + 3 * y * attendu.largeur;
            for (int x = 1; x < attendu.largeur; ++x)
                EXPECT_TRUE(std::equal(attendue, attendue + 3, attendue + 3 * x)) << "row " << y;
            std::copy(debut, debut + 3 * obtenu.largeur, attendue);
            ++noires;
        }
        EXPECT_LT(noires, obtenu.hauteur);
        EXPECT_TRUE(essai::MemesPixels(attendu, obtenu));
    }
}

TEST(Endommages, AnEmptyFileSaysSo) {
    for (const char* nom : {"a.bmp", "a.cur", "a.gif", "a.ico", "a.lbm", "a.pcx", "a.raw", "a.tga"})
        EXPECT_EQ(DecodeImage(nom, {}).erreur, visionneuse::FichierVide) << nom;
}

// A GIF of a 4096x4096 screen and one 1x1 frame (826 bytes with its table):
// the bound on LZW data holds for the frame; giftopnm agrees on the pixel.
TEST(Endommages, ALargeGifScreenWithASmallFrameIsShown) {
    if (!essai::OutilsPresents({"giftopnm"})) GTEST_SKIP() << "netpbm is not installed";
    Octets f = {'G', 'I', 'F', '8', '9', 'a'};
    essai::Mot(f, 4096);
    essai::Mot(f, 4096);
    f.insert(f.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), 7});
    f.push_back(0x2C);
    for (int v : {100, 200, 1, 1}) essai::Mot(f, static_cast<uint32_t>(v));
    f.insert(f.end(), {0, 8, 3, 0x00, 0x05, 0x04, 0, 0x3B});  // clear, 5, end at 9 bits
    f.resize(826 - 1, 0);
    f.back() = 0x3B;
    essai::DossierTemporaire dossier;
    essai::EcritFichier(dossier.Chemin() / "grand.gif", f);
    const visionneuse::Decodage d = visionneuse::DecodeImage("grand.gif", f);
    ASSERT_TRUE(d.image) << d.erreur;
    ASSERT_EQ(d.image->largeur, 4096);
    const essai::Rvb pair = essai::DecodeNetpbm("giftopnm", dossier.Chemin() / "grand.gif");  // the frame alone
    ASSERT_EQ(pair.largeur, 1);
    const essai::Rvb nous = essai::EnRvb(*d.image);
    EXPECT_EQ(Octets(nous.Pixel(100, 200), nous.Pixel(100, 200) + 3), Octets(pair.Pixel(0, 0), pair.Pixel(0, 0) + 3));
    EXPECT_EQ(nous.Alpha(100, 200), 255);
    EXPECT_EQ(nous.Alpha(0, 0), 0);
}

// A 1-bit PCX whose two header colours are both black (as Pillow writes
// it) is black and white, as pcxtoppm decides; an OS/2 BMP whose table is
// shorter than its depth has the colours it holds, as Pillow reads it.
TEST(Endommages, UselessPalettesAndShortTablesAsPeersReadThem) {
    if (!PillowPresent() || !essai::OutilsPresents({"ppmtopcx", "pcxtoppm"})) GTEST_SKIP() << "no peers";
    essai::DossierTemporaire dossier;
    essai::Commande(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; i = Image.new('1', (37, 9)); "
        "[i.putpixel((x, y), (x * y + x) % 3 == 0) for x in range(37) for y in range(9)]; i.save(sys.argv[1])\" '" +
        (dossier.Chemin() / "deux.pcx").string() + "'");

    Octets os2 = {'B', 'M'};
    essai::Double(os2, 0);
    essai::Double(os2, 0);
    essai::Double(os2, 14 + 12 + 4 * 3);
    essai::Double(os2, 12);
    for (int v : {5, 3, 1, 8}) essai::Mot(os2, static_cast<uint32_t>(v));
    os2.insert(os2.end(), {10, 20, 30, 200, 100, 0, 0, 255, 0, 9, 9, 9});
    for (int y = 0; y < 3; ++y) os2.insert(os2.end(), {0, 1, 2, 3, static_cast<uint8_t>(y), 0, 0, 0});
    essai::EcritFichier(dossier.Chemin() / "court.bmp", os2);

    for (const char* nom : {"deux.pcx", "court.bmp"}) {
        SCOPED_TRACE(nom);
        const Octets f = essai::EnOctets(essai::LitFichier(dossier.Chemin() / nom));
        const visionneuse::Decodage d = DecodeImage(nom, f);
        ASSERT_TRUE(d.image) << d.erreur;
        EXPECT_FALSE(d.tronque);
        const bool cartePcx = nom[5] == 'p';
        EXPECT_TRUE(essai::MemesPixels(
            cartePcx ? essai::DecodeNetpbm("pcxtoppm", dossier.Chemin() / nom) : DecodePillow(dossier.Chemin() / nom),
            d));
    }
}

}  // namespace
