// The whole program, headless, on fixture directories: the list on screen
// and its highlight after every key, directories entered and left, the
// viewer run and its outcome, and the fatal VESA texts. Frames are compared
// byte for byte with a list painted here from the 8x8 ROM font.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "outils_test.h"
#include "police8x8.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Instantane;
using essai::LitInstantane;

constexpr char MarqueRep = '\x18';
constexpr int LargeurLaPlusGrande = 39;

// How a mode stores the text colour and the ground colour of the list.
struct Format {
    std::string option;  // --start-mode, "" for the start from text mode
    int bits;
    std::string texte, fond;
};

// 640x480x8 from text mode with the default palette: the brightest entry
// is 15, the darkest 16 (entry 0 loses the tie to 16).
const Format Format8{"", 8, "\x0F", "\x10"};

// Names as the catalogue holds them (CP437, directories with their marker).
using Catalogue = std::vector<std::string>;

int LargeurColonne(const Catalogue& noms) {
    int largeur = 0;
    for (const std::string& n : noms) {
        const int d = static_cast<int>(n.size());
        if (d > largeur && d < LargeurLaPlusGrande) largeur = d + 1;
    }
    return largeur != 0 ? largeur : LargeurLaPlusGrande;
}

std::string TexteCase(const std::string& nom, int largeur) {
    std::string t = nom;
    if (static_cast<int>(t.size()) > largeur) t = nom.substr(0, largeur > 3 ? largeur - 3 : 0) + "...";
    t.resize(largeur, ' ');
    return t;
}

// The frame of a 640x480 screen cleared to 0 with the catalogue drawn in
// columns of 60 cells and the cell of `choix` highlighted.
std::string ListeAttendue(const Catalogue& noms, int choix, const Format& f) {
    constexpr int Largeur = 640, Hauteur = 480, Lignes = Hauteur / 8;
    const int octets = static_cast<int>(f.texte.size());
    const int largeur = LargeurColonne(noms);
    std::string trame(static_cast<std::size_t>(Largeur) * Hauteur * octets, '\0');
    for (int i = 0; i < static_cast<int>(noms.size()); ++i) {
        const int x0 = i / Lignes * largeur * 8, y0 = i % Lignes * 8;
        const std::string& avant = i == choix ? f.fond : f.texte;
        const std::string& fond = i == choix ? f.texte : f.fond;
        const std::string t = TexteCase(noms[i], largeur);
        for (int c = 0; c < largeur; ++c) {
            for (int l = 0; l < 8; ++l) {
                const uint8_t rang = pc::Police8x8[static_cast<uint8_t>(t[c]) * 8 + l];
                for (int b = 0; b < 8; ++b) {
                    const std::size_t p = (static_cast<std::size_t>(y0 + l) * Largeur + x0 + c * 8 + b) * octets;
                    trame.replace(p, octets, (rang & (0x80 >> b)) != 0 ? avant : fond);
                }
            }
        }
    }
    return trame;
}

::testing::AssertionResult MemeTrame(const std::string& obtenue, const std::string& attendue, int octetsParPixel,
                                     const std::string& nom) {
    return essai::MemeTrame(obtenue, attendue, static_cast<std::size_t>(octetsParPixel), 640, nom);
}

// A text row as a snapshot gives it: 80 characters.
std::string Ligne(const std::string& utf8) {
    int caracteres = 0;
    for (char c : utf8) caracteres += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return utf8 + std::string(80 - caracteres, ' ');
}

// The characters of UTF-8 text, one string each.
std::vector<std::string> Caracteres(const std::string& utf8) {
    std::vector<std::string> c;
    for (char o : utf8) {
        if ((static_cast<uint8_t>(o) & 0xC0) == 0x80 && !c.empty()) c.back() += o;
        else c.emplace_back(1, o);
    }
    return c;
}

// Text with CR LF line ends as the rows of the text screen from row 0,
// long lines running on to the next row, then one blank row.
std::vector<std::string> Ecran(const std::string& texte) {
    std::vector<std::string> rangs;
    for (std::size_t debut = 0, fin; (fin = texte.find("\r\n", debut)) != std::string::npos; debut = fin + 2) {
        const std::vector<std::string> c = Caracteres(texte.substr(debut, fin - debut));
        for (std::size_t i = 0; i == 0 || i < c.size(); i += 80) {
            std::string rang;
            for (std::size_t j = i; j < std::min(c.size(), i + 80); ++j) rang += c[j];
            rangs.push_back(Ligne(rang));
        }
    }
    rangs.push_back(Ligne(""));
    return rangs;
}

