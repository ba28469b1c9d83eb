// BMP decoder: netpbm's files against bmptopnm, hand-made RLE, top-down,
// 16/32-bit and bit-field files against their known pixels, and bad files.
#include <gtest/gtest.h>

#include "Bmp.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeBmp;

// A BMP file: file header, a DIB header of `tailleEnTete` bytes (12 for
// OS/2 1.x), then `suite` (masks, colour table) and the bits.
Octets FichierBmp(uint32_t tailleEnTete, int32_t largeur, int32_t hauteur, uint16_t bits, uint32_t compression,
                  const Octets& suite, const Octets& donnees, const Octets& masquesEnTete = {}) {
    Octets dib;
    essai::Double(dib, tailleEnTete);
    essai::Double(dib, static_cast<uint32_t>(largeur));
    // The cast keeps the bits of a negative height, so -23 reaches the file as a signed value and
    // marks rows stored from the top.
    essai::Double(dib, static_cast<uint32_t>(hauteur));
    essai::Mot(dib, 1);
    essai::Mot(dib, bits);
    essai::Double(dib, compression);
    // The fields so far take 20 bytes; the zeros up to 32 stand for the image size and the two
    // resolutions, and put the next field at its fixed place.
    dib.resize(32);
    // Up to 8 bits, suite is a colour table of 4-byte entries: 64 bytes give 16 colours. Above
    // that it may hold masks, which must not be counted as colours.
    essai::Double(dib, bits <= 8 ? static_cast<uint32_t>(suite.size() / 4) : 0);  // colours used
    dib.resize(40);
    // Masks inside the header start at its byte 40. The resize that follows fills the rest with
    // zeros: four masks end a 56-byte header exactly, while a V4 or V5 one goes on.
    dib.insert(dib.end(), masquesEnTete.begin(), masquesEnTete.end());
    dib.resize(tailleEnTete);
    Octets f = {'B', 'M'};
    // With a 40-byte header and 16 colours the bits start at 14 + 40 + 64 = 118. This value lands
    // at byte 10 of the file, where other tests patch it.
    const uint32_t debut = 14 + tailleEnTete + static_cast<uint32_t>(suite.size());
    essai::Double(f, debut + static_cast<uint32_t>(donnees.size()));
    essai::Double(f, 0);
    essai::Double(f, debut);
    f.insert(f.end(), dib.begin(), dib.end());
    f.insert(f.end(), suite.begin(), suite.end());
    f.insert(f.end(), donnees.begin(), donnees.end());
    return f;
}

// The 16-colour test palette as BMP entries (B, G, R, 0).
Octets PaletteMotif(int n) {
    // The vector starts out as zeros, so the fourth byte of each entry needs no write.
    Octets p(4 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto c = essai::CouleurMotif(i);
        p[4 * i] = c.b;
        p[4 * i + 1] = c.g;
        p[4 * i + 2] = c.r;
    }
    return p;
}

class Bmp : public ::testing::Test {
protected:
    essai::DossierTemporaire dossier_;
};

TEST_F(Bmp, MatchesBmptopnmOnNetpbmFiles) {
    EXIGE_OUTILS("ppmtobmp", "bmptopnm", "ppmtoppm", "pamdepth");
    // A couleurs of 0 asks for a picture without a palette; it is also what the Indexee check
    // below goes by.
    const struct {
        const char* options;
        int couleurs;
    } cas[] = {{"-bpp=1", 2},      {"-bpp=4", 16},      {"-bpp=8", 256},      {"-bpp=24", 0},
               {"-os2 -bpp=1", 2}, {"-os2 -bpp=4", 16}, {"-os2 -bpp=8", 200}, {"-os2 -bpp=24", 0}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options);
        // A width of 37 needs padding at each depth used here: 5 bytes become 8 at 1 bit, 19
        // become 20 at 4, 37 become 40 at 8, and 111 become 112 at 24.
        const Rvb source = essai::Motif(37, 23, c.couleurs);
        const Octets fichier =
            essai::Encode(dossier_, essai::EnPpm(source), std::string("ppmtobmp ") + c.options, "x.bmp");
        const auto d = DecodeBmp(fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("bmptopnm", dossier_.Chemin() / "x.bmp"), d));
        // The comparison with the source catches a mistake that bmptopnm and the decoder might
        // share.
        EXPECT_TRUE(essai::MemesPixels(source, d));
        EXPECT_TRUE(d.image && d.image->Indexee() == (c.couleurs > 0));
    }
}

