// GIF decoder: pamtogif's files against giftopnm, frames placed on a larger
// screen or beyond it (written with giflib), transparency, hand-written files
// for every LZW code size, without colour tables and animated (against
// ImageMagick), bad files.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <sstream>

#include "Gif.h"
#include "decodeurs_outils.h"

namespace {

using essai::Octets;
using essai::Rvb;
using visionneuse::DecodeGif;

// The write callback that giflib calls for its output. UserData is the pointer given to EGifOpen,
// here the growing byte vector; returning n reports that the whole block was written, since giflib
// takes another count as a failure.
int Ecrit(GifFileType* gif, const GifByteType* octets, int n) {
    auto* sortie = static_cast<Octets*>(gif->UserData);
    sortie->insert(sortie->end(), octets, octets + n);
    return n;
}

// The frame's place on the 37x23 screen, in pixels. It may reach past the right and bottom edges:
// FabriqueGif writes it as it is, and Attendu does the cutting.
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
    // giflib makes a map only for a power of two of colours and returns null otherwise. It copies
    // the colours, and the screen descriptor takes its own copy of the map, so this one stays ours
    // to free at the end.
    ColorMapObject* carte = GifMakeMapObject(couleurs, couleursCarte.data());
    // Has to come before the screen descriptor, which writes the signature: the control extension
    // used for transparency belongs to GIF 89a.
    EGifSetGifVersion(gif, transparent >= 0);
    EGifPutScreenDesc(gif, 37, 23, 8, 0, carte);
    if (transparent >= 0) {
        // Flags with the transparency bit set, a delay of 0 on two bytes, then the transparent
        // index. The extension applies to the image that follows it, so it is written before the
        // image descriptor.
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
    // Closing writes the end of the file through Ecrit, so it must happen while sortie is still
    // alive and before it is returned.
    EGifCloseFile(gif, &erreur);
    GifFreeMapObject(carte);
    return sortie;
}

// The screen as it should show: the frame on a transparent screen, cut at
// the screen's edge.
Rvb Attendu(Cadre cadre, int couleurs, int transparent = -1) {
    // Starts fully transparent, so what the frame does not cover keeps alpha 0. The loops stop at
    // the screen's edge: a 10x5 frame at (30, 20) leaves 7 columns and 3 rows. For a frame at (3,
    // 4), its pixel (2, 1) lands at (4 + 1) * 37 + 3 + 2 = 190.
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

// A GIF written byte by byte. The LZW data holds only single-pixel codes,
// with a clear code before the code size would grow.
struct Trame {
    // The indices go row by row, largeur * hauteur of them. When controle is false no control
    // extension is written, and disposition, centiemes and transparent have no effect on the file.
    int gauche = 0, haut = 0, largeur = 0, hauteur = 0;
    std::vector<int> indices;
    int disposition = 0, centiemes = 0, transparent = -1;
    bool controle = true;
    std::vector<visionneuse::Couleur> table;  // local colour table, when not empty
};

// Returns the image data as it stands in the file: the code size byte, sub-blocks, then an empty
// block. With indices {1} and size 2, the 3-bit codes are 4 (clear), 1 and 5 (end); packed from
// the low bits they give 0x4C 0x01, so the result is 2, 2, 0x4C, 0x01, 0. Each index must be below
// 1 << tailleMin, or it would be read as a clear, end or table code.
Octets Lzw(const std::vector<int>& indices, int tailleMin) {
    const int effacement = 1 << tailleMin, largeur = tailleMin + 1;
    // After a clear, a decoder adds one table entry for each code but the first, starting at
    // effacement + 2. With effacement - 2 codes the next free entry is 2 * effacement - 1, just
    // short of the point where codes widen. For size 2 that is 2 codes and entry 7, still within 3
    // bits. The minimum of 1 keeps the modulo below from dividing by zero at size 1.
    const size_t paquet = std::max(1, effacement - 2);
    std::vector<int> codes = {effacement};
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0 && i % paquet == 0) codes.push_back(effacement);
        codes.push_back(indices[i]);
    }
    codes.push_back(effacement + 1);
    Octets octets;
    uint32_t bits = 0;
    int n = 0;
    for (const int code : codes) {
        // At most 7 bits are left over from the previous code, so even the 12-bit codes of size 11
        // fit easily in 32 bits. A wide code can release two bytes in the loop.
        bits |= static_cast<uint32_t>(code) << n;
        for (n += largeur; n >= 8; n -= 8, bits >>= 8) octets.push_back(static_cast<uint8_t>(bits));
    }
    if (n > 0) octets.push_back(static_cast<uint8_t>(bits));
    Octets blocs = {static_cast<uint8_t>(tailleMin)};
    // A sub-block's length is a single byte, hence the cut at 255; a length of 0 marks the end of
    // the data, so it is added once, after the loop.
    for (size_t i = 0; i < octets.size(); i += 255) {
        const size_t k = std::min<size_t>(255, octets.size() - i);
        blocs.push_back(static_cast<uint8_t>(k));
        blocs.insert(blocs.end(), octets.begin() + i, octets.begin() + i + k);
    }
    blocs.push_back(0);
    return blocs;
}

