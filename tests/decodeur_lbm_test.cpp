// ILBM and PBM decoder: ppmtoilbm's files against ilbmtoppm, hand-made
// files against FreeImage, EHB, transparent-colour and PBM files, and bad
// files.
#include <gtest/gtest.h>
#ifdef VIZLOT_FREEIMAGE
#include <FreeImage.h>
#endif

#include "Lbm.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeLbm;

// Appends one IFF chunk: a four-character id, a big-endian length, the data, then a zero byte when
// the data is odd. The length leaves that pad byte out: the three-byte annotation is stored with
// length 3 but takes 12 bytes in the file, and a reader that does not skip the pad loses the next
// chunk.
void Morceau(Octets& f, const char* id, const Octets& donnees) {
    f.insert(f.end(), id, id + 4);
    essai::DoubleBe(f, static_cast<uint32_t>(donnees.size()));
    f.insert(f.end(), donnees.begin(), donnees.end());
    if (donnees.size() % 2) f.push_back(0);
}

// ByteRun1 with literal runs only, row by row.
Octets Litteraux(const Octets& brut, size_t octetsLigne) {
    Octets sortie;
    // octetsLigne must be non-zero, and brut must hold whole rows, since the copy below takes
    // octetsLigne bytes from each start.
    for (size_t ligne = 0; ligne < brut.size(); ligne += octetsLigne) {
        for (size_t i = ligne; i < ligne + octetsLigne; i += 128) {
            const size_t n = std::min<size_t>(128, ligne + octetsLigne - i);
            // A literal control byte is the count less one, and one run holds at most 128 bytes. A
            // 37-byte row becomes 36 and its bytes; a 300-byte row would become runs of 128, 128
            // and 44, with control bytes 127, 127 and 43.
            sortie.push_back(static_cast<uint8_t>(n - 1));
            sortie.insert(sortie.end(), brut.begin() + i, brut.begin() + i + n);
        }
    }
    return sortie;
}

// ByteRun1 as packers write it: runs of 3 or more repeated, literals between.
Octets Tasse(const Octets& brut, size_t octetsLigne) {
    Octets sortie;
    for (size_t ligne = 0; ligne < brut.size(); ligne += octetsLigne) {
        const size_t fin = ligne + octetsLigne;
        for (size_t i = ligne; i < fin;) {
            // Counts how often the byte at i repeats, without leaving the row or passing the 128
            // bytes that one control byte can express. A longer repeat goes on as a new run.
            size_t n = 1;
            while (i + n < fin && n < 128 && brut[i + n] == brut[i]) ++n;
            if (n >= 3) {
                // A repeat is stored as 1 - n in a signed byte: 3 copies give -2 (0xFE), 128
                // copies give -127 (0x81). The value -128, which ByteRun1 treats as no operation,
                // is not produced.
                sortie.insert(sortie.end(), {static_cast<uint8_t>(1 - static_cast<int>(n)), brut[i]});
                i += n;
                continue;
            }
            size_t k = 0;
            // The literal run stops where three equal bytes begin, so that they can be packed as a
            // repeat; a pair stays literal. The row 5 5 7 7 7 becomes 1, 5, 5, then 0xFE, 7.
            while (i + k < fin && k < 128 &&
                   !(i + k + 2 < fin && brut[i + k] == brut[i + k + 1] && brut[i + k] == brut[i + k + 2]))
                ++k;
            // i has to move forward on each pass, or the loop would not end.
            k = std::max<size_t>(k, 1);
            sortie.push_back(static_cast<uint8_t>(k - 1));
            sortie.insert(sortie.end(), brut.begin() + i, brut.begin() + i + k);
            i += k;
        }
    }
    return sortie;
}

// How Fabrique writes BODY: raw, through Litteraux or through Tasse. The last two both set the
// compression byte in BMHD.
enum class Compression { Aucune, Litteraux, Tassee };

