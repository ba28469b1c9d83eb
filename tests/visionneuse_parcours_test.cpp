// The browser and the real viewer together, headless: Enter on an image
// shows it (frames and DAC compared byte for byte with netpbm's reading of
// the file), a key brings the list back over what the viewer left, and bad
// files or a crashing viewer cost one key. Also Monstra.exe on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "police8x8.h"
#include "processus.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Instantane;

constexpr int Largeur = 640, Hauteur = 480;
constexpr char MarqueRep = '\x18';
const std::string Monstra = VIZLOT_DOSSIER_VISIONNEUSE "/Monstra.exe";

// A picture as netpbm's P6 holds it: r, g, b a pixel, rows from the top.
struct Photo {
    int largeur = 0, hauteur = 0;
    std::string rvb;
};

template <typename Couleur>
Photo Motif(int largeur, int hauteur, Couleur couleur) {
    Photo p{largeur, hauteur, {}};
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) {
            for (int c : couleur(x, y)) p.rvb += static_cast<char>(c);
        }
    }
    return p;
}

// 37x23 in blocks of twelve colours, neither white nor black.
Photo Peu() {
    return Motif(37, 23, [](int x, int y) {
        const int k = (x / 5 + y / 4 * 3) % 12;
        return std::vector<int>{16 * k + 8, 200 - 12 * k, (k * 53 + 20) % 256};
    });
}

// 101x77 (rows of 303 bytes, not a multiple of 4), a colour nearly per pixel.
Photo Riche() {
    return Motif(101, 77, [](int x, int y) { return std::vector<int>{x * 2 % 256, y * 3 % 256, (x + y) % 256}; });
}

// A RAW file of 64000 bytes: 320x200 grey levels, one byte a pixel.
std::string GrisRaw() {
    std::string octets;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) octets += static_cast<char>((x + y) % 256);
    }
    return octets;
}

Photo Grise(const std::string& octets) {
    Photo p{320, 200, {}};
    for (char g : octets) p.rvb += std::string(3, g);
    return p;
}

void EcritPpm(const fs::path& chemin, const Photo& p) {
    std::ofstream(chemin, std::ios::binary) << "P6\n" << p.largeur << " " << p.hauteur << "\n255\n" << p.rvb;
}

Photo LitPpm(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string magie;
    int maximum = 0;
    Photo p;
    f >> magie >> p.largeur >> p.hauteur >> maximum;
    f.get();
    if (magie != "P6" || maximum != 255) return {};
    p.rvb.resize(static_cast<std::size_t>(p.largeur) * p.hauteur * 3);
    f.read(p.rvb.data(), static_cast<std::streamsize>(p.rvb.size()));
    return p;
}

// Runs a host tool found on PATH (no shell), standard input from `entree`
// and standard output to `sortie`; true when it ends with 0.
bool Outil(const std::vector<std::string>& commande, const fs::path& entree, const fs::path& sortie) {
    processus::Lancement lancement;
    lancement.commande = commande;
    lancement.entree = processus::Flux::Fichier(entree);
    lancement.sortie = processus::Flux::Fichier(sortie);
    return processus::Lance(lancement) == 0;
}

// A colour table of 256 entries (768 bytes r, g, b), from a GIF's global
// table or an 8-bit PCX's last 768 bytes, padded with black.
std::string PaletteGif(const std::string& f) {
    const std::size_t entrees = std::size_t{2} << (static_cast<uint8_t>(f[10]) & 7);
    std::string p = f.substr(13, 3 * entrees);
    p.resize(768, '\0');
    return p;
}

std::string PalettePcx(const std::string& f) { return f.substr(f.size() - 768); }

// Each pixel as the index of its colour in the table.
std::string Indices(const Photo& p, const std::string& palette) {
    std::string indices;
    for (std::size_t i = 0; i < p.rvb.size(); i += 3)
        indices += static_cast<char>(palette.find(p.rvb.substr(i, 3)) / 3);
    return indices;
}

int Somme(const std::string& rvb, int i) {
    return static_cast<uint8_t>(rvb[3 * i]) + static_cast<uint8_t>(rvb[3 * i + 1]) +
           static_cast<uint8_t>(rvb[3 * i + 2]);
}

// The border of a palettised image: its first black entry.
char PremierNoir(const std::string& palette) {
    int i = 0;
    while (i < 255 && Somme(palette, i) != 0) ++i;
    return static_cast<char>(i);
}

std::string DacAttendu(const std::string& palette) {
    std::string hex;
    char c[3];
    for (char v : palette) std::snprintf(c, sizeof c, "%02x", static_cast<uint8_t>(v) >> 2), hex += c;
    return hex;
}