void Table(Octets& f, const std::vector<visionneuse::Couleur>& table) {
    for (const auto& c : table) f.insert(f.end(), {c.r, c.g, c.b});
}

// Tables of 2 to 256 entries (a power of two), or none.
uint8_t DrapeauTable(const std::vector<visionneuse::Couleur>& table) {
    if (table.empty()) return 0;
    // The low three bits hold N for a table of 2^(N+1) entries: 4 entries have a bit width of 3,
    // which gives N = 1 and 0x81; 256 entries give N = 7 and 0x87.
    return static_cast<uint8_t>(0x80 | (std::bit_width(table.size()) - 2));
}

Octets GifEcrit(int largeur, int hauteur, const std::vector<visionneuse::Couleur>& globale,
                const std::vector<Trame>& trames, int tailleMin = 8) {
    Octets f = {'G', 'I', 'F', '8', '9', 'a'};
    essai::Mot(f, largeur);
    essai::Mot(f, hauteur);
    f.insert(f.end(), {DrapeauTable(globale), 0, 0});
    Table(f, globale);
    for (const Trame& t : trames) {
        if (t.controle) {
            // The disposal method starts at bit 2 and bit 0 says that a transparent index follows:
            // method 2 with a transparent index gives 2 << 2 | 1 = 9.
            f.insert(f.end(), {0x21, 0xF9, 4, static_cast<uint8_t>(t.disposition << 2 | (t.transparent >= 0))});
            essai::Mot(f, t.centiemes);
            // Without transparency the index is written as 0 rather than -1, and the clear flag
            // bit makes readers ignore it. The last 0 closes the extension.
            f.insert(f.end(), {static_cast<uint8_t>(std::max(t.transparent, 0)), 0});
        }
        f.push_back(0x2C);
        for (const int v : {t.gauche, t.haut, t.largeur, t.hauteur}) essai::Mot(f, v);
        // The same layout of flags as the screen's; the interlace bit stays 0, so rows are stored
        // from top to bottom.
        f.push_back(DrapeauTable(t.table));
        Table(f, t.table);
        const Octets donnees = Lzw(t.indices, tailleMin);
        f.insert(f.end(), donnees.begin(), donnees.end());
    }
    f.push_back(';');
    return f;
}

// decalage shifts the colours taken from the pattern, so that a local table can differ from the
// global one for the same indices.
std::vector<visionneuse::Couleur> TableMotif(int n, int decalage = 0) {
    std::vector<visionneuse::Couleur> table;
    for (int i = 0; i < n; ++i) table.push_back(essai::CouleurMotif(i + decalage));
    return table;
}

std::vector<int> IndicesMotif(int largeur, int hauteur, int couleurs) {
    std::vector<int> indices;
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) indices.push_back(essai::IndiceMotif(x, y, couleurs));
    }
    return indices;
}