// The recipe that Fabrique turns into a file and MotifLbm into the expected picture. The defaults
// give an uncompressed ILBM of 37 x 23 pixels in 4 planes. Keep the field order: the cut-file test
// uses designated initialisers, which must follow it.
struct Lbm {
    int largeur = 37, hauteur = 23, plans = 4, couleurs = 16;  // pixels: the test pattern
    // Zero is not the same as -1: it writes a CMAP chunk with no entries, as the 24-plane case
    // does.
    int couleursCmap = -1;                                     // entries written, if not `couleurs`
    uint32_t camg = 0;
    // With masquage 1, Fabrique adds a mask plane after the colour planes of each row. With 2
    // there is no extra plane, and the index in transparente marks the transparent pixels.
    int masquage = 0, transparente = 0;
    bool chunky = false;
    // Needed when chunky is set. Fabrique sizes each row to this many bytes, so a value above
    // largeur adds zero padding and a smaller one would cut pixels off.
    size_t octetsLigneChunky = 0;
    // Takes precedence over compression and selects literal runs.
    bool compresse = false;
    Compression compression = Compression::Aucune;  // when `compresse` is false
    // The chunks in file order: B BMHD, C CMAP, G CAMG (when camg is set),
    // A an annotation of odd length, D BODY.
    std::string ordre = "BCGD";
};

// The mask plane of the test pattern: a third of the pixels transparent.
bool Opaque(int x, int y) { return (x + 2 * y) % 3 != 0; }

// Builds the BMHD and CMAP contents and the raw rows first, then writes the chunks in the order
// given by l.ordre, compressing the rows as BODY is written. A letter left out of l.ordre leaves
// its chunk out, which is how a test can vary the layout.
Octets Fabrique(const Lbm& l) {
    Octets bmhd;
    for (const int v : {l.largeur, l.hauteur, 0, 0}) essai::MotBe(bmhd, v);
    bmhd.insert(bmhd.end(), {static_cast<uint8_t>(l.plans), static_cast<uint8_t>(l.masquage), l.compresse, 0});
    essai::MotBe(bmhd, l.transparente);
    bmhd.insert(bmhd.end(), {1, 1});
    essai::MotBe(bmhd, l.largeur);
    essai::MotBe(bmhd, l.hauteur);
    Octets cmap;
    for (int i = 0; i < (l.couleursCmap < 0 ? l.couleurs : l.couleursCmap); ++i) {
        const auto c = essai::CouleurMotif(i);
        cmap.insert(cmap.end(), {c.r, c.g, c.b});
    }
    Octets brut;
    // Each plane row is rounded up to whole 16-bit words: width 37 takes 6 bytes, width 16 takes 2
    // and width 1 also takes 2.
    const size_t octetsPlan = (l.largeur + 15) / 16 * 2;
    for (int y = 0; y < l.hauteur; ++y) {
        if (l.chunky) {
            for (int x = 0; x < l.largeur; ++x)
                brut.push_back(static_cast<uint8_t>(essai::IndiceMotif(x, y, l.couleurs)));
            brut.resize(brut.size() + l.octetsLigneChunky - l.largeur);
            continue;
        }
        // Planes are interleaved by row: all planes of row 0, then all of row 1. The mask, when
        // there is one, is the last plane of each row.
        for (int plan = 0; plan < l.plans + (l.masquage == 1); ++plan) {
            Octets ligne(octetsPlan);
            for (int x = 0; x < l.largeur; ++x) {
                // Plane p holds bit p of the colour index, lowest bit first, so index 5 sets its
                // pixel in planes 0 and 2. In the extra plane the bit is the mask, where 1 means
                // opaque.
                const bool bit = plan == l.plans ? Opaque(x, y) : essai::IndiceMotif(x, y, l.couleurs) >> plan & 1;
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                if (bit) ligne[x / 8] |= 0x80 >> x % 8;
            }
            brut.insert(brut.end(), ligne.begin(), ligne.end());
        }
    }
    // The unit at which runs must end: one row of one plane in ILBM, one whole pixel row in PBM.
    // No run crosses from a plane to the next.
    const size_t octetsLigne = l.chunky ? l.octetsLigneChunky : octetsPlan;
    const Compression compression = l.compresse ? Compression::Litteraux : l.compression;
    // Byte 10 of BMHD, after four 16-bit words, the plane count and the masking byte, is the
    // compression. The header was filled from l.compresse alone, so it is set here for
    // l.compression too, before the loop below copies bmhd into the file.
    if (compression != Compression::Aucune) bmhd[10] = 1;
    Octets corps;
    const char* type = l.chunky ? "PBM " : "ILBM";
    corps.insert(corps.end(), type, type + 4);
    for (const char morceau : l.ordre) {
        if (morceau == 'B') Morceau(corps, "BMHD", bmhd);
        if (morceau == 'C') Morceau(corps, "CMAP", cmap);
        if (morceau == 'A') Morceau(corps, "ANNO", {'v', 'i', 'z'});
        if (morceau == 'G' && l.camg) {
            Octets camg;
            essai::DoubleBe(camg, l.camg);
            Morceau(corps, "CAMG", camg);
        }
        if (morceau == 'D')
            Morceau(corps, "BODY",
                    compression == Compression::Litteraux ? Litteraux(brut, octetsLigne)
                    : compression == Compression::Tassee  ? Tasse(brut, octetsLigne)
                                                          : brut);
    }
    Octets f = {'F', 'O', 'R', 'M'};
    // The FORM length counts the type and the chunks but not its own 8-byte header.
    essai::DoubleBe(f, static_cast<uint32_t>(corps.size()));
    f.insert(f.end(), corps.begin(), corps.end());
    return f;
}