// The DAC of a snapshot as 768 bytes of 6-bit components.
std::string Dac(const Instantane& v) {
    std::string dac;
    for (std::size_t i = 0; i + 1 < v.dac.size(); i += 2)
        dac += static_cast<char>(std::stoi(v.dac.substr(i, 2), nullptr, 16));
    return dac;
}

std::string Bgr0(const Photo& p) {
    std::string octets;
    for (std::size_t i = 0; i < p.rvb.size(); i += 3) octets += {p.rvb[i + 2], p.rvb[i + 1], p.rvb[i], '\0'};
    return octets;
}

// A 640x480 frame of `fond` with the pixels (of fond.size() bytes each)
// of a largeur x hauteur picture in the middle.
std::string Centre(const std::string& pixels, int largeur, int hauteur, const std::string& fond) {
    const std::size_t o = fond.size();
    std::string trame;
    for (int i = 0; i < Largeur * Hauteur; ++i) trame += fond;
    const int x0 = (Largeur - largeur) / 2, y0 = (Hauteur - hauteur) / 2;
    for (int y = 0; y < hauteur; ++y) {
        trame.replace((static_cast<std::size_t>(y0 + y) * Largeur + x0) * o, largeur * o, pixels, y * largeur * o,
                      largeur * o);
    }
    return trame;
}

// A picture smaller than the screen as the viewer fits it: each pixel a
// block of the largest whole factor that fits 640x480.
Photo Agrandie(const Photo& p) {
    const int k = std::max(1, std::min(Largeur / p.largeur, Hauteur / p.hauteur));
    Photo g{p.largeur * k, p.hauteur * k, {}};
    for (int y = 0; y < g.hauteur; ++y) {
        for (int x = 0; x < g.largeur; ++x)
            g.rvb += p.rvb.substr((static_cast<std::size_t>(y / k) * p.largeur + x / k) * 3, 3);
    }
    return g;
}

// Indexes (one byte a pixel) enlarged the same way.
std::string IndicesAgrandis(const std::string& indices, int largeur, int hauteur) {
    Photo p{largeur, hauteur, {}};
    for (char i : indices) p.rvb += std::string(3, i);
    std::string agrandis;
    const Photo g = Agrandie(p);
    for (std::size_t i = 0; i < g.rvb.size(); i += 3) agrandis += g.rvb[i];
    return agrandis;
}

::testing::AssertionResult MemesOctets(const std::string& obtenus, const std::string& attendus,
                                       std::size_t octetsParPixel, const std::string& nom) {
    return essai::MemeTrame(obtenus, attendus, octetsParPixel, Largeur, nom);
}