// ImageMagick's frames (coalesced, with alpha) and delays of a file.
std::vector<Rvb> CadresImageMagick(const essai::DossierTemporaire& dossier, const Octets& fichier, int largeur,
                                   int hauteur, std::vector<int>& delais) {
    const std::string chemin = (dossier.Chemin() / "x.gif").string();
    essai::EcritFichier(chemin, fichier);
    const std::string rvba = essai::Commande("convert '" + chemin + "' -coalesce rgba:-");
    std::istringstream lignes(essai::Commande("identify -format '%T\\n' '" + chemin + "'"));
    for (int d; lignes >> d;) delais.push_back(d);
    std::vector<Rvb> cadres;
    const size_t taille = size_t{4} * largeur * hauteur;
    // The raw RGBA output has no header, so frames are told apart by size alone, which is right
    // because -coalesce makes each one as large as the screen. An incomplete last frame is left
    // out, and the callers' check of the frame count shows it.
    for (size_t debut = 0; debut + taille <= rvba.size(); debut += taille) {
        Rvb cadre{largeur, hauteur, {}, {}};
        for (size_t i = debut; i < debut + taille; i += 4) {
            cadre.pixels.insert(cadre.pixels.end(), rvba.begin() + i, rvba.begin() + i + 3);
            cadre.alpha.push_back(static_cast<uint8_t>(rvba[i + 3]));
        }
        cadres.push_back(cadre);
    }
    return cadres;
}