// The test pattern as it should show: one index transparent, or indices
// from 32 on the colours of 0 to 31 halved.
Rvb MotifLbm(const Lbm& l, int indiceTransparent = -1, bool demiTeintes = false) {
    // The alpha stays empty unless an index is given or masquage is 1. Use only one of the two:
    // each pushes a byte per pixel, and both together would give twice as many alpha values as
    // pixels.
    Rvb image{l.largeur, l.hauteur, {}, {}};
    for (int y = 0; y < l.hauteur; ++y) {
        for (int x = 0; x < l.largeur; ++x) {
            const int i = essai::IndiceMotif(x, y, l.couleurs);
            auto c = essai::CouleurMotif(demiTeintes ? i % 32 : i);
            // Integer halves: index 40 shows colour 8 with each component divided by two, so 255
            // becomes 127.
            if (demiTeintes && i >= 32) c = {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2)};
            // With 24 planes the index is the colour itself: planes 0 to 7 hold red, 8 to 15 green
            // and 16 to 23 blue.
            if (l.plans == 24) c = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16)};
            // Indices past a short colour map are black: with 5 entries for 8 colours, 5, 6 and 7.
            // Half-brite files are left out because their upper 32 indices have no entries by
            // design, and 24-plane files because they use no map.
            if (!demiTeintes && l.plans < 24 && i >= l.couleursCmap && l.couleursCmap >= 0) c = {};
            image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
            if (indiceTransparent >= 0) image.alpha.push_back(i == indiceTransparent ? 0 : 255);
            if (l.masquage == 1) image.alpha.push_back(Opaque(x, y) ? 255 : 0);
        }
    }
    return image;
}

