// TGA decoder: pamtotga's files against tgatoppm; hand-made origins, colour
// maps with a first index, 16-bit pixels, RLE packets across rows and alpha
// (against ImageMagick); bad files.
#include <gtest/gtest.h>

#include "Tga.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeTga;

// The defaults describe an uncompressed 24-bit picture of 37 by 23, bottom row first, without a
// colour map; a test names only the fields it changes. Designated initialisers must follow the
// order of declaration, so moving a field here breaks those calls.
struct EnTete {
    uint8_t type = 2, bits = 24, descripteur = 0;
    uint16_t premier = 0, longueurCarte = 0;
    uint8_t bitsCarte = 0;
    uint16_t largeur = 37, hauteur = 23;
};

Octets Tga(const EnTete& e, const Octets& carte, const Octets& donnees) {
    // The leading 3 is the length of the identification field and must match the 'i', 'd', '!'
    // written after the header. The map flag follows longueurCarte, so a colour-mapped type with
    // length 0 gives a file that declares no map.
    Octets f = {3, static_cast<uint8_t>(e.longueurCarte ? 1 : 0), e.type};
    essai::Mot(f, e.premier);
    essai::Mot(f, e.longueurCarte);
    f.push_back(e.bitsCarte);
    essai::Double(f, 0);
    essai::Mot(f, e.largeur);
    essai::Mot(f, e.hauteur);
    f.insert(f.end(), {e.bits, e.descripteur, 'i', 'd', '!'});
    f.insert(f.end(), carte.begin(), carte.end());
    f.insert(f.end(), donnees.begin(), donnees.end());
    return f;
}

TEST(Tga, MatchesTgatoppmOnPamtotgaFiles) {
    EXIGE_OUTILS("pamtotga", "tgatoppm", "ppmtopgm", "ppmtoppm", "pamdepth");
    essai::DossierTemporaire dossier;
    const struct {
        const char* avant;
        const char* options;
        int couleurs;
        uint8_t type;
    } cas[] = {{"", "-cmap", 200, 9},     {"", "-cmap -norle", 200, 1},    {"", "-rgb", 0, 10},
               {"", "-rgb -norle", 0, 2}, {"ppmtopgm | ", "-mono", 0, 11}, {"ppmtopgm | ", "-mono -norle", 0, 3},
               {"", "-cmap16", 16, 9},    {"", "-cmap16 -norle", 16, 1}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options);
        const Octets fichier = essai::Encode(dossier, essai::EnPpm(essai::Motif(37, 23, c.couleurs)),
                                             std::string(c.avant) + "pamtotga " + c.options, "x.tga");
        ASSERT_GT(fichier.size(), 18u);
        // Types 9, 10 and 11 are the RLE forms of 1, 2 and 3. Checking the byte shows that the
        // options produced the form this case is there to cover.
        EXPECT_EQ(fichier[2], c.type);
        EXPECT_TRUE(
            essai::MemesPixels(essai::DecodeNetpbm("tgatoppm", dossier.Chemin() / "x.tga"), DecodeTga(fichier)));
    }
}

TEST(Tga, AllFourOrigins) {
    const Rvb source = essai::Motif(37, 23, 0);
    for (const uint8_t origine : {0x00, 0x10, 0x20, 0x30}) {
        SCOPED_TRACE(+origine);
        Octets donnees;
        for (int i = 0; i < 23; ++i) {
            // Bit 0x20 means top row first, and bit 0x10 right to left. With 0x10 alone the first
            // pixel stored is (36, 22), the bottom right corner; with 0x20 alone it is (0, 0).
            const int y = origine & 0x20 ? i : 22 - i;
            for (int j = 0; j < 37; ++j) {
                const uint8_t* p = source.Pixel(origine & 0x10 ? 36 - j : j, y);
                donnees.insert(donnees.end(), {p[2], p[1], p[0]});
            }
        }
        EXPECT_TRUE(essai::MemesPixels(source, DecodeTga(Tga({.descripteur = origine}, {}, donnees))));
    }
}