// A row of attributes as hex digits: runs of one attribute.
std::string Attributs(std::initializer_list<std::pair<const char*, int>> suites) {
    std::string a;
    for (const auto& [attribut, nombre] : suites) {
        for (int i = 0; i < nombre; ++i) a += attribut;
    }
    return a;
}

// The stand-in viewer's folder, mounted where the browser looks for it, and
// the directory browsed.
class Parcours : public ::testing::Test {
protected:
    void SetUp() override { Visionneuse("exit 0"); }

    void Visionneuse(const std::string& script, fs::perms droits = fs::perms::owner_all) const {
        visionneuse_.Fichier("Monstra.exe", "#!/bin/sh\n" + script + "\n");
        fs::permissions(visionneuse_.Chemin() / "Monstra.exe", droits);
    }

    // A headless run with these keys, in the directory browsed unless
    // another is given; the snapshots of the run before are removed first.
    essai::Resultat Lance(const std::string& touches, std::vector<std::string> options = {},
                          const fs::path& depart = {}) const {
        for (const auto& f : fs::directory_iterator(instantanes_.Chemin())) fs::remove(f.path());
        std::vector<std::string> a = {"--headless",
                                      "--snapshots",
                                      instantanes_.Chemin().string(),
                                      "--mount",
                                      "C:\\Util\\Wk\\Exe_Wku=" + visionneuse_.Chemin().string(),
                                      "--keys",
                                      touches};
        a.insert(a.end(), options.begin(), options.end());
        a.push_back((depart.empty() ? images_.Chemin() : depart).string());
        return essai::Lance(a);
    }

    Instantane Vue(int numero) const { return LitInstantane(instantanes_.Chemin(), numero); }
    int NombreVues() const { return essai::DernierInstantane(instantanes_.Chemin()); }

    // Snapshot `numero` shows `noms` with `choix` highlighted.
    ::testing::AssertionResult Montre(int numero, const Catalogue& noms, int choix, const Format& f = Format8) const {
        const Instantane v = Vue(numero);
        if (v.texte || v.largeur != 640 || v.hauteur != 480 || v.bits != f.bits) {
            return ::testing::AssertionFailure() << "snapshot " << numero << " is not 640x480x" << f.bits;
        }
        const std::string nom =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + std::to_string(numero);
        return MemeTrame(v.trame, ListeAttendue(noms, choix, f), static_cast<int>(f.texte.size()), nom);
    }

    DossierTemporaire visionneuse_, instantanes_, images_;
};

std::string Numero(int i) { return (i < 10 ? std::string(1, '0') : std::string()) + std::to_string(i); }

// 75 entries: two columns of the 480-line screen, the second one short.
class ParcoursLong : public Parcours {
protected:
    void SetUp() override {
        Parcours::SetUp();
        for (const char* d : {"alpha", "beta", "gamma"}) images_.Repertoire(d);
        images_.Fichier("beta/photo.tga");
        images_.Fichier("beta/notes.txt");
        for (int i = 0; i < 40; ++i) images_.Fichier('b' + Numero(i) + ".bmp");
        for (int i = 0; i < 30; ++i) images_.Fichier('a' + Numero(i) + ".gif");
        images_.Fichier(Long);
        images_.Fichier("lisez-moi.txt");
        liste_ = {std::string(1, MarqueRep) + "..", std::string(1, MarqueRep) + "alpha",
                  std::string(1, MarqueRep) + "beta", std::string(1, MarqueRep) + "gamma"};
        for (int i = 0; i < 40; ++i) liste_.push_back('b' + Numero(i) + ".bmp");
        for (int i = 0; i < 30; ++i) liste_.push_back('a' + Numero(i) + ".gif");
        liste_.push_back(Long);
    }

    static constexpr const char* Long = "un-nom-bien-trop-long-pour-tenir-dans-la-colonne.tga";
    Catalogue liste_;
};

// Every key of the key table, and keys that do nothing, with the entry
// highlighted after each; then Enter on a directory and on its "..".
struct Pas {
    const char* touche;
    int choix;  // -1: the listing of beta
};