// The tools are the reference here, not MotifLbm. Besides the pixels, each case checks whether the
// decoded image keeps a palette: the 24-bit, HAM and 12-plane files must come out as direct
// colour.
TEST(Lbm, MatchesIlbmtoppmOnPpmtoilbmFiles) {
    EXIGE_OUTILS("ppmtoilbm", "ilbmtoppm", "ppmtoppm", "pamdepth");
    essai::DossierTemporaire dossier;
    const struct {
        const char* options;
        int couleurs;
        bool indexee;
    } cas[] = {{"", 2, true},
               {"", 16, true},
               {"-maxplanes 8", 256, true},
               {"-nocompress", 16, true},
               {"-24force", 0, false},
               {"-nocompress -24force", 0, false},
               {"-ham6", 0, false},
               {"-ham8", 0, false},
               {"-fixplanes 12", 16, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options + std::string(" ") + std::to_string(c.couleurs));
        const Octets fichier = essai::Encode(dossier, essai::EnPpm(essai::Motif(37, 23, c.couleurs)),
                                             std::string("ppmtoilbm ") + c.options, "x.lbm");
        const auto d = DecodeLbm(fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("ilbmtoppm", dossier.Chemin() / "x.lbm"), d));
        EXPECT_TRUE(d.image && d.image->Indexee() == c.indexee);
    }
}

TEST(Lbm, MaskPlaneIsAlpha) {
    EXIGE_OUTILS("ppmtoilbm", "ilbmtoppm", "ppmtoppm", "pamdepth");
    essai::DossierTemporaire dossier;
    std::string masque = "P1\n37 23\n";
    for (int i = 0; i < 37 * 23; ++i) masque += i % 3 ? "1 " : "0 ";  // 0: white, transparent
    dossier.Fichier("masque.pbm", masque);
    const Octets fichier =
        essai::Encode(dossier, essai::EnPpm(essai::Motif(37, 23, 16)),
                      "ppmtoilbm -maskfile '" + (dossier.Chemin() / "masque.pbm").string() + "'", "x.lbm");
    // Byte 29 is the masking field: BMHD's contents start at 20, after the FORM header, the type
    // and the chunk header, and masking is its tenth byte. Without a mask plane the comparison
    // would test nothing.
    ASSERT_EQ(fichier.at(29), 1) << "no mask plane";
    Rvb attendu = essai::DecodeNetpbm("ilbmtoppm", dossier.Chemin() / "x.lbm");
    // The expected alpha is rebuilt from the rule that wrote masque.pbm, every third pixel in
    // reading order, because ilbmtoppm's output here carries colours only.
    for (size_t i = 0; i < attendu.pixels.size() / 3; ++i) attendu.alpha.push_back(i % 3 ? 255 : 0);
    EXPECT_TRUE(essai::MemesPixels(attendu, DecodeLbm(fichier)));
}

#ifdef VIZLOT_FREEIMAGE
// FreeImage's reading of an IFF file, in RGB.
Rvb DecodeFreeImage(const Octets& fichier) {
    // FreeImage reads straight from the caller's buffer, so fichier must live until the stream is
    // closed; the bitmap loaded from it does not depend on it afterwards.
    FIMEMORY* memoire = FreeImage_OpenMemory(const_cast<BYTE*>(fichier.data()), static_cast<DWORD>(fichier.size()));
    FIBITMAP* lue = FreeImage_LoadFromMemory(FIF_IFF, memoire, 0);
    FreeImage_CloseMemory(memoire);
    if (lue == nullptr) return {};
    // The conversion returns a new bitmap, so both have to be unloaded.
    FIBITMAP* image = FreeImage_ConvertTo24Bits(lue);
    FreeImage_Unload(lue);
    Rvb rvb{static_cast<int>(FreeImage_GetWidth(image)), static_cast<int>(FreeImage_GetHeight(image)), {}, {}};
    for (int y = rvb.hauteur - 1; y >= 0; --y) {  // rows bottom-up
        const BYTE* ligne = FreeImage_GetScanLine(image, y);
        for (int x = 0; x < rvb.largeur; ++x, ligne += 3)
            rvb.pixels.insert(rvb.pixels.end(), {ligne[FI_RGBA_RED], ligne[FI_RGBA_GREEN], ligne[FI_RGBA_BLUE]});
    }
    FreeImage_Unload(image);
    return rvb;
}
#endif