// A colour map of 16-bit entries for indices 100 to 103; 16-bit pixels;
// RLE packets of 5 pixels on rows of 3. Checked against tgatoppm too.
TEST(Tga, ColourMapFirstIndexSixteenBitsAndPacketsAcrossRows) {
    Octets carte;
    // Each channel has 5 bits, red highest, and the low byte comes first. 0x4210 holds 16 in every
    // channel, and 16 * 255 / 31 = 131.6 gives the 132 expected below.
    for (const uint16_t v : {0x7C00, 0x03E0, 0x001F, 0x4210}) essai::Mot(carte, v);
    // Indices in the file count from premier: 100 selects entry 0 and 103 selects entry 3.
    const Octets indices = {100, 101, 102, 103, 100, 101};
    // The last two pixels, 0xFFFF and 0x8000, have the top bit set and the others do not. The
    // descriptor declares no attribute bits, so all six must come out opaque.
    const Octets seize = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42, 0xFF, 0xFF, 0x00, 0x80};
    // 0x84 is the run flag 0x80 plus the count less 1. Rows are stored bottom first here, so the
    // run fills the bottom row and two pixels of the top one, and the grey pixel ends the top row.
    const Octets paquets = {0x84, 0x1F, 0x00, 0x00, 0x10, 0x42};  // a run of 5, then one raw pixel
    const struct {
        const char* nom;
        Octets fichier;
        Octets attendu;  // RGB, 3x2, top row first
    } cas[] = {
        {"colour map from index 100",
         Tga({.type = 1,
              .bits = 8,
              .descripteur = 0x20,
              .premier = 100,
              .longueurCarte = 4,
              .bitsCarte = 16,
              .largeur = 3,
              .hauteur = 2},
             carte, indices),
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 132, 132, 255, 0, 0, 0, 255, 0}},
        {"16-bit pixels",
         Tga({.bits = 16, .descripteur = 0x20, .largeur = 3, .hauteur = 2}, {}, seize),
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 132, 132, 255, 255, 255, 0, 0, 0}},
        {"RLE across rows",
         Tga({.type = 10, .bits = 16, .largeur = 3, .hauteur = 2}, {}, paquets),
         {0, 0, 255, 0, 0, 255, 132, 132, 132, 0, 0, 255, 0, 0, 255, 0, 0, 255}},
    };
    // The tool is probed rather than required, so the hand-written pixels are checked even where
    // netpbm is missing.
    const bool tgatoppm = essai::OutilsPresents({"tgatoppm", "ppmtoppm", "pamdepth"});
    essai::DossierTemporaire dossier;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeTga(c.fichier);
        EXPECT_TRUE(essai::MemesPixels(Rvb{3, 2, c.attendu, {}}, d));
        if (!tgatoppm) continue;
        essai::EcritFichier(dossier.Chemin() / "x.tga", c.fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("tgatoppm", dossier.Chemin() / "x.tga"), d));
    }
}