constexpr Pas Parcourt[] = {
    {"Down", 1}, {"PgDn", 4}, {"Right", 64}, {"Down", 65},  {"PgUp", 62},  {"Left", 2},      {"Up", 1},
    {"Left", 0}, {"End", 74}, {"Left", 14},  {"Right", 74}, {"Right", 74}, {"PgDn", 74},     {"Home", 0},
    {"Up", 0},   {"PgUp", 0}, {"F1", 0},     {"x", 0},      {"X", 0},      {"raw:00CF", 74}, {"Home", 0},
    {"Down", 1}, {"Down", 2}, {"Enter", -1}, {"Enter", 0},
};

TEST_F(ParcoursLong, TheHighlightFollowsEveryKeyOnEveryCard) {
    const Catalogue beta = {std::string(1, MarqueRep) + "..", "photo.tga"};
    std::string touches;
    for (const Pas& p : Parcourt) touches += std::string(p.touche) + ",";
    for (const char* carte : {"default", "gran4k", "split", "badlist"}) {
        SCOPED_TRACE(carte);
        const essai::Resultat r = Lance(touches + "Esc", {"--card", carte});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(r.sortie, "640x480x8\r\n");
        ASSERT_EQ(NombreVues(), static_cast<int>(std::size(Parcourt)) + 2);
        EXPECT_EQ(Vue(1).mode, 0x101);
        EXPECT_EQ(Vue(1).dac.substr(15 * 6, 12), "3f3f3f000000");
        ASSERT_TRUE(Montre(1, liste_, 0));
        for (std::size_t k = 0; k < std::size(Parcourt); ++k) {
            SCOPED_TRACE(std::to_string(k) + ": " + Parcourt[k].touche);
            const Pas& p = Parcourt[k];
            const int vue = static_cast<int>(k) + 2;
            ASSERT_TRUE(p.choix < 0 ? Montre(vue, beta, 0) : Montre(vue, liste_, p.choix));
        }
        EXPECT_TRUE(Vue(NombreVues()).texte);
    }
}

// A mode on screen at start is kept: no mode line, white text on black.
TEST_F(Parcours, AStartModeOfMoreColoursIsKept) {
    const Format formats[] = {
        {"640x480x15", 15, std::string("\xFF\x7F", 2), std::string(2, '\0')},
        {"640x480x16", 16, "\xFF\xFF", std::string(2, '\0')},
        {"640x480x24", 24, "\xFF\xFF\xFF", std::string(3, '\0')},
        {"640x480x32", 32, std::string("\xFF\xFF\xFF\0", 4), std::string(4, '\0')},
    };
    images_.Repertoire("sous");
    images_.Fichier("chat.pcx");
    images_.Fichier("chien.raw");
    const Catalogue noms = {std::string(1, MarqueRep) + "..", std::string(1, MarqueRep) + "sous", "chat.pcx",
                            "chien.raw"};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.option);
        const essai::Resultat r = Lance("End,Up,Esc", {"--start-mode", f.option});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(r.sortie, "");
        EXPECT_TRUE(Montre(1, noms, 0, f));
        EXPECT_TRUE(Montre(2, noms, 3, f));
        EXPECT_TRUE(Montre(3, noms, 2, f));
    }
}

// A directory gone between the scan and Enter (the stand-in viewer removes
// it): the directory still current is listed again, and the list goes on.
TEST_F(Parcours, ADirectoryGoneBeforeEnterListsTheCurrentOneAgain) {
    images_.Repertoire("disparu");
    images_.Repertoire("reste");
    images_.Fichier("reste/dedans.ico");
    images_.Fichier("image.gif");
    Visionneuse("rmdir '" + (images_.Chemin() / "disparu").string() + "'\nexit 0");
    const std::string r = std::string(1, MarqueRep);
    const Catalogue avant = {r + "..", r + "disparu", r + "reste", "image.gif"};
    const Catalogue apres = {r + "..", r + "reste", "image.gif"};
    const Catalogue reste = {r + "..", "dedans.ico"};
    const essai::Resultat res = Lance("End,Enter,Home,Down,Enter,Down,Enter,Esc");
    ASSERT_EQ(res.statut, 0) << res.erreurs;
    ASSERT_FALSE(fs::exists(images_.Chemin() / "disparu"));
    EXPECT_TRUE(Montre(3, avant, 3));
    EXPECT_TRUE(Montre(5, avant, 1));
    EXPECT_TRUE(Montre(6, apres, 0));
    EXPECT_TRUE(Montre(7, apres, 1));
    EXPECT_TRUE(Montre(8, reste, 0));
}