::testing::AssertionResult Mode(const Instantane& v, int bits) {
    if (!v.texte && v.largeur == Largeur && v.hauteur == Hauteur && v.bits == bits &&
        v.octetsParLigne == Largeur * bits / 8) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not 640x480x" << bits << " (text " << v.texte << ", " << v.largeur << "x"
                                         << v.hauteur << "x" << v.bits << ")";
}

// The snapshot shows `source` fitted in the middle, on black: in 32 bits
// as b, g, r, 0; in 8 bits, seen through the DAC, its colours in 6 bits.
::testing::AssertionResult MontreImage(const Instantane& v, const Photo& source, int bits, const std::string& nom) {
    if (const auto m = Mode(v, bits); !m) return m;
    const Photo p = Agrandie(source);
    if (bits == 32) return MemesOctets(v.trame, Centre(Bgr0(p), p.largeur, p.hauteur, std::string(4, '\0')), 4, nom);
    const std::string dac = Dac(v);
    std::string vu, attendu;
    for (char i : v.trame) vu += dac.substr(3 * static_cast<uint8_t>(i), 3);
    for (char c : p.rvb) attendu += static_cast<char>(static_cast<uint8_t>(c) >> 2);
    return MemesOctets(vu, Centre(attendu, p.largeur, p.hauteur, std::string(3, '\0')), 3, nom);
}

// Names as the catalogue holds them (CP437, directories with their marker).
using Catalogue = std::vector<std::string>;

// `trame` with the catalogue's cells painted over it as the browser draws
// them at 640x480: `texte` on `fond`, the cell of `choix` the other way
// round. The names here are short: a column is the longest name plus one.
std::string AvecListe(std::string trame, const Catalogue& noms, int choix, const std::string& texte,
                      const std::string& fond) {
    const std::size_t o = texte.size();
    std::size_t largeur = 0;
    for (const std::string& n : noms) largeur = std::max(largeur, n.size() + 1);
    for (int i = 0; i < static_cast<int>(noms.size()); ++i) {
        std::string t = noms[i];
        t.resize(largeur, ' ');
        for (std::size_t c = 0; c < largeur; ++c) {
            for (int l = 0; l < 8; ++l) {
                const uint8_t rang = pc::Police8x8[static_cast<uint8_t>(t[c]) * 8 + l];
                for (int b = 0; b < 8; ++b) {
                    const bool encre = ((rang & (0x80 >> b)) != 0) != (i == choix);
                    trame.replace(((static_cast<std::size_t>(i) * 8 + l) * Largeur + c * 8 + b) * o, o,
                                  encre ? texte : fond);
                }
            }
        }
    }
    return trame;
}

// The list colours of 8-bit modes as the browser picks them from the DAC:
// of equal entries the lowest-numbered from 1 up, entry 0 only alone.
std::pair<std::string, std::string> CouleursListe(const Instantane& v) {
    if (v.bits == 32) return {std::string("\xFF\xFF\xFF\0", 4), std::string(4, '\0')};
    const std::string dac = Dac(v);
    int claire = 0, sombre = 0, plus = -1, moins = 256;
    for (int k = 0; k < 256; ++k) {
        const int i = (256 - k) % 256;  // 0, 255, ..., 1
        const int s = Somme(dac, i);
        if (s >= plus) plus = s, claire = i;
        if (s <= moins) moins = s, sombre = i;
    }
    return {std::string(1, static_cast<char>(claire)), std::string(1, static_cast<char>(sombre))};
}

// Text as snapshot rows give it: padded to whole rows of 80 characters.
std::string Lignes(const std::string& utf8, int rangs = 1) {
    int caracteres = 0;
    for (char c : utf8) caracteres += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return utf8 + std::string(std::max(0, 80 * rangs - caracteres), ' ');
}

std::string NomEssai() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class Visionneuse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Outil({"pamtogif", "-version"}, "/dev/null", "/dev/null")) GTEST_SKIP() << "netpbm is not installed";
    }

    // The image file `nom` made by a netpbm writer from `source`.
    fs::path Fabrique(const std::string& nom, const std::vector<std::string>& outil, const Photo& source) const {
        const fs::path ppm = travail_.Chemin() / "source.ppm", fichier = images_.Chemin() / nom;
        EcritPpm(ppm, source);
        EXPECT_TRUE(Outil(outil, ppm, fichier)) << outil[0];
        return fichier;
    }

    // A file as a netpbm reader decodes it.
    Photo Decode(const std::string& outil, const fs::path& fichier) const {
        const fs::path ppm = travail_.Chemin() / "lu.ppm";
        EXPECT_TRUE(Outil({outil}, fichier, ppm)) << outil;
        return LitPpm(ppm);
    }

    // A headless browser on the image folder, with the built viewer. The
    // snapshot folder is given relative: the viewer, started in the image
    // folder, still writes its snapshots there.
    essai::Resultat Navigue(const std::string& touches, const std::vector<std::string>& options = {}) const {
        Vide();
        std::vector<std::string> a = {"--headless", "--snapshots", instantanes_.Chemin().filename().string(), "--keys",
                                      touches};
        a.insert(a.end(), options.begin(), options.end());
        a.push_back(images_.Chemin().string());
        return essai::Lance(a, instantanes_.Chemin().parent_path().string());
    }

    // Monstra.exe started from the host on one file, Esc for its key.
    essai::Resultat Seul(const fs::path& fichier) const {
        Vide();
        return essai::Lance(
            {"--headless", "--keys", "Esc", "--snapshots", instantanes_.Chemin().string(), fichier.string()}, ".",
            Monstra);
    }

    Instantane Vue(int numero) const { return essai::LitInstantane(instantanes_.Chemin(), numero); }
    int NombreVues() const { return essai::DernierInstantane(instantanes_.Chemin()); }

    // Snapshot `numero` is snapshot `avant` with the list painted over it.
    ::testing::AssertionResult ListeSur(int numero, const Instantane& avant, const Catalogue& noms, int choix) const {
        const Instantane v = Vue(numero);
        if (const auto m = Mode(v, avant.bits); !m) return m;
        if (v.dac != avant.dac) return ::testing::AssertionFailure() << "the DAC changed";
        const auto [texte, fond] = CouleursListe(v);
        return MemesOctets(v.trame, AvecListe(avant.trame, noms, choix, texte, fond), texte.size(),
                           NomEssai() + "-" + std::to_string(numero));
    }

    DossierTemporaire images_, instantanes_, travail_;

private:
    void Vide() const {
        for (const auto& f : fs::directory_iterator(instantanes_.Chemin())) fs::remove(f.path());
    }
};