// Rows of 37 pixels: an odd absolute run (with its pad byte), runs of one
// pixel, and a last run that goes 3 pixels past the row, as ImageMagick
// writes the padding; then a delta and an early end of bitmap.
TEST_F(Bmp, Rle8WithPaddingRunsDeltaAndEnd) {
    const Rvb source = essai::Motif(37, 23, 16);
    Octets rle;
    for (int y = 22; y >= 0; --y) {
        rle.insert(rle.end(), {0, 21});
        for (int x = 0; x < 21; ++x) rle.push_back(static_cast<uint8_t>(essai::IndiceMotif(x, y, 16)));
        rle.push_back(0);
        for (int x = 21; x < 36; ++x) rle.insert(rle.end(), {1, static_cast<uint8_t>(essai::IndiceMotif(x, y, 16))});
        rle.insert(rle.end(), {4, static_cast<uint8_t>(essai::IndiceMotif(36, y, 16)), 0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    EXPECT_TRUE(essai::MemesPixels(source, DecodeBmp(FichierBmp(40, 37, 23, 8, 1, PaletteMotif(16), rle))));

    // 4x3: row 0 (bottom) 1,1 then a delta of (1, 1) to x=3 of row 1, a 2, and the end.
    const Octets saut = {2, 1, 0, 2, 1, 1, 1, 2, 0, 1};
    const auto d = DecodeBmp(FichierBmp(40, 4, 3, 8, 1, PaletteMotif(3), saut));
    ASSERT_TRUE(d.image) << d.erreur;
    const visionneuse::Octets attendu = {0, 0, 0, 0, /**/ 0, 0, 0, 2, /**/ 1, 1, 0, 0};
    EXPECT_EQ(d.image->pixels, attendu);
    // Pixels that no code reaches are transparent.
    const visionneuse::Octets alpha = {0, 0, 0, 0, /**/ 0, 0, 0, 255, /**/ 255, 255, 0, 0};
    EXPECT_EQ(d.image->alpha, alpha);
}

// ImageMagick's own RLE8 files, which bmptopnm refuses.
TEST_F(Bmp, Rle8FromImageMagick) {
    if (!essai::ImageMagickPresent()) GTEST_SKIP() << "ImageMagick missing";
    const Rvb source = essai::Motif(37, 23, 16);
    const Octets fichier =
        essai::Encode(dossier_, essai::EnPpm(source), "convert ppm:- -type palette -compress RLE bmp3:-", "x.bmp");
    ASSERT_GT(fichier.size(), 34u);
    EXPECT_EQ(fichier[30], 1) << "not RLE8";
    EXPECT_TRUE(essai::MemesPixels(source, DecodeBmp(fichier)));
}

TEST_F(Bmp, Rle4MatchesSourceAndBmptopnm) {
    const Rvb source = essai::Motif(37, 23, 16);
    Octets rle;
    const auto indice = [](int x, int y) { return static_cast<uint8_t>(essai::IndiceMotif(x, y, 16)); };
    for (int y = 22; y >= 0; --y) {
        rle.insert(rle.end(), {0, 9});  // 9 nibbles in 5 bytes, then a pad byte
        // The left pixel goes in the high nibble. The ninth has no partner, so its low nibble is 0
        // and must not appear as a pixel.
        for (int x = 0; x < 9; x += 2)
            rle.push_back(static_cast<uint8_t>(indice(x, y) << 4 | (x + 1 < 9 ? indice(x + 1, y) : 0)));
        rle.push_back(0);
        // From x = 9 to 36 there are 28 pixels, which makes 14 runs of 2; a run alternates between
        // its high and low nibble.
        for (int x = 9; x < 37; x += 2)  // runs of 2 alternating nibbles, the last one of 1
            rle.insert(rle.end(), {static_cast<uint8_t>(x + 1 < 37 ? 2 : 1),
                                   static_cast<uint8_t>(indice(x, y) << 4 | (x + 1 < 37 ? indice(x + 1, y) : 0))});
        rle.insert(rle.end(), {0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    const Octets fichier = FichierBmp(40, 37, 23, 4, 2, PaletteMotif(16), rle);
    const auto d = DecodeBmp(fichier);
    EXPECT_TRUE(essai::MemesPixels(source, d));
    // A plain return instead of a skip: the comparison with the source has already run and its
    // result still counts when the tools are missing.
    if (!essai::OutilsPresents({"bmptopnm", "ppmtoppm", "pamdepth"})) return;
    essai::EcritFichier(dossier_.Chemin() / "rle4.bmp", fichier);
    EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("bmptopnm", dossier_.Chemin() / "rle4.bmp"), d));
}

TEST_F(Bmp, TopDownRowsWithNegativeHeight) {
    const Rvb source = essai::Motif(37, 23, 16);
    Octets lignes;
    // The rows go in from the top, the reverse of the other tests. A decoder that ignored the sign
    // of the height would show the picture upside down.
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) lignes.push_back(static_cast<uint8_t>(essai::IndiceMotif(x, y, 16)));
        lignes.resize(lignes.size() + 3);  // rows of 40 bytes
    }
    EXPECT_TRUE(essai::MemesPixels(source, DecodeBmp(FichierBmp(40, 37, -23, 8, 0, PaletteMotif(16), lignes))));
}

// 16 and 32-bit pixels, with and without bit fields, in the three header
// kinds that hold masks: after a 40-byte header, inside a V4 and a V5 one.
TEST_F(Bmp, DirectColourAndBitFields) {
    const auto masques = [](uint32_t r, uint32_t g, uint32_t b) {
        Octets m;
        for (const uint32_t v : {r, g, b}) essai::Double(m, v);
        return m;
    };
    const auto pixels16 = [](std::initializer_list<uint16_t> v) {
        Octets o;
        for (const uint16_t p : v) essai::Mot(o, p);
        return o;
    };
    const auto pixels32 = [](std::initializer_list<uint32_t> v) {
        Octets o;
        for (const uint32_t p : v) essai::Double(o, p);
        return o;
    };
    const struct {
        const char* nom;
        Octets fichier;
        Octets attendu;  // RGB of the 2x1 picture
    } cas[] = {
        {"16-bit 5-5-5", FichierBmp(40, 2, 1, 16, 0, {}, pixels16({0x7C00, 0x4210})), {255, 0, 0, 132, 132, 132}},
        {"16-bit 5-6-5 fields",
         FichierBmp(40, 2, 1, 16, 3, masques(0xF800, 0x07E0, 0x001F), pixels16({0x07E0, 0x8410})),
         {0, 255, 0, 132, 130, 132}},
        {"32-bit", FichierBmp(40, 2, 1, 32, 0, {}, pixels32({0x00102030, 0xFF0000FF})), {0x10, 0x20, 0x30, 0, 0, 255}},
        {"32-bit 10-10-10 fields",
         FichierBmp(40, 2, 1, 32, 3, masques(0x3FF00000, 0xFFC00, 0x3FF), pixels32({0x3FF80000, 0x3FF})),
         {255, 128, 0, 0, 0, 255}},
        {"V4 5-6-5",
         FichierBmp(108, 2, 1, 16, 3, {}, pixels16({0x001F, 0x0020}), masques(0xF800, 0x07E0, 0x001F)),
         {0, 0, 255, 0, 4, 0}},
        {"V5 32-bit fields",
         FichierBmp(124, 2, 1, 32, 3, {}, pixels32({0x00FF00, 0x0000FF}), masques(0xFF, 0xFF00, 0xFF0000)),
         {0, 255, 0, 255, 0, 0}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeBmp(c.fichier);
        ASSERT_TRUE(d.image) << d.erreur;
        EXPECT_FALSE(d.image->Indexee());
        EXPECT_EQ(Octets(d.image->pixels.begin(), d.image->pixels.end()), c.attendu);
    }
}

// Alpha from bit fields (an alpha mask after a 40-byte header with
// compression 6, inside a 56-byte, V4 and V5 header), from plain 32-bit
// pixels and 16-bit 1-5-5-5 fields; ignored when all zero. Against
// ImageMagick where it reads the variant the same way.
TEST_F(Bmp, AlphaAgainstImageMagick) {
    const auto masques = [](std::initializer_list<uint32_t> m) {
        Octets o;
        for (const uint32_t v : m) essai::Double(o, v);
        return o;
    };
    const Rvb source = essai::Motif(5, 3, 0);
    // Packs the source with each channel at the given shift, bottom row first. Without alpha the
    // top byte stays 0 in all pixels, the case where the channel has to be ignored and not make
    // the whole picture transparent.
    const auto pixels32 = [&](bool alpha, int rouge, int vert, int bleu, int canalAlpha) {
        Octets o;
        for (int y = 2; y >= 0; --y) {
            for (int x = 0; x < 5; ++x) {
                const uint8_t* p = source.Pixel(x, y);
                uint32_t v = uint32_t{p[0]} << rouge | uint32_t{p[1]} << vert | uint32_t{p[2]} << bleu;
                // Alpha changes with both x and y, so swapped rows or columns show: it is 0 at the
                // top left and 280 % 256 = 24 at x = 4, y = 2. The same formula fills avecAlpha
                // below, there from the top row down.
                if (alpha) v |= uint32_t((x * 60 + y * 20) % 256) << canalAlpha;
                essai::Double(o, v);
            }
        }
        return o;
    };
    Rvb avecAlpha = source;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) avecAlpha.alpha.push_back(static_cast<uint8_t>((x * 60 + y * 20) % 256));
    }
    const Octets rvba = masques({0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    // Red in the low byte and blue in the third: this must agree with the shifts 0, 8, 16 given to
    // pixels32 in the V5 case.
    const Octets abgr = masques({0xFF, 0xFF00, 0xFF0000, 0xFF000000});
    // alpha chooses the expected picture, with or without its channel; imageMagick marks the cases
    // also compared with that program.
    const struct {
        const char* nom;
        Octets fichier;
        bool alpha, imageMagick;
    } cas[] = {
        {"plain 32-bit", FichierBmp(40, 5, 3, 32, 0, {}, pixels32(true, 16, 8, 0, 24)), true, false},
        {"plain 32-bit, alpha all zero", FichierBmp(40, 5, 3, 32, 0, {}, pixels32(false, 16, 8, 0, 24)), false, true},
        {"40-byte header, alpha fields", FichierBmp(40, 5, 3, 32, 6, rvba, pixels32(true, 16, 8, 0, 24)), true, false},
        {"56-byte header", FichierBmp(56, 5, 3, 32, 3, {}, pixels32(true, 16, 8, 0, 24), rvba), true, true},
        {"V4 header", FichierBmp(108, 5, 3, 32, 3, {}, pixels32(true, 16, 8, 0, 24), rvba), true, true},
        {"V5 header, other order", FichierBmp(124, 5, 3, 32, 3, {}, pixels32(true, 0, 8, 16, 24), abgr), true, true},
        {"V5 header, alpha all zero", FichierBmp(124, 5, 3, 32, 3, {}, pixels32(false, 16, 8, 0, 24), rvba), false,
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeBmp(c.fichier);
        EXPECT_TRUE(essai::MemesPixels(c.alpha ? avecAlpha : source, d));
        // The check against known pixels comes before this line, so each case is tested even where
        // ImageMagick is missing.
        if (!c.imageMagick || !essai::ImageMagickPresent()) continue;
        essai::EcritFichier(dossier_.Chemin() / "x.bmp", c.fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeImageMagick(dossier_.Chemin() / "x.bmp"), d));
    }
    // 16-bit 1-5-5-5: the top bit is alpha.
    Octets pixels16;
    // The first pixel is red with its alpha bit set, the second blue with it clear. One set bit is
    // enough to keep the channel, and the transparent pixel keeps its blue.
    for (const uint16_t v : {0x8000 | 0x7C00, 0x001F}) essai::Mot(pixels16, v);
    const auto d = DecodeBmp(FichierBmp(108, 2, 1, 16, 3, {}, pixels16, masques({0x7C00, 0x3E0, 0x1F, 0x8000})));
    EXPECT_TRUE(essai::MemesPixels(Rvb{2, 1, {255, 0, 0, 0, 0, 255}, {255, 0}}, d));
}

// 2 bits a pixel, against bmptopnm; 64 bits a pixel (linear values,
// encoded to sRGB) against values worked out by hand.
TEST_F(Bmp, TwoAndSixtyFourBitsAPixel) {
    const Rvb source = essai::Motif(37, 23, 4);
    Octets lignes;
    for (int y = 22; y >= 0; --y) {
        // 37 pixels of 2 bits take 74 bits, so 10 bytes, padded to 12. The bytes start at zero
        // because the pixels are combined into them with OR.
        Octets ligne(12);
        // The leftmost pixel takes the top two bits: x = 5 goes in byte 1, shifted left by 4.
        for (int x = 0; x < 37; ++x) ligne[x / 4] |= essai::IndiceMotif(x, y, 4) << (6 - 2 * (x % 4));
        lignes.insert(lignes.end(), ligne.begin(), ligne.end());
    }
    const Octets deux = FichierBmp(40, 37, 23, 2, 0, PaletteMotif(4), lignes);
    const auto d = DecodeBmp(deux);
    EXPECT_TRUE(essai::MemesPixels(source, d));
    EXPECT_TRUE(d.image && d.image->Indexee());
    if (essai::OutilsPresents({"bmptopnm", "ppmtoppm", "pamdepth"})) {
        essai::EcritFichier(dossier_.Chemin() / "deux.bmp", deux);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("bmptopnm", dossier_.Chemin() / "deux.bmp"), d));
    }

    // Pixels of blue, green, red, alpha: 1.0 is 8192; below 0 and above 1
    // are clamped; 0.5 in linear light is 188 in sRGB, 16/8192 is 6.
    Octets seize;
    // The second pixel shows the rules together: blue -300 becomes 0, green 9000 becomes 255, red
    // 16 becomes 6. Its alpha of 4096 gives 128, not 188, as alpha is scaled without the sRGB
    // curve. Reading the values as unsigned would turn -300 into full blue.
    for (const int v : {0, 8192, 4096, 8192, /**/ -300, 9000, 16, 4096, /**/ 8192, 8192, 8192, 0}) essai::Mot(seize, v);
    seize.resize(seize.size() + 4);  // row of 28 bytes
    const auto d64 = DecodeBmp(FichierBmp(40, 3, 1, 64, 0, {}, seize));
    EXPECT_TRUE(essai::MemesPixels(Rvb{3, 1, {188, 255, 0, 6, 255, 0, 255, 255, 255}, {255, 128, 0}}, d64));
}

// An offset into the headers or the colour table: the bits follow the table.
// An OS/2 bitmap array: its largest, then deepest, bitmap.
TEST_F(Bmp, OffsetIntoThePaletteAndOs2Arrays) {
    const Rvb source = essai::Motif(37, 23, 16);
    Octets lignes;
    for (int y = 22; y >= 0; --y) {
        for (int x = 0; x < 37; ++x) lignes.push_back(static_cast<uint8_t>(essai::IndiceMotif(x, y, 16)));
        lignes.resize(lignes.size() + 3);
    }
    Octets fichier = FichierBmp(40, 37, 23, 8, 0, PaletteMotif(16), lignes);
    // The true offset is 118. 0 and 14 point into the headers, 54 at the first palette entry and
    // 60 inside the table. As 118 fits in one byte, the other three bytes of the field are already
    // 0 and changing byte 10 is enough.
    for (const uint8_t decalage : {0, 14, 54, 60}) {
        fichier[10] = decalage;
        // The plus sign prints the offset as a number; a uint8_t would come out as a character.
        EXPECT_TRUE(essai::MemesPixels(source, DecodeBmp(fichier))) << +decalage;
    }

    // Entries: a small 4-bit bitmap, an icon, the 37x23 8-bit one, a 37x23
    // 4-bit one. Offsets count from the start of the array.
    const Octets petite = FichierBmp(40, 4, 2, 4, 0, PaletteMotif(16), Octets(8, 0x11));
    const Octets grande = FichierBmp(40, 37, 23, 8, 0, PaletteMotif(16), lignes);
    Octets lignes4;
    for (int y = 22; y >= 0; --y) {
        // Each pixel has index 2, so choosing this bitmap, equal in size to the 8-bit one but less
        // deep, gives a plain picture that cannot match the source. Its rows are 19 bytes and one
        // of padding.
        for (int x = 0; x < 37; x += 2) lignes4.push_back(0x22);
        lignes4.resize(lignes4.size() + 1);
    }
    const Octets moinsProfonde = FichierBmp(40, 37, 23, 4, 0, PaletteMotif(16), lignes4);
    // The same bytes under the signature of an icon, which the choice of a bitmap must pass over.
    Octets icone = petite;
    icone[0] = 'C';
    icone[1] = 'I';
    Octets tableau;
    const std::vector<const Octets*> entrees = {&petite, &icone, &grande, &moinsProfonde};
    for (size_t i = 0; i < entrees.size(); ++i) {
        const size_t debut = tableau.size();
        Octets entree = *entrees[i];
        // Two bytes are enough to read and write back, since all offsets in this small array stay
        // below 65536.
        const uint32_t bits = entree[10] | entree[11] << 8;
        // Moves the offset from the start of the entry to the start of the array. For the icon,
        // debut is 140, so 118 + 140 + 14 = 272, which needs the second byte too.
        entree[10] = static_cast<uint8_t>(bits + debut + 14);
        entree[11] = static_cast<uint8_t>((bits + debut + 14) >> 8);
        tableau.insert(tableau.end(), {'B', 'A'});
        essai::Double(tableau, 14);
        // Each 14-byte array header gives the place of the next one, and 0 ends the chain. The
        // first entry has 126 bytes, so the second header is at 0 + 14 + 126 = 140.
        essai::Double(tableau, i + 1 < entrees.size() ? static_cast<uint32_t>(debut + 14 + entree.size()) : 0);
        essai::Mot(tableau, 1024);
        essai::Mot(tableau, 768);
        tableau.insert(tableau.end(), entree.begin(), entree.end());
    }
    EXPECT_TRUE(essai::MemesPixels(source, DecodeBmp(tableau)));
    // Keeps the first array header and puts the icon in the place of the small bitmap, which has
    // the same length. Bytes 6 to 9, the link to the next entry, are cleared so that the chain
    // ends here. With nothing but an icon, the error must name that variant.
    Octets iconesSeules = tableau;
    iconesSeules.resize(14 + icone.size());
    std::copy(icone.begin(), icone.end(), iconesSeules.begin() + 14);
    std::fill_n(iconesSeules.begin() + 6, 4, 0);
    EXPECT_EQ(DecodeBmp(iconesSeules).erreur, visionneuse::VarianteIconesOs2);
}

// Built in the file's own bytes, a picture is the one decoded from a copy
// of them: 8 and 24 bits, each padding, both row orders, an OS/2 1.x
// header, bits that start inside the colour table, a 256-colour palette
// without black, and every cut of each file; the other kinds of bitmap go
// the usual way.
TEST_F(Bmp, BuiltInTheFileBytesAsFromACopy) {
    const auto lignes = [](int largeur, int hauteur, unsigned bits) {
        Octets d(visionneuse::OctetsParLigne(largeur, bits) * static_cast<size_t>(hauteur));
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 13 + 5);
        return d;
    };
    Octets dansLaPalette = FichierBmp(40, 5, 3, 8, 0, PaletteMotif(16), lignes(5, 3, 8));
    dansLaPalette[10] = 20;  // the bits' offset inside the DIB header
    Octets pleine = PaletteMotif(256);
    const struct {
        const char* nom;
        Octets fichier;
    } cas[] = {
        {"24 bits, 1 x 1", FichierBmp(40, 1, 1, 24, 0, {}, lignes(1, 1, 24))},
        {"24 bits, 2 x 3", FichierBmp(40, 2, 3, 24, 0, {}, lignes(2, 3, 24))},
        {"24 bits, 3 x 4", FichierBmp(40, 3, 4, 24, 0, {}, lignes(3, 4, 24))},
        {"24 bits, 4 x 2", FichierBmp(40, 4, 2, 24, 0, {}, lignes(4, 2, 24))},
        {"24 bits, 37 x 7", FichierBmp(40, 37, 7, 24, 0, {}, lignes(37, 7, 24))},
        {"24 bits, top-down 37 x 7", FichierBmp(40, 37, -7, 24, 0, {}, lignes(37, 7, 24))},
        {"24 bits, OS/2 1.x", FichierBmp(12, 6, 5, 24, 0, {}, lignes(6, 5, 24))},
        {"8 bits, 5 x 6", FichierBmp(40, 5, 6, 8, 0, PaletteMotif(16), lignes(5, 6, 8))},
        {"8 bits, top-down 7 x 4", FichierBmp(40, 7, -4, 8, 0, PaletteMotif(16), lignes(7, 4, 8))},
        {"8 bits, 256 colours", FichierBmp(40, 9, 5, 8, 0, pleine, lignes(9, 5, 8))},
        {"8 bits, bits inside the header", dansLaPalette},
        {"4 bits", FichierBmp(40, 9, 3, 4, 0, PaletteMotif(16), lignes(9, 3, 4))},
        {"32 bits", FichierBmp(40, 3, 2, 32, 0, {}, lignes(3, 2, 32))},
        {"RLE8", FichierBmp(40, 4, 2, 8, 1, PaletteMotif(2), {4, 1, 0, 0, 2, 0, 0, 1})},
    };
    for (const auto& c : cas) {
        for (size_t n = 1; n <= c.fichier.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << c.nom << ", first " << n << " bytes");
            const Octets debut(c.fichier.begin(), c.fichier.begin() + static_cast<std::ptrdiff_t>(n));
            visionneuse::Octets prises(debut.begin(), debut.end());
            const auto copie = DecodeBmp(debut), surPlace = visionneuse::DecodeBmpSurPlace(prises);
            EXPECT_EQ(surPlace.erreur, copie.erreur);
            EXPECT_EQ(surPlace.tronque, copie.tronque);
            ASSERT_EQ(surPlace.image.has_value(), copie.image.has_value());
            if (!copie.image) continue;
            EXPECT_EQ(surPlace.image->largeur, copie.image->largeur);
            EXPECT_EQ(surPlace.image->hauteur, copie.image->hauteur);
            EXPECT_EQ(surPlace.image->palette, copie.image->palette);
            EXPECT_EQ(surPlace.image->pixels, copie.image->pixels);
            EXPECT_EQ(surPlace.image->alpha, copie.image->alpha);
        }
    }
}