// Files that neither ppmtoilbm nor our writers made, against FreeImage and
// ilbmtoppm where each reads the variant (FreeImage reads a mask plane as
// one more colour plane; ilbmtoppm refuses 24 planes without a colour map
// and reads PBM rows unpadded;
// for a short colour map ilbmtoppm refuses and FreeImage shows its own
// grey ramp, where the missing entries are black here).
TEST(Lbm, MatchesFreeImageAndIlbmtoppmOnHandMadeFiles) {
#ifndef VIZLOT_FREEIMAGE
    GTEST_SKIP() << "FreeImage missing";
#else
    EXIGE_OUTILS("ilbmtoppm", "ppmtoppm", "pamdepth");
    // Bits for the pairs field: which programs read the variant the same way. A case with 0 is
    // checked against MotifLbm alone.
    constexpr unsigned FreeImage = 1, Ilbmtoppm = 2;
    const auto avec = [](auto modifie) {
        Lbm l;
        modifie(l);
        return l;
    };
    const struct {
        const char* nom;
        Lbm lbm;
        unsigned pairs;
    } cas[] = {
        {"4 planes", Lbm{}, FreeImage | Ilbmtoppm},
        {"1 plane, width 1", avec([](Lbm& l) { l.plans = 1, l.couleurs = 2, l.largeur = 1; }), FreeImage | Ilbmtoppm},
        {"3 planes, 5 colour entries", avec([](Lbm& l) { l.plans = 3, l.couleurs = 8, l.couleursCmap = 5; }), 0},
        {"5 planes, 64 colour entries", avec([](Lbm& l) { l.plans = 5, l.couleurs = 32, l.couleursCmap = 64; }),
         FreeImage | Ilbmtoppm},
        {"8 planes, width 33, packed",
         avec([](Lbm& l) { l.plans = 8, l.couleurs = 256, l.largeur = 33, l.compression = Compression::Tassee; }),
         FreeImage | Ilbmtoppm},
        {"annotation first, CAMG before CMAP", avec([](Lbm& l) { l.camg = 0x8000, l.ordre = "ABGCAD"; }),
         FreeImage | Ilbmtoppm},
        {"mask plane, packed", avec([](Lbm& l) { l.masquage = 1, l.compression = Compression::Tassee; }), Ilbmtoppm},
        {"24 planes, packed", avec([](Lbm& l) {
             l.plans = 24, l.couleurs = 1 << 24, l.couleursCmap = 0, l.compression = Compression::Tassee;
         }),
         FreeImage},
        {"PBM, width 16",
         avec([](Lbm& l) { l.chunky = true, l.plans = 8, l.couleurs = 256, l.largeur = 16, l.octetsLigneChunky = 16; }),
         FreeImage | Ilbmtoppm},
        {"PBM, odd width padded, packed", avec([](Lbm& l) {
             l.chunky = true, l.plans = 8, l.couleurs = 256, l.octetsLigneChunky = 38,
             l.compression = Compression::Tassee;
         }),
         FreeImage},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Octets fichier = Fabrique(c.lbm);
        const auto d = DecodeLbm(fichier);
        EXPECT_TRUE(essai::MemesPixels(MotifLbm(c.lbm), d));
        ASSERT_TRUE(d.image) << d.erreur;
        // Neither reference gives alpha, so it is dropped from the decoded picture. The colours
        // beneath transparent pixels are therefore compared as well.
        Rvb sansAlpha = essai::EnRvb(*d.image);
        sansAlpha.alpha.clear();
        if (c.pairs & FreeImage) {
            EXPECT_TRUE(essai::MemesPixels(DecodeFreeImage(fichier), sansAlpha)) << "FreeImage";
        }
        if (!(c.pairs & Ilbmtoppm)) continue;
        essai::DossierTemporaire dossier;
        essai::EcritFichier(dossier.Chemin() / "x.lbm", fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("ilbmtoppm", dossier.Chemin() / "x.lbm"), sansAlpha));
    }
#endif
}