TEST(Gif, MatchesGiftopnmOnPamtogifFiles) {
    EXIGE_OUTILS("pamtogif", "giftopnm", "ppmtoppm", "pamdepth");
    essai::DossierTemporaire dossier;
    const auto t = essai::CouleurMotif(5);
    char transparent[40];
    // The second equals sign is part of pamtogif's option: it asks for this exact colour, not the
    // nearest one.
    std::snprintf(transparent, sizeof transparent, "-transparent==rgb:%02x/%02x/%02x", t.r, t.g, t.b);
    const struct {
        int couleurs;
        std::string options;
    } cas[] = {{2, ""}, {16, ""}, {256, ""}, {256, "-interlace"}, {16, transparent}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.options + " " + std::to_string(c.couleurs));
        const Octets fichier =
            essai::Encode(dossier, essai::EnPpm(essai::Motif(37, 23, c.couleurs)), "pamtogif " + c.options, "x.gif");
        // giftopnm's picture carries no transparency here, so for the transparent case alpha is
        // rebuilt from the colour: pixels equal to pattern colour 5 are expected to be hidden.
        Rvb attendu = essai::DecodeNetpbm("giftopnm", dossier.Chemin() / "x.gif");
        if (c.options == transparent) {
            for (size_t i = 0; i < attendu.pixels.size(); i += 3) {
                const bool cache =
                    attendu.pixels[i] == t.r && attendu.pixels[i + 1] == t.g && attendu.pixels[i + 2] == t.b;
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
    // The same frame, colour count and transparent index go to the writer and to Attendu, so the
    // two cannot drift apart when a case is added.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto d = DecodeGif(FabriqueGif(c.cadre, c.couleurs, c.transparent));
        EXPECT_TRUE(essai::MemesPixels(Attendu(c.cadre, c.couleurs, c.transparent), d));
        EXPECT_TRUE(d.image && d.image->Indexee());
    }
}

// Four frames: kept, cleared to transparent, restored to the previous one,
// and one with its own colour table; delays of 0, 5, 20 and 1 centiseconds.
std::vector<Trame> TramesAnimation() {
    std::vector<Trame> trames(4);
    trames[0] = {0, 0, 11, 7, IndicesMotif(11, 7, 16), 1, 0, -1, true, {}};
    trames[1] = {2, 1, 5, 4, IndicesMotif(5, 4, 16), 2, 5, 3, true, {}};
    trames[2] = {4, 2, 6, 4, std::vector<int>(24, 9), 3, 20, -1, true, {}};
    // Its indices run from 0 to 3, within its own table of 4 colours, which starts at pattern
    // colour 20; read through the global table, they would show other colours.
    trames[3] = {0, 3, 3, 3, IndicesMotif(3, 3, 4), 0, 1, -1, true, TableMotif(4, 20)};
    return trames;
}

TEST(Gif, AnimationFramesAndDelaysMatchImageMagickCoalesce) {
    if (!essai::ImageMagickPresent()) GTEST_SKIP() << "ImageMagick missing";
    essai::DossierTemporaire dossier;
    const Octets fichier = GifEcrit(11, 7, TableMotif(16), TramesAnimation(), 4);
    std::vector<int> centiemes;
    const std::vector<Rvb> attendus = CadresImageMagick(dossier, fichier, 11, 7, centiemes);
    ASSERT_EQ(attendus.size(), 4u);
    // Checks that ImageMagick read back the frames and delays as written, so that a later
    // difference points to DecodeGif and not to the hand-written file.
    ASSERT_EQ(centiemes, (std::vector<int>{0, 5, 20, 1}));
    const auto d = DecodeGif(fichier);
    ASSERT_EQ(d.trames.size(), 4u) << d.erreur;
    const int delais[] = {100, 50, 200, 100};  // 0 and 1 centisecond shown as 100 ms
    for (size_t i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(essai::MemesPixels(attendus[i], essai::EnRvb(d.trames[i].image)));
        EXPECT_EQ(d.trames[i].delaiMs, delais[i]);
    }
    EXPECT_TRUE(essai::MemesPixels(attendus[0], d));
}

// Frames past the bound of the bytes all frames keep are dropped (a screen
// too large for two is shown still); a damaged or cut later frame ends the
// animation; a single frame is a still image.
TEST(Gif, AnimationBoundsAndEnds) {
    // A file of 1.4 KB, 60 frames of a 4096x1024 screen: 16 MiB each
    // once composed, 7 fill the bound; the first ones are shown.
    std::vector<Trame> petites(60, Trame{0, 0, 1, 1, {1}, 1, 10, -1, true, {}});
    // The second frame differs from the others, so the colour checks below would notice frames
    // that are mixed up or repeated.
    petites[1].indices = {2};
    Octets grand = GifEcrit(4096, 1024, TableMotif(4), petites, 2);
    ASSERT_LT(grand.size(), 1500u);
    const auto d = DecodeGif(grand);
    ASSERT_TRUE(d.image) << d.erreur;
    EXPECT_FALSE(d.tronque);
    ASSERT_EQ(d.trames.size(), visionneuse::OctetsTramesMax / (uint64_t{4096} * 1024 * 4));
    uint64_t gardes = 0;
    for (const auto& t : d.trames) gardes += t.image.pixels.size() + t.image.alpha.size();
    EXPECT_LE(gardes, visionneuse::OctetsTramesMax);
    for (size_t i : {size_t{0}, size_t{1}, d.trames.size() - 1}) {
        const Rvb trame = essai::EnRvb(d.trames[i].image);
        const auto c = essai::CouleurMotif(i == 1 ? 2 : 1);
        EXPECT_EQ(Octets(trame.Pixel(0, 0), trame.Pixel(0, 0) + 3), Octets({c.r, c.g, c.b})) << i;
        EXPECT_EQ(trame.Alpha(1, 0), 0);
    }
    // One composed frame takes 8192 * 4096 * 4 bytes, 128 MiB, eight times the previous case: the
    // picture still decodes, but no animation is kept.
    const auto immense = DecodeGif(GifEcrit(8192, 4096, TableMotif(4), petites, 2));
    ASSERT_TRUE(immense.image) << immense.erreur;
    EXPECT_TRUE(immense.trames.empty());
    // Tiny frames: the number of frames is bounded too.
    const std::vector<Trame> minuscules(visionneuse::TramesMax + 3, Trame{0, 0, 1, 1, {1}, 1, 10, -1, false, {}});
    EXPECT_EQ(DecodeGif(GifEcrit(1, 1, TableMotif(4), minuscules, 2)).trames.size(), visionneuse::TramesMax);

    const Octets anime = GifEcrit(11, 7, TableMotif(16), TramesAnimation(), 4);
    const auto complet = DecodeGif(anime);
    ASSERT_EQ(complet.trames.size(), 4u);
    std::vector<Trame> trois = TramesAnimation();
    trois.pop_back();
    // The first three frames written alone have the same bytes as in the full file, so this file's
    // length without its trailer is where the fourth frame starts in anime.
    const Octets troisCadres = GifEcrit(11, 7, TableMotif(16), trois, 4);
    const size_t debutDernier = troisCadres.size() - 1;  // the trailer
    // The first cut falls inside the last frame's control extension; the second takes away just
    // the final empty block and the trailer, and that is enough to drop the frame.
    for (const size_t coupe : {debutDernier + 3, anime.size() - 2}) {
        SCOPED_TRACE(coupe);
        const auto d3 = DecodeGif(Octets(anime.begin(), anime.begin() + coupe));
        ASSERT_EQ(d3.trames.size(), 3u) << d3.erreur;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(essai::MemesPixels(essai::EnRvb(complet.trames[i].image), essai::EnRvb(d3.trames[i].image)));
    }
    Octets abime = anime;
    // The offsets are 8 bytes of control extension, 10 of descriptor and 4 * 3 of local table. A
    // code size of 12 would need 13-bit codes, above GIF's limit of 12, so the frame is refused
    // and the three before it remain.
    abime[debutDernier + 8 + 10 + 12] = 12;  // the last frame's LZW code size, after its control, descriptor, table
    EXPECT_EQ(DecodeGif(abime).trames.size(), 3u);

    const auto fixe = DecodeGif(GifEcrit(11, 7, TableMotif(16), {TramesAnimation()[0]}, 4));
    ASSERT_TRUE(fixe.image);
    EXPECT_TRUE(fixe.trames.empty());
    EXPECT_TRUE(fixe.image->Indexee());
}

// LZW code sizes 2 to 11, against ImageMagick where it reads them; indices
// that no table holds (from code size 9 on) are transparent.
TEST(Gif, EveryLzwCodeSize) {
    essai::DossierTemporaire dossier;
    for (int taille = 2; taille <= 11; ++taille) {
        SCOPED_TRACE("code size " + std::to_string(taille));
        const int couleurs = std::min(1 << taille, 256);
        std::vector<int> indices = IndicesMotif(37, 23, couleurs);
        // At size 9 this is index 511, beyond the 256 colours that a GIF table can hold; the pixel
        // is the sixth of the first row, whose alpha is cleared in the expected picture below.
        if (taille >= 9) indices[5] = (1 << taille) - 1;
        const Octets fichier =
            GifEcrit(37, 23, TableMotif(couleurs), {Trame{0, 0, 37, 23, indices, 0, 0, -1, false, {}}}, taille);
        Rvb attendu = Attendu({0, 0, 37, 23}, couleurs);
        if (taille >= 9) attendu.alpha[5] = 0;
        const auto d = DecodeGif(fichier);
        EXPECT_TRUE(essai::MemesPixels(attendu, d));
        if (taille > 8 || !essai::ImageMagickPresent()) continue;
        std::vector<int> delais;
        const auto cadres = CadresImageMagick(dossier, fichier, 37, 23, delais);
        ASSERT_EQ(cadres.size(), 1u);
        EXPECT_TRUE(essai::MemesPixels(cadres[0], d));
    }
}

// Without any colour table: 0 black, 1 white, then grey levels.
TEST(Gif, WithoutColourTableTheDefaultOne) {
    const std::vector<int> indices = {0, 1, 2, 128, 254, 255};
    const auto d = DecodeGif(GifEcrit(6, 1, {}, {Trame{0, 0, 6, 1, indices, 0, 0, -1, false, {}}}));
    const Rvb attendu{6, 1, {0, 0, 0, 255, 255, 255, 2, 2, 2, 128, 128, 128, 254, 254, 254, 255, 255, 255}, {}};
    EXPECT_TRUE(essai::MemesPixels(attendu, d));
    // A local table wins over the default one.
    const auto locale = DecodeGif(GifEcrit(2, 1, {}, {Trame{0, 0, 2, 1, {0, 1}, 0, 0, -1, false, TableMotif(2)}}));
    // The expected values are the first two pattern colours; with the default table the pixels
    // would be black and white.
    EXPECT_TRUE(essai::MemesPixels(Rvb{2, 1, {11, 3, 140, 48, 94, 193}, {}}, locale));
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
    // Keeps the 13 bytes of signature and screen descriptor and the 16 colours of 3 bytes, then
    // ends the file: valid so far, but without an image.
    Octets sansImage(bon.begin(), bon.begin() + 13 + 3 * 16);
    sansImage.push_back(';');
    EXPECT_EQ(DecodeGif(sansImage).erreur, visionneuse::FichierEndommage);
    essai::EssaieTroncatures(bon, DecodeGif, true);
    // Damaged LZW data: an error or an image, never a fault.
    for (size_t i = 13 + 48 + 11; i < bon.size() - 1; i += 7) {
        // The loop starts after the 10-byte image descriptor and the code size byte, so it also
        // hits sub-block lengths, and it stops before the trailer. Either outcome is accepted, but
        // a failure must come with a message.
        const auto d = DecodeGif(avec(i, static_cast<uint8_t>(bon[i] ^ 0x5A)));
        EXPECT_TRUE(d.image || !d.erreur.empty());
    }
}

}  // namespace