TEST_F(Bmp, RefusesBadAndTruncatedFiles) {
    const Octets bon = FichierBmp(40, 37, 23, 8, 0, PaletteMotif(16), Octets(40 * 23, 3));
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = bon;
        f[position] = valeur;
        return f;
    };
    const struct {
        const char* nom;
        Octets fichier;
        const char* erreur;
    } cas[] = {
        {"not BMP", avec(0, 'X'), visionneuse::FormatNonReconnu},
        {"7 bits", avec(28, 7), visionneuse::FichierEndommage},
        {"zero width", FichierBmp(40, 0, 23, 8, 0, PaletteMotif(16), Octets(40 * 23)), visionneuse::FichierEndommage},
        {"JPEG", avec(30, 4), visionneuse::VarianteJpeg},
        {"PNG", avec(30, 5), visionneuse::VariantePng},
        {"OS/2 Huffman", FichierBmp(64, 8, 2, 1, 3, PaletteMotif(2), Octets(8)), visionneuse::VarianteHuffman},
        {"OS/2 RLE24", FichierBmp(64, 8, 2, 24, 4, {}, Octets(8)), visionneuse::VarianteRle24},
        {"RLE8 at 24 bits", FichierBmp(40, 4, 4, 24, 1, {}, Octets(64)), visionneuse::FichierEndommage},
        {"header size 13", avec(14, 13), visionneuse::FichierEndommage},
        {"37 x 536870935", FichierBmp(40, 37, 536870935, 24, 0, {}, Octets(200)), visionneuse::ImageTropGrande},
        {"20000 x 3000, 200 bytes", FichierBmp(40, 20000, 3000, 24, 0, {}, Octets(200)), visionneuse::FichierTronque},
        {"RLE8 20000 x 3000, 100 bytes", FichierBmp(40, 20000, 3000, 8, 1, {}, Octets(100, 1)),
         visionneuse::FichierTronque},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeBmp(c.fichier);
        EXPECT_FALSE(d.image);
        EXPECT_EQ(d.erreur, c.erreur);
    }
    essai::EssaieTroncatures(FichierBmp(40, 5, 3, 4, 2, PaletteMotif(2), {3, 0x12, 0, 0, 0, 3, 0x12, 0x30, 0, 1}),
                             DecodeBmp);
    essai::EssaieTroncatures(bon, DecodeBmp, true);
}

}  // namespace