// Run by an ordinary user: root's rights pass over the permission bits.
TEST_F(Parcours, ADirectoryWithoutAccessListsTheCurrentOneAgain) {
    constexpr fs::perms Ouvert = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    Visionneuse("exit 0", Ouvert);
    images_.Repertoire("ferme");
    images_.Fichier("image.gif");
    fs::permissions(images_.Chemin(), Ouvert);
    fs::permissions(visionneuse_.Chemin(), Ouvert);
    fs::permissions(instantanes_.Chemin(), fs::perms::all);
    fs::permissions(images_.Chemin() / "ferme", fs::perms::none);
    const std::string r = std::string(1, MarqueRep);
    const Catalogue noms = {r + "..", r + "ferme", "image.gif"};
    const int statut = essai::CommeUtilisateur([&] { return Lance("Down,Enter,End,Esc").statut; });
    fs::permissions(images_.Chemin() / "ferme", fs::perms::owner_all);
    ASSERT_EQ(statut, 0);
    EXPECT_TRUE(Montre(3, noms, 0));
    EXPECT_TRUE(Montre(4, noms, 2));
}

// ".." leads to the parent from directories whose DOS path comes up to
// DOS's limit, where the current directory that DOS gives back is cut. A
// start directory past the limit starts by its short path, as Enter enters
// it (on a drive of its own, whose aliases no other test can change); one
// whose short path passes the limit too is refused.
TEST_F(Parcours, DotDotLeadsToTheParentUpToDosLimit) {
    std::string base = "C:";
    for (const fs::path& p : fs::weakly_canonical(images_.Chemin()).relative_path()) base += '\\' + p.string();
    const std::string r(1, MarqueRep), p(100, 'p');
    for (const std::size_t longueur : {250u, 253u, 255u, 259u}) {
        SCOPED_TRACE(longueur);
        const std::string d(longueur - base.size() - p.size() - 2, 'd');
        images_.Fichier(p + "/parent.bmp");
        images_.Fichier(p + "/" + d + "/deep.gif");
        const essai::Resultat res = Lance("Enter,Esc", {}, images_.Chemin() / p / d);
        ASSERT_EQ(res.statut, 0) << res.erreurs;
        EXPECT_TRUE(Montre(1, {r + "..", "deep.gif"}, 0));
        EXPECT_TRUE(Montre(2, {r + "..", r + d, "parent.bmp"}, 0));
        fs::remove_all(images_.Chemin() / p);
    }
    const std::vector<std::string> lecteur = {"--mount", "E:=" + images_.Chemin().string()};
    const std::string longP(200, 'p'), longD(100, 'd');  // E:\ and 301 characters
    images_.Fichier(longP + "/parent.bmp");
    images_.Fichier(longP + "/" + longD + "/deep.gif");
    const essai::Resultat court = Lance("Enter,Esc", lecteur, images_.Chemin() / longP / longD);
    ASSERT_EQ(court.statut, 0) << court.erreurs;
    EXPECT_TRUE(Montre(1, {r + "..", "deep.gif"}, 0));
    EXPECT_TRUE(Montre(2, {r + "..", r + longD, "parent.bmp"}, 0));
    fs::path profond = images_.Chemin();
    for (int i = 0; i < 30; ++i) profond /= "abcdefgh";  // E:\ and 269 characters, alias or not
    fs::create_directories(profond);
    const essai::Resultat refus = Lance("Enter,Esc", lecteur, profond);
    EXPECT_EQ(refus.statut, 2);
    EXPECT_NE(refus.erreurs.find("more than the 259 that DOS allows"), std::string::npos) << refus.erreurs;
    EXPECT_EQ(NombreVues(), 0);
}