TEST(Lbm, ExtraHalfbriteAndTransparentColour) {
    // Six planes give 64 indices, but only 32 colours are stored; CAMG's 0x80 flag marks the upper
    // half as half-bright copies.
    Lbm ehb;
    ehb.plans = 6;
    ehb.couleurs = 64;
    ehb.couleursCmap = 32;
    ehb.camg = 0x80;
    const Octets fichier = Fabrique(ehb);
    EXPECT_TRUE(essai::MemesPixels(MotifLbm(ehb, -1, true), DecodeLbm(fichier)));
    // Checked conditionally so that the comparisons with the pattern still run where the tools are
    // missing.
    if (essai::OutilsPresents({"ilbmtoppm", "ppmtoppm", "pamdepth"})) {
        essai::DossierTemporaire dossier;
        essai::EcritFichier(dossier.Chemin() / "ehb.lbm", fichier);
        EXPECT_TRUE(
            essai::MemesPixels(essai::DecodeNetpbm("ilbmtoppm", dossier.Chemin() / "ehb.lbm"), DecodeLbm(fichier)));
    }

    Lbm transparente;
    transparente.masquage = 2;
    transparente.transparente = 3;
    EXPECT_TRUE(essai::MemesPixels(MotifLbm(transparente, 3), DecodeLbm(Fabrique(transparente))));
}

// PBM rows: even padding, or none (as ilbmtoppm reads them).
TEST(Lbm, ChunkyRowsWithOrWithoutPadding) {
    // Fabrique writes nothing in BMHD about row padding, so the two uncompressed files of width 37
    // differ only in their row bytes and lengths: BODY holds 23 x 38 = 874 bytes with padding and
    // 23 x 37 = 851 without.
    const struct {
        const char* nom;
        int largeur;
        size_t octetsLigne;
        bool compresse;
    } cas[] = {{"width 16", 16, 16, false},
               {"odd width, even padding", 37, 38, false},
               {"odd width, no padding", 37, 37, false},
               {"odd width, even padding, ByteRun1", 37, 38, true},
               {"odd width, no padding, ByteRun1", 37, 37, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Lbm pbm;
        pbm.chunky = true;
        pbm.plans = 8;
        pbm.couleurs = 256;
        pbm.largeur = c.largeur;
        pbm.octetsLigneChunky = c.octetsLigne;
        pbm.compresse = c.compresse;
        const Octets fichier = Fabrique(pbm);
        const auto d = DecodeLbm(fichier);
        EXPECT_TRUE(essai::MemesPixels(MotifLbm(pbm), d));
        // ilbmtoppm reads rows unpadded, so it can only confirm the cases whose row length equals
        // the width.
        if (c.octetsLigne != static_cast<size_t>(c.largeur) ||
            !essai::OutilsPresents({"ilbmtoppm", "ppmtoppm", "pamdepth"}))
            continue;
        essai::DossierTemporaire dossier;
        essai::EcritFichier(dossier.Chemin() / "x.lbm", fichier);
        EXPECT_TRUE(essai::MemesPixels(essai::DecodeNetpbm("ilbmtoppm", dossier.Chemin() / "x.lbm"), d));
    }
}

// Files cut in their BODY as ilbmtoppm shows them: it writes the rows it
// decodes whole, then stops at the cut; the rest is black here, transparent in a file
// with a mask plane.
TEST(Lbm, CutFilesShowTheRowsIlbmtoppmDecodes) {
    EXIGE_OUTILS("ilbmtoppm");
    const struct {
        const char* nom;
        Lbm lbm;
    } cas[] = {
        {"4 planes", Lbm{}},
        {"8 planes, packed", Lbm{.plans = 8, .couleurs = 256, .compression = Compression::Tassee}},
        {"mask plane, packed", Lbm{.masquage = 1, .compression = Compression::Tassee}},
        {"PBM, width 16", Lbm{.largeur = 16, .plans = 8, .couleurs = 256, .chunky = true, .octetsLigneChunky = 16}},
    };
    essai::DossierTemporaire dossier;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const Octets entier = Fabrique(c.lbm);
        const char* body = "BODY";
        const auto corps = std::search(entier.begin(), entier.end(), body, body + 4) + 8;
        // Keeps 60% of what follows the BODY header, while the stored lengths still describe the
        // whole file. For 4 planes that is 331 of 552 bytes: 13 rows of 24 bytes and part of a
        // fourteenth.
        const Octets coupe(entier.begin(), corps + (entier.end() - corps) * 6 / 10);
        essai::EcritFichier(dossier.Chemin() / "x.lbm", coupe);
        // The tool may fail at the cut, so its exit status and messages are ignored and only the
        // rows already written count.
        const std::string ppm =
            essai::Commande("ilbmtoppm '" + (dossier.Chemin() / "x.lbm").string() + "' 2>/dev/null || true");
        // Counts whole rows from the bytes after the PPM header, which ends with the maximum value
        // 255. At width 37 a row is 111 bytes, so 1443 bytes mean 13 rows.
        const int lignes = static_cast<int>((ppm.size() - (ppm.find("255\n") + 4)) / (3 * c.lbm.largeur));
        ASSERT_GT(lignes, 0);
        // The cut must leave some rows and lose others, or the case would not exercise a partial
        // picture.
        ASSERT_LT(lignes, c.lbm.hauteur);
        Rvb attendu = essai::LitPnm(ppm);  // the rows missing black
        // With a mask plane, rows past the cut are expected transparent whatever their mask would
        // have been.
        for (int y = 0; y < attendu.hauteur && c.lbm.masquage == 1; ++y) {
            for (int x = 0; x < attendu.largeur; ++x) attendu.alpha.push_back(y < lignes && Opaque(x, y) ? 255 : 0);
        }
        const auto d = DecodeLbm(coupe);
        EXPECT_TRUE(d.tronque);
        EXPECT_TRUE(essai::MemesPixels(attendu, d));
    }
}