// Alpha: grey and alpha in 16 bits (types 3 and 11), 32-bit pixels and
// colour-map entries, 16-bit pixels with 1 attribute bit; unused when every
// value is zero.
TEST(Tga, AlphaAgainstImageMagick) {
    const Rvb source = essai::Motif(37, 23, 0);
    const auto alphaMotif = [](int x, int y) { return static_cast<uint8_t>((x * 40 + y * 9) % 256); };
    Rvb gris{37, 23, {}, {}};
    Octets grisAlpha, bgra, bgraSansAlpha, cinqCinqCinq;
    Rvb rvbCinq{37, 23, {}, {}};
    // The file data is filled from row 22 upwards because the descriptors below leave bit 0x20
    // clear. The expected pictures are filled from row 0, the order Rvb uses.
    for (int y = 22; y >= 0; --y) {
        for (int x = 0; x < 37; ++x) {
            const uint8_t* p = source.Pixel(x, y);
            grisAlpha.insert(grisAlpha.end(), {p[0], alphaMotif(x, y)});
            bgra.insert(bgra.end(), {p[2], p[1], p[0], alphaMotif(x, y)});
            bgraSansAlpha.insert(bgraSansAlpha.end(), {p[2], p[1], p[0], 0});
            // Odd columns get the attribute bit, so rvbCinq expects alpha 255 there and 0 in the
            // even ones. Each channel keeps its 5 high bits.
            essai::Mot(cinqCinqCinq,
                       static_cast<uint32_t>((x % 2) << 15 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3));
        }
    }
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            const uint8_t* p = source.Pixel(x, y);
            gris.pixels.insert(gris.pixels.end(), {p[0], p[0], p[0]});
            gris.alpha.push_back(alphaMotif(x, y));
            // Etend is the program's own scaling from 0..31, so the comparison with tgatoppm at
            // the end is what checks it from outside.
            const auto etend = [](uint8_t v) { return visionneuse::Etend(v >> 3, 31); };
            rvbCinq.pixels.insert(rvbCinq.pixels.end(), {etend(p[0]), etend(p[1]), etend(p[2])});
            rvbCinq.alpha.push_back(x % 2 ? 255 : 0);
        }
    }
    // source itself keeps an empty alpha plane, which compares as opaque: that is the result
    // expected when every stored alpha is 0.
    Rvb avecAlpha = source;
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) avecAlpha.alpha.push_back(alphaMotif(x, y));
    }
    // 16 colour-map entries of 32 bits, alpha 17 times the index.
    Octets carte, indices;
    Rvb indexee = essai::Motif(37, 23, 16);
    for (int i = 0; i < 16; ++i) {
        const auto c = essai::CouleurMotif(i);
        carte.insert(carte.end(), {c.b, c.g, c.r, static_cast<uint8_t>(17 * i)});
    }
    for (int y = 22; y >= 0; --y) {
        for (int x = 0; x < 37; ++x) indices.push_back(static_cast<uint8_t>(essai::IndiceMotif(x, y, 16)));
    }
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) indexee.alpha.push_back(static_cast<uint8_t>(17 * essai::IndiceMotif(x, y, 16)));
    }
    Octets rleGris;  // raw packets of 37 pixels, one a row
    for (size_t i = 0; i < grisAlpha.size(); i += 74) {
        // The header of a raw packet is its pixel count less 1: 36 for 37 pixels. At 2 bytes a
        // pixel that makes the step of 74.
        rleGris.push_back(36);
        rleGris.insert(rleGris.end(), grisAlpha.begin() + i, grisAlpha.begin() + i + 74);
    }
    // The peer that reads each case right: ImageMagick with alpha, or
    // tgatoppm for the colours (no alpha, 5-bit values scaled as here).
    // Neither reads grey with alpha (both take it for other pixels).
    enum Pair { Aucun, ImageMagick, CouleursTgatoppm };
    const struct {
        const char* nom;
        Octets fichier;
        Rvb attendu;
        Pair pair;
    } cas[] = {
        {"grey and alpha", Tga({.type = 3, .bits = 16, .descripteur = 8}, {}, grisAlpha), gris, Aucun},
        {"grey and alpha, RLE", Tga({.type = 11, .bits = 16, .descripteur = 8}, {}, rleGris), gris, Aucun},
        {"32 bits, 8 attribute bits", Tga({.bits = 32, .descripteur = 8}, {}, bgra), avecAlpha, ImageMagick},
        {"32 bits, no attribute bits (as pamtotga writes)", Tga({.bits = 32}, {}, bgra), avecAlpha, ImageMagick},
        {"32 bits, alpha all zero", Tga({.bits = 32, .descripteur = 8}, {}, bgraSansAlpha), source, Aucun},
        {"colour map of 32-bit entries",
         Tga({.type = 1, .bits = 8, .descripteur = 8, .longueurCarte = 16, .bitsCarte = 32}, carte, indices), indexee,
         ImageMagick},
        {"16 bits, 1 attribute bit", Tga({.bits = 16, .descripteur = 1}, {}, cinqCinqCinq), rvbCinq, CouleursTgatoppm},
    };
    essai::DossierTemporaire dossier;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeTga(c.fichier);
        EXPECT_TRUE(essai::MemesPixels(c.attendu, d));
        if (c.pair == Aucun || !d.image) continue;
        const auto chemin = dossier.Chemin() / "x.tga";
        essai::EcritFichier(chemin, c.fichier);
        if (c.pair == ImageMagick) {
            if (essai::ImageMagickPresent()) {
                EXPECT_TRUE(essai::MemesPixels(essai::DecodeImageMagick(chemin), d));
            }
            continue;
        }
        Rvb couleurs = essai::EnRvb(*d.image);
        // The netpbm pipeline yields no alpha. Clearing it here makes both sides count as opaque,
        // so the colours of the even columns, stored with attribute bit 0, are compared as well.
        couleurs.alpha.clear();
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("tgatoppm", chemin), couleurs));
    }
}

TEST(Tga, RefusesBadAndTruncatedFiles) {
    const Octets bon = Tga({.type = 10, .bits = 24, .largeur = 5, .hauteur = 3}, {},
                           {0x82, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 0x88, 9, 9, 9});
    // The unpatched file must decode, or the refusals below could come from something other than
    // the changed byte.
    ASSERT_TRUE(DecodeTga(bon).image);
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = bon;
        f[position] = valeur;
        return f;
    };
    EXPECT_EQ(DecodeTga(avec(2, 4)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeTga(avec(1, 2)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeTga(avec(16, 12)).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeTga(avec(12, 0)).erreur, visionneuse::FichierEndommage);  // width 0
    EXPECT_EQ(DecodeTga(avec(17, 0x40)).erreur, visionneuse::VarianteTgaEntrelace);
    EXPECT_EQ(DecodeTga(Tga({.type = 1, .bits = 8, .largeur = 5, .hauteur = 3}, {}, Octets(15))).erreur,
              visionneuse::FormatNonReconnu);  // colour-mapped without a map
    // The header promises 40000 * 1600 * 3 = 192,000,000 bytes of pixels and only 100 follow.
    EXPECT_EQ(DecodeTga(Tga({.largeur = 40000, .hauteur = 1600}, {}, Octets(100))).erreur, visionneuse::FichierTronque);
    // A packet covers at most 128 pixels and takes at least 4 bytes at 24 bits, so 100 bytes can
    // give no more than 3,200 of the 64,000,000 pixels.
    EXPECT_EQ(DecodeTga(Tga({.type = 10, .largeur = 40000, .hauteur = 1600}, {}, Octets(100))).erreur,
              visionneuse::FichierTronque);
    // The file has 42 bytes: 18 of header, 3 of identification and 21 of packets. Its first half
    // ends just before the first packet, so those prefixes hold no pixel and must be refused.
    essai::EssaieTroncatures(bon, DecodeTga);
}

}  // namespace