// Enter on an image runs the viewer; a non-zero exit code (a signal
// included) costs one key before the list comes back.
TEST_F(Parcours, TheViewerExitCodeDecidesWhetherAKeyIsAwaited) {
    struct Cas {
        const char* script;
        int choixApres;  // after Enter, Down, before Escape
    };
    const Cas cas[] = {{"exit 0", 2}, {"exit 1", 1}, {"kill -9 $$", 1}};
    images_.Fichier("a.bmp");
    images_.Fichier("b.bmp");
    images_.Fichier("c.bmp");
    const Catalogue noms = {std::string(1, MarqueRep) + "..", "a.bmp", "b.bmp", "c.bmp"};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.script);
        const fs::path marque = visionneuse_.Chemin() / "lancee";
        Visionneuse("touch '" + marque.string() + "'\n" + c.script);
        const essai::Resultat r = Lance("Down,Enter,Down,Esc");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_TRUE(fs::remove(marque));
        ASSERT_EQ(NombreVues(), 5);
        EXPECT_TRUE(Montre(3, noms, 1));
        EXPECT_TRUE(Montre(4, noms, c.choixApres));
        EXPECT_TRUE(Vue(5).texte);
    }
}

// A viewer that is not executable, or that is gone by the second Enter
// (its first run removes it).
TEST_F(Parcours, AViewerThatCannotStartEndsOnTheFatalScreen) {
    struct Cas {
        const char* script;
        fs::perms droits;
        const char* touches;
        std::string message;
    };
    const fs::perms lisible =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const Cas cas[] = {
        {"exit 0", lisible, "Down,Enter", "Accès refusé (protection contre écriture, par exemple)"},
        {"rm \"$0\"", fs::perms::owner_all, "Down,Enter,Enter", "Fichier introuvable"},
    };
    images_.Fichier("a.bmp");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        Visionneuse(c.script, c.droits);
        const essai::Resultat r = Lance(c.touches);
        EXPECT_EQ(r.statut, 1);
        EXPECT_EQ(r.sortie, "640x480x8\r\n");
        const Instantane e = Vue(NombreVues());
        ASSERT_TRUE(e.texte);
        ASSERT_EQ(e.lignes.size(), 25u);
        EXPECT_EQ(e.lignes[0], Ligne("Erreur lors de exécution du programme d'affichage :"));
        EXPECT_EQ(e.lignes[1], Ligne("└> " + c.message + "."));
        EXPECT_EQ(e.lignes[2], Ligne("(programme: C:\\Util\\Wk\\Exe_Wku\\Monstra.exe)"));
        EXPECT_EQ(e.lignes[3], Ligne(""));
        EXPECT_EQ(e.attributs[0], Attributs({{"0c", 51}, {"07", 29}}));
        EXPECT_EQ(e.attributs[1], Attributs({{"0f", 3}, {"07", 77}}));
        EXPECT_EQ(e.attributs[2], Attributs({{"0d", 43}, {"07", 37}}));
        EXPECT_EQ(e.ligne, 3);
        EXPECT_EQ(e.colonne, 0);
    }
}

// The viewer gets the name as one argument, quoted when it holds a space
// (a deliberate choice: unquoted, such a name would reach it as several
// words), then /p; a name that does not fit whole in the 126-character
// command tail goes by its short name.
TEST_F(Parcours, TheViewerGetsTheNameWholeOrItsShortName) {
    struct Cas {
        std::string nom;
        std::string argument;
    };
    const std::string n119(119, 'n'), n120(120, 'n');
    const std::string e121 = std::string(60, 'e') + " " + std::string(56, 'e') + ".bmp";
    const std::string e122 = std::string(60, 'e') + " " + std::string(57, 'e') + ".bmp";
    const Cas cas[] = {
        {"mon image.bmp", "mon image.bmp"},
        {n119 + ".bmp", n119 + ".bmp"},   // 123 + " /p" = 126
        {n120 + ".bmp", "NNNNNN~1.BMP"},  // 124
        {e121, e121},                     // 121 + 2 quotes
        {e122, "EEEEEE~1.BMP"},           // 122 + 2 quotes
    };
    const fs::path arguments = visionneuse_.Chemin() / "arguments";
    Visionneuse("printf '%s\\n' \"$@\" > '" + arguments.string() + "'\nexit 0");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        images_.Fichier(c.nom);
        const Catalogue noms = {std::string(1, MarqueRep) + "..", c.nom};
        const essai::Resultat r = Lance("Down,Enter,Up,Esc");
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(essai::LitFichier(arguments), c.argument + "\n/p\n");
        EXPECT_TRUE(Montre(3, noms, 1));
        EXPECT_TRUE(Montre(4, noms, 0));
        fs::remove(arguments);
        fs::remove(images_.Chemin() / c.nom);
    }
}