TEST(Lbm, RefusesBadAndTruncatedFiles) {
    const Octets bon = Fabrique(Lbm{});
    // Positions in the default file: 0 is FORM, 8 the type, 12 the BMHD id and 20 its contents, so
    // 20 is the width's high byte, 28 the plane count and 30 the compression.
    const auto avec = [&](size_t position, uint8_t valeur) {
        Octets f = bon;
        f[position] = valeur;
        return f;
    };
    EXPECT_EQ(DecodeLbm(avec(0, 'X')).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeLbm(avec(8, 'X')).erreur, visionneuse::FormatNonReconnu);
    EXPECT_EQ(DecodeLbm(avec(12, 'X')).erreur, visionneuse::FichierEndommage);  // no BMHD
    EXPECT_EQ(DecodeLbm(avec(28, 0)).erreur, visionneuse::FichierEndommage);    // no planes
    EXPECT_EQ(DecodeLbm(avec(28, 20)).erreur, visionneuse::VarianteIlbmProfondeur);
    EXPECT_EQ(DecodeLbm(avec(30, 2)).erreur, visionneuse::VarianteIffVerticale);
    EXPECT_EQ(DecodeLbm(avec(30, 7)).erreur, visionneuse::VarianteIffCompression);
    Lbm pbm;
    pbm.chunky = true;
    pbm.plans = 16;
    pbm.octetsLigneChunky = 38;
    EXPECT_EQ(DecodeLbm(Fabrique(pbm)).erreur, visionneuse::VariantePbmProfondeur);
    // A row now needs 4 planes of 518 bytes, 2072 in all, and BODY has 552. Not even one row is
    // whole, so an error is expected instead of a partial picture.
    EXPECT_EQ(DecodeLbm(avec(20, 0x10)).erreur, visionneuse::FichierTronque);  // width 4133
    essai::EssaieTroncatures(bon, DecodeLbm, true);
    // The same cuts on ByteRun1 data, where one can also fall between a control byte and its
    // literals.
    Lbm compresse;
    compresse.compresse = true;
    essai::EssaieTroncatures(Fabrique(compresse), DecodeLbm, true);
}

}  // namespace