// Enter, the image on screen at the viewer's key read, Esc, and the
// screen the viewer found comes back byte for byte (frame and DAC), in the
// browser's 640x480x8 and in a 32-bit start mode, whether the viewer kept
// the mode or chose another. The GIF's name holds a space and accents.
TEST_F(Visionneuse, EnterShowsTheImageAndTheListComesBackAsItWas) {
    struct Cas {
        std::string hote;
        std::vector<std::string> ecrivain;
        Photo source;
        std::string lecteur;
        std::string (*palette)(const std::string&);  // nullptr: direct colour
        const char* depart;                          // --start-mode
        int bitsListe;
        const char* sortie;  // the browser names the mode it starts from text
    };
    const Cas cas[] = {
        {"\u00e9t\u00e9 2024.gif", {"pamtogif"}, Peu(), "giftopnm", PaletteGif, "3", 8, "640x480x8\r\n"},
        {"motif.pcx", {"ppmtopcx", "-8bit"}, Peu(), "pcxtoppm", PalettePcx, "640x480x32", 32, ""},
        {"photo.bmp", {"ppmtobmp", "-bpp=24"}, Riche(), "bmptopnm", nullptr, "3", 8, "640x480x8\r\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.hote + " from " + c.depart);
        const fs::path fichier = Fabrique(c.hote, c.ecrivain, c.source);
        const Photo lue = Decode(c.lecteur, fichier);
        ASSERT_TRUE(lue.rvb == c.source.rvb) << c.lecteur << " does not read back the source";
        const essai::Resultat r = Navigue("Down,Enter,Esc,Esc", {"--start-mode", c.depart});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(r.sortie, c.sortie);
        ASSERT_EQ(NombreVues(), 5);
        const Instantane avant = Vue(2), image = Vue(3), apres = Vue(4);
        if (c.palette != nullptr) {
            const std::string palette = c.palette(essai::LitFichier(fichier));
            EXPECT_EQ(image.mode, 0x101);
            ASSERT_TRUE(Mode(image, 8));
            EXPECT_EQ(image.dac, DacAttendu(palette));
            const Photo grande = Agrandie(lue);
            const std::string attendue = Centre(IndicesAgrandis(Indices(lue, palette), lue.largeur, lue.hauteur),
                                                grande.largeur, grande.hauteur, std::string(1, PremierNoir(palette)));
            EXPECT_TRUE(MemesOctets(image.trame, attendue, 1, NomEssai() + "-image"));
        } else {
            EXPECT_EQ(image.mode, 0x161);
            EXPECT_TRUE(MontreImage(image, lue, 32, NomEssai() + "-image"));
        }
        ASSERT_TRUE(Mode(apres, c.bitsListe));
        EXPECT_EQ(apres.mode, avant.mode);
        EXPECT_EQ(apres.dac, avant.dac);
        EXPECT_TRUE(
            MemesOctets(apres.trame, avant.trame, static_cast<std::size_t>(c.bitsListe / 8), NomEssai() + "-list"));
        EXPECT_TRUE(Vue(5).texte);
        fs::remove(fichier);
    }
}

// One file of each type in one folder, opened in turn: the viewer's
// snapshots are the 3rd, 6th, 9th... (Down, Enter, Esc for each).
TEST_F(Visionneuse, EveryTypeOpensAndShows) {
    struct Cas {
        const char* nom;
        std::vector<std::string> ecrivain;  // empty: made here
        Photo source;
        int bits;
    };
    const std::string raw = GrisRaw();
    const Cas cas[] = {
        {"image.bmp", {"ppmtobmp", "-bpp=8"}, Peu(), 8},
        {"image.cur", {"ppmtowinicon"}, Peu(), 32},  // an icon made a cursor below
        {"image.gif", {"pamtogif", "-interlace"}, Peu(), 8},
        {"image.ico", {"ppmtowinicon"}, Peu(), 32},
        {"image.lbm", {"ppmtoilbm"}, Peu(), 8},
        {"image.pcx", {"ppmtopcx", "-24bit"}, Riche(), 32},
        {"image.raw", {}, Grise(raw), 8},
        {"image.tga", {"pamtotga", "-rgb"}, Riche(), 32},  // run-length coded
    };
    std::string touches;
    for (const Cas& c : cas) {
        if (!c.ecrivain.empty()) Fabrique(c.nom, c.ecrivain, c.source);
        touches += "Down,Enter,Esc,";
    }
    images_.Fichier("image.raw", raw);
    // A cursor is an icon of type 2 with a hot spot in each entry.
    std::string curseur = essai::LitFichier(images_.Chemin() / "image.cur");
    curseur.replace(2, 1, "\x02");
    curseur.replace(10, 4, std::string("\x03\x00\x04\x00", 4));
    images_.Fichier("image.cur", curseur);

    const essai::Resultat r = Navigue(touches + "Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(NombreVues(), 3 * static_cast<int>(std::size(cas)) + 2);
    for (std::size_t k = 0; k < std::size(cas); ++k) {
        SCOPED_TRACE(cas[k].nom);
        EXPECT_TRUE(
            MontreImage(Vue(3 * static_cast<int>(k) + 3), cas[k].source, cas[k].bits, NomEssai() + "-" + cas[k].nom));
    }
}

// A file the viewer cannot decode: its message on the text screen, one key
// (the viewer looks at it and leaves it to the browser), then the list
// again on a new 640x480x8 screen.
TEST_F(Visionneuse, AMalformedFileCostsOneKeyAfterTheMessage) {
    images_.Fichier("casse.gif", "GIF89a pas une image");
    const essai::Resultat r = Navigue("Down,Enter,Esc,Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie, "640x480x8\r\n640x480x8\r\n");
    ASSERT_EQ(NombreVues(), 6);
    EXPECT_EQ(Vue(4).trame, Vue(3).trame);
    const Instantane message = Vue(3);
    ASSERT_TRUE(message.texte);
    EXPECT_EQ(message.lignes[0].rfind("Monstra : « casse.gif » : ", 0), 0u) << message.lignes[0];
    EXPECT_NE(message.lignes[0], Lignes("Monstra : « casse.gif » : "));
    Instantane efface = Vue(1);
    efface.trame.assign(efface.trame.size(), '\0');
    EXPECT_TRUE(ListeSur(5, efface, {std::string(1, MarqueRep) + "..", "casse.gif"}, 1));
}

// A GIF of solid frames, one palette index each, every frame `delai`
// hundredths of a second. The LZW data are 3-bit codes with a clear code
// before every two pixels, so that the code size never grows.
// `boucles`: the NETSCAPE2.0 loop count, none when negative.
std::string GifAnime(int cote, const std::vector<int>& trames, int delai, int boucles = 0) {
    auto mot = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string f = "GIF89a" + mot(cote) + mot(cote) + std::string("\xF1\x00\x00", 3);
    f += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    if (boucles >= 0) f += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16) + mot(boucles) + '\0';
    for (int indice : trames) {
        f += std::string("\x21\xF9\x04\x04", 4) + mot(delai) + std::string("\x00\x00", 2);
        f += '\x2C' + mot(0) + mot(0) + mot(cote) + mot(cote) + std::string("\x00\x02", 2);
        std::vector<int> codes;
        for (int i = 0; i < cote * cote; i += 2) codes.insert(codes.end(), {4, indice, indice});
        codes.push_back(5);
        std::string octets;
        uint32_t reserve = 0;
        int bits = 0;
        for (int c : codes) {
            reserve |= static_cast<uint32_t>(c) << bits;
            for (bits += 3; bits >= 8; bits -= 8, reserve >>= 8) octets += static_cast<char>(reserve & 0xFF);
        }
        if (bits > 0) octets += static_cast<char>(reserve & 0xFF);
        for (std::size_t i = 0; i < octets.size(); i += 255) {
            const std::string bloc = octets.substr(i, 255);
            f += static_cast<char>(bloc.size()) + bloc;
        }
        f += '\0';
    }
    return f + "\x3B";
}

// An animation plays from the browser, headless: each look at the keyboard
// (F11 meaning "no key yet") shows the next frame, in order and looping;
// Esc ends it and the list comes back as it was.
TEST_F(Visionneuse, AnAnimatedGifShowsItsFramesInOrder) {
    images_.Fichier("anime.gif", GifAnime(8, {0, 1, 2}, 5));
    const essai::Resultat r = Navigue("Down,Enter,F11,F11,F11,Esc,Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(NombreVues(), 9);
    const std::string couleurs[] = {std::string("\0\0\xFF\0", 4), std::string("\0\xFF\0\0", 4),
                                    std::string("\xFF\0\0\0", 4)};
    const int trames[] = {0, 1, 2, 0, 0};  // snapshots 3 to 7; the last one before the read of Esc
    for (int k = 0; k < 5; ++k) {
        const Instantane v = Vue(k + 3);
        ASSERT_TRUE(Mode(v, 32)) << "snapshot " << k + 3;
        std::string carre;
        for (int i = 0; i < 480 * 480; ++i) carre += couleurs[trames[k]];
        EXPECT_TRUE(MemesOctets(v.trame, Centre(carre, 480, 480, std::string(4, '\0')), 4,
                                NomEssai() + "-" + std::to_string(k + 3)));
    }
    EXPECT_EQ(Vue(8).trame, Vue(2).trame);
}

std::string LigneBas(const Instantane& v);

// A GIF plays as browsers play it: the loop count of its NETSCAPE2.0 block
// (plays after the first), once without one, and then stays on its last
// frame, where the keyboard is read and F11 is passed over.
TEST_F(Visionneuse, AnAnimationPlaysItsLoopCountThenStaysOnItsLastFrame) {
    struct Cas {
        int boucles;
        int regards;  // looks at the keyboard, one after each frame drawn
    };
    for (const Cas& c : {Cas{-1, 3}, Cas{1, 6}}) {
        SCOPED_TRACE(c.boucles);
        images_.Fichier("anime.gif", GifAnime(8, {0, 1, 2}, 5, c.boucles));
        const essai::Resultat r = Navigue("Down,Enter,F11,F11,F11,F11,F11,F11,F11,F11,Esc,Esc");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        // The list's two reads, the looks, one read on the last frame, the list, the end.
        ASSERT_EQ(NombreVues(), 2 + c.regards + 1 + 2);
        const Instantane derniere = Vue(2 + c.regards + 1);
        ASSERT_TRUE(Mode(derniere, 32));
        EXPECT_EQ(derniere.trame.substr((240 * 640 + 320) * 4, 4), std::string("\xFF\0\0\0", 4));
    }
}

// A cut file is shown, and its line of information says so.
TEST_F(Visionneuse, ACutFileIsShownAndTheLineSaysSo) {
    const fs::path fichier = Fabrique("photo.bmp", {"ppmtobmp", "-bpp=24"}, Riche());
    const std::string octets = essai::LitFichier(fichier);
    images_.Fichier("photo.bmp", octets.substr(0, octets.size() / 2));
    const essai::Resultat r = Navigue("Down,Enter,I,Esc,Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(LigneBas(Vue(4)), "photo.bmp  1/1  101x77, 24 bits  BMP  600 %  Fichier tronqu\x82");
}

// A stand-in viewer that runs the real one and then dies of a signal: the
// browser waits for one key on the screen the viewer put back, then lists.
TEST_F(Visionneuse, AViewerThatCrashesLeavesTheBrowserWorking) {
    const fs::path dossier = travail_.Chemin() / "visionneuse";
    fs::create_directories(dossier);
    std::ofstream(dossier / "Monstra.exe") << "#!/bin/sh\nulimit -c 0\n'" << Monstra << "' \"$@\"\nkill -SEGV $$\n";
    fs::permissions(dossier / "Monstra.exe", fs::perms::owner_all);
    Fabrique("motif.gif", {"pamtogif"}, Peu());
    const essai::Resultat r =
        Navigue("Down,Enter,Esc,Space,Esc", {"--mount", "C:\\Util\\Wk\\Exe_Wku=" + dossier.string()});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(NombreVues(), 6);
    ASSERT_TRUE(MontreImage(Vue(3), Peu(), 8, NomEssai()));
    EXPECT_EQ(Vue(4).trame, Vue(2).trame);
    EXPECT_EQ(Vue(5).trame, Vue(2).trame);
    EXPECT_TRUE(Vue(6).texte);
}

// From the host shell: its own PC, the image, exit code 0, the text screen
// again.
TEST_F(Visionneuse, MonstraAloneShowsAFileAndEndsWith0) {
    const fs::path fichier = Fabrique("photo.bmp", {"ppmtobmp", "-bpp=24"}, Riche());
    const essai::Resultat r = Seul(fichier);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(NombreVues(), 2);
    EXPECT_TRUE(MontreImage(Vue(1), Decode("bmptopnm", fichier), 32, NomEssai()));
    EXPECT_TRUE(Vue(2).texte);
}

// From the host shell, files it cannot show: the exit code and the message
// on the last text screen ("" after the name: the decoder's own words),
// then the key line.
TEST_F(Visionneuse, MonstraAloneRefusesWhatItCannotShow) {
    struct Cas {
        const char* nom;
        std::string contenu;  // the file is not made when empty
        int code;
        std::string message;
    };
    const Cas cas[] = {
        {"bruit.gif", "\x01\x02\x03 n'importe quoi", 3, ""},
        {"absent.tga", "", 2, "impossible de lire « absent.tga » (fichier introuvable)."},
        {"petit.raw", std::string(1000, '\x40'), 3,
         "« petit.raw » : Fichier RAW de taille inconnue (64000 ou 64768 octets attendus)"},
        {"autre.bmp", "", 3, ""},  // a PCX under another name
    };
    Fabrique("autre.bmp", {"ppmtopcx"}, Peu());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (!c.contenu.empty()) images_.Fichier(c.nom, c.contenu);
        const essai::Resultat r = Seul(images_.Chemin() / c.nom);
        EXPECT_EQ(r.statut, c.code) << r.erreurs;
        ASSERT_EQ(NombreVues(), 2);
        const Instantane e = Vue(1);
        ASSERT_TRUE(e.texte);
        ASSERT_EQ(e.lignes.size(), 25u);
        const std::string texte = e.lignes[0] + e.lignes[1];
        const std::string debut = "Monstra : " + (c.message.empty() ? "« " + std::string(c.nom) + " » : " : c.message);
        if (c.message.empty()) EXPECT_TRUE(texte.rfind(debut, 0) == 0 && texte != Lignes(debut, 2)) << texte;
        else EXPECT_EQ(texte, Lignes(debut, 2));
        // After a blank line, the way back.
        const auto retour =
            std::find(e.lignes.begin(), e.lignes.end(), Lignes("Appuyez sur une touche pour revenir \u00e0 la liste."));
        ASSERT_NE(retour, e.lignes.end());
        EXPECT_EQ(*(retour - 1), Lignes(""));
        EXPECT_EQ(std::count(e.lignes.begin(), retour, Lignes("")), 1) << texte;
    }
}

// The line of information as the frame shows it: the 8x8 cells of the
// band's text row read back against the font; "" when the bottom row of
// the screen is not plain.
std::string LigneBas(const Instantane& v) {
    if (v.texte) return "";
    const std::size_t o = static_cast<std::size_t>(v.bits) / 8;
    auto pixel = [&](int x, int y) { return v.trame.substr((static_cast<std::size_t>(y) * v.largeur + x) * o, o); };
    const std::string fond = pixel(0, v.hauteur - 1);
    std::string ligne;
    for (int c = 0; c < v.largeur / 8; ++c) {
        uint8_t forme[8] = {};
        for (int l = 0; l < 8; ++l) {
            for (int b = 0; b < 8; ++b) {
                if (pixel(c * 8 + b, v.hauteur - 10 + l) != fond) forme[l] |= static_cast<uint8_t>(0x80 >> b);
            }
        }
        int trouve = -1;
        for (int k = ' '; k < ' ' + 256 && trouve < 0; ++k) {
            if (std::equal(forme, forme + 8, pc::Police8x8 + k % 256 * 8)) trouve = k % 256;
        }
        ligne += trouve < 0 ? '#' : static_cast<char>(trouve);
    }
    return ligne.substr(0, ligne.find_last_not_of(' ') + 1);
}

// The line of information reads on dark pictures in 8 bits: its ink is
// light over a black band, from an entry no pixel uses (the GIF's table
// has room) or from the least used one (all 256 used), which is the
// picture's colour again once the line is hidden.
TEST_F(Visionneuse, TheInformationLineReadsOnDarkPictures) {
    const struct {
        const char* nom;
        std::vector<std::string> ecrivain;
        Photo source;
    } cas[] = {
        {"sombre.gif",
         {"pamtogif"},
         Motif(40, 30,
               [](int x, int y) {
                   return std::vector<int>{x % 6 * 9, y % 5 * 8, 20};
               })},
        {"sombre.pcx",
         {"ppmtopcx", "-8bit"},
         Motif(64, 64,
               [](int x, int y) {
                   const int k = (y * 64 + x) % 256;
                   return std::vector<int>{k % 16 * 4, k / 16 * 4, k % 7 * 3};
               })},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        for (const auto& f : fs::directory_iterator(images_.Chemin())) fs::remove(f.path());
        for (const auto& f : fs::directory_iterator(instantanes_.Chemin())) fs::remove(f.path());
        Fabrique(c.nom, c.ecrivain, c.source);
        const essai::Resultat r = Navigue("Down,Enter,I,I,Esc,Esc");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const Instantane image = Vue(3), ligne = Vue(4), sans = Vue(5);
        ASSERT_TRUE(Mode(ligne, 8));
        EXPECT_EQ(LigneBas(ligne).substr(0, std::string(c.nom).size() + 5), std::string(c.nom) + "  1/1");
        const std::string dac = Dac(ligne);
        const auto luma = [&](uint8_t i) {
            return 299 * (dac[3 * i] << 2) + 587 * (dac[3 * i + 1] << 2) + 114 * (dac[3 * i + 2] << 2);
        };
        const auto pixel = [&](int x, int y) { return static_cast<uint8_t>(ligne.trame[y * Largeur + x]); };
        EXPECT_EQ(luma(pixel(0, Hauteur - 1)), 0);
        int encres = 0;
        for (int x = 0; x < Largeur; ++x) {
            const uint8_t p = pixel(x, Hauteur - 7);
            if (p == pixel(0, Hauteur - 1)) continue;
            EXPECT_GE(luma(p), 128 * 1000) << x;
            ++encres;
        }
        EXPECT_GT(encres, 0);
        EXPECT_EQ(sans.dac, image.dac);
        EXPECT_TRUE(MemesOctets(sans.trame, image.trame, 1, NomEssai()));
    }
}

// 140 pictures of two types, past the list's capacity of 100, and a
// damaged one among them: I shows the line, N and P walk the folder in the
// list's order (the extensions' order, each in the natural order that DOS
// gives), the damaged file gets its message and N goes on from it; at the
// last picture N does nothing, and P comes back.
TEST_F(Visionneuse, NextAndPreviousWalkTheWholeFolderInTheListsOrder) {
    Fabrique("b1.gif", {"pamtogif"}, Peu());
    Fabrique("a1.pcx", {"ppmtopcx", "-24bit"}, Peu());
    const std::string gif = essai::LitFichier(images_.Chemin() / "b1.gif"),
                      pcx = essai::LitFichier(images_.Chemin() / "a1.pcx");
    std::vector<std::string> attendus;
    for (int i = 1; i <= 70; ++i) {
        const std::string nom = 'b' + std::to_string(i) + ".gif";
        images_.Fichier(nom, i == 35 ? std::string("GIF89a cass\xc3\xa9") : gif);
        attendus.push_back(nom);
    }
    for (int i = 1; i <= 70; ++i) {
        images_.Fichier('a' + std::to_string(i) + ".pcx", pcx);
        attendus.push_back('a' + std::to_string(i) + ".pcx");
    }
    std::string touches = "Enter,Down,Enter,I";
    for (int i = 0; i < 140; ++i) touches += ",N";
    const essai::Resultat r = Navigue(touches + ",P,Esc,Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    attendus.push_back("a69.pcx");
    std::vector<std::string> vus;
    std::string derniere;
    const std::string guillemet = "Monstra : « ";
    for (int k = 4; k < NombreVues() - 1; ++k) {
        const Instantane v = Vue(k);
        std::string vu;
        if (v.texte && v.lignes[0].rfind(guillemet, 0) == 0) {
            vu = v.lignes[0].substr(guillemet.size(), v.lignes[0].find(" »") - guillemet.size());
        } else if (!v.texte && !LigneBas(v).empty()) {
            derniere = LigneBas(v);
            vu = derniere.substr(0, derniere.find(' '));
        }
        if (!vu.empty() && (vus.empty() || vus.back() != vu)) vus.push_back(vu);
    }
    EXPECT_EQ(vus, attendus);
    EXPECT_EQ(LigneBas(Vue(5)), "b1.gif  1/140  37x23, 8 bits  GIF  1700 %");
    EXPECT_EQ(derniere, "a69.pcx  139/140  37x23, 24 bits  PCX  1700 %");
}

// F1 shows the keys on the text screen; the next key gives the picture
// back as it was, frame and DAC.
TEST_F(Visionneuse, TheHelpScreenGivesThePictureBack) {
    Fabrique("motif.gif", {"pamtogif"}, Peu());
    const essai::Resultat r = Navigue("Down,Enter,F1,x,Esc,Esc");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const Instantane image = Vue(3), aide = Vue(4), apres = Vue(5);
    ASSERT_TRUE(aide.texte);
    EXPECT_EQ(aide.lignes[0], Lignes("Monstra : les touches"));
    EXPECT_NE(std::find(aide.lignes.begin(), aide.lignes.end(), Lignes("  I                     ligne d'informations")),
              aide.lignes.end());
    ASSERT_FALSE(apres.texte);
    EXPECT_EQ(apres.dac, image.dac);
    EXPECT_TRUE(MemesOctets(apres.trame, image.trame, 1, NomEssai()));
}

// vizlot FILE: the picture at once, N walks its folder, and the key that
// ends the viewer gives the folder's list as a start on the folder gives it.
TEST_F(Visionneuse, VizlotOnAFileShowsItThenTheList) {
    Fabrique("a.gif", {"pamtogif"}, Peu());
    Fabrique("b.bmp", {"ppmtobmp", "-bpp=24"}, Riche());
    Navigue("Esc");
    const Instantane liste = Vue(1);
    for (const auto& f : fs::directory_iterator(instantanes_.Chemin())) fs::remove(f.path());
    const essai::Resultat r = essai::Lance({"--headless", "--snapshots", instantanes_.Chemin().string(), "--keys",
                                            "N,Esc,Esc", (images_.Chemin() / "b.bmp").string()});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(NombreVues(), 4);
    EXPECT_TRUE(MontreImage(Vue(1), Riche(), 32, NomEssai() + "-bmp"));
    EXPECT_TRUE(MontreImage(Vue(2), Peu(), 8, NomEssai() + "-gif"));
    const Instantane apres = Vue(3);
    ASSERT_TRUE(Mode(apres, 8));
    EXPECT_TRUE(MemesOctets(apres.trame, liste.trame, 1, NomEssai() + "-list"));
}

}  // namespace