// Every fatal VESA path: the two lines on standard output, code 1, and the
// screen back in text mode.
TEST_F(Parcours, EveryFatalVesaPathPrintsItsTwoLines) {
    struct Cas {
        std::vector<std::string> options;
        std::string carte;  // a card file's text, or ""
        std::string sortie;
    };
    const std::string modes = "mode 0x150 320x200x8\nmode 0x101 640x480x8";
    const std::string lecture = "Erreur VESA lors de la lecture des informations sur le mode vidéo ";
    const std::string initialisation = "Erreur VESA lors de l'initialisation du mode vidéo 101h :\r\n└> ";
    const Cas cas[] = {
        {{"--card", "vbe12"},
         "",
         "Erreur VESA lors de l'initialisation de l'unité Vesa2 :\r\n└> Version du VESA 2.0 au minimum demandée\r\n"},
        {{"--card", "no320"}, "", "Erreur VESA lors de la recherche d'un mode vidéo :\r\n└> Mode introuvable\r\n"},
        {{},
         "list_end no\nmode 0x150 320x200x8\n",
         "640x480x8\r\nErreur VESA lors de la recherche d'un mode vidéo :\r\n└> La liste des modes est incorrecte\r\n"},
        {{"--card", "nogran"},
         "",
         "640x480x8\r\n" + initialisation + "Information sur le mode vidéo ou mode vidéo incorrect\r\n"},
        {{"--card", "nogran", "--start-mode", "640x480x8"},
         "",
         initialisation + "Information sur le mode vidéo ou mode vidéo incorrect\r\n"},
        {{},
         "mode 0x150 320x200x8\nmode 0x101 640x480x8 window_a=0x05 window_b=0x05\n",
         "640x480x8\r\n" + initialisation + "Aucune fenêtre lisible\r\n"},
        {{},
         "mode 0x150 320x200x8\nmode 0x101 640x480x8 window_a=0x03 window_b=0x03\n",
         "640x480x8\r\n" + initialisation + "Aucune fenêtre écrisible\r\n"},
        {{},
         modes + "\nstatus 4F00 0x0200\n",
         "Erreur VESA lors de la lecture des information sur le VESA (Video Electronics Standarts Association) :\r\n"
         "└> Fonction non supporté par la carte vidéo ou l'écran\r\n"},
        {{}, modes + "\nstatus 4F01 0x4F00 mode=0x150\n", lecture + "150h :\r\n└> Erreur VESA inconnue (0h)\r\n"},
        {{},
         modes + "\nstatus 4F03 0x0100\n",
         "Erreur VESA lors de la lecture du mode vidéo actuel :\r\n└> Appel de fonction échoué\r\n"},
        {{},
         modes + "\nstatus 4F01 0x000A mode=0x101\n",
         "640x480x8\r\n" + lecture + "101h :\r\n└> Erreur VESA inconnue (0Ah)\r\n"},
        {{},
         modes + "\nstatus 4F02 0x0300 mode=0x101\n",
         "640x480x8\r\nErreur VESA lors de lancement d'un mode vidéo (LanceMode) :\r\n"
         "└> Fonction invalide dans ce mode vidéo\r\n"},
    };
    const fs::path fichier = visionneuse_.Chemin() / "essai.card";
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.sortie);
        std::vector<std::string> options = c.options;
        if (!c.carte.empty()) {
            std::ofstream(fichier) << c.carte;
            options.insert(options.end(), {"--card", fichier.string()});
        }
        const essai::Resultat r = Lance("Esc", options);
        EXPECT_EQ(r.statut, 1) << r.erreurs;
        EXPECT_EQ(r.sortie, c.sortie);
        const Instantane e = Vue(NombreVues());
        ASSERT_TRUE(e.texte);
        ASSERT_EQ(e.lignes.size(), 25u);
        // Handle 1 is the screen too; the mode line went with graphics.
        const std::vector<std::string> ecran = Ecran(c.sortie.substr(c.sortie.rfind("640x480x8\r\n", 0) == 0 ? 11 : 0));
        EXPECT_EQ(std::vector<std::string>(e.lignes.begin(), e.lignes.begin() + static_cast<long>(ecran.size())),
                  ecran);
    }
}

}  // namespace
