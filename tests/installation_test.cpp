// The installed program: the layout of `cmake --install`, a moved install
// that still finds its viewer, the first-run gallery, and the man page,
// desktop entry, icons and AppStream metadata as their own checkers see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Resultat;

// The command goes to /bin/sh as one string, so pipes and redirections work, but nothing is quoted
// here: a caller that puts in a path has to quote it.
Resultat Shell(const std::string& commande) { return essai::Lance({"-c", commande}, ".", "/bin/sh"); }

bool OutilPresent(const std::string& outil) { return Shell("command -v " + outil).statut == 0; }

// The build installed below `racine`, with the prefix /usr.
Resultat Installe(const DossierTemporaire& racine) {
    // Going through env sets DESTDIR for the cmake process alone and leaves the test's own
    // environment as it was. DESTDIR goes in front of the prefix, so bin/vizlot lands in
    // racine/usr/bin and the system's /usr isn't touched.
    return essai::Lance(
        {"DESTDIR=" + racine.Chemin().string(), VIZLOT_CMAKE, "--install", VIZLOT_CONSTRUCTION, "--prefix", "/usr"},
        ".", "/usr/bin/env");
}

TEST(Installation, AMovedInstallShowsAnImageThroughItsOwnViewer) {
    DossierTemporaire racine;
    const Resultat installe = Installe(racine);
    ASSERT_EQ(installe.statut, 0) << installe.erreurs;
    for (const char* fichier : {"bin/vizlot", "libexec/vizlot/Monstra.exe", "share/man/man1/vizlot.1.gz",
                                "share/applications/vizlot.desktop", "share/metainfo/org.example.vizlot.metainfo.xml",
                                "share/doc/vizlot/copyright", "share/doc/vizlot/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(racine.Chemin() / "usr" / fichier)) << fichier;
    }
    // After the rename nothing is left at the path the install wrote to, so a viewer looked up by
    // that path would not be found.
    fs::rename(racine.Chemin() / "usr", racine.Chemin() / "ailleurs");

    // One value for all 64000 bytes, so that the picture can be recognised in the frame by
    // counting that value.
    racine.Fichier("images/gris.raw", std::string(64000, '\x77'));
    // The program runs from the temporary root, which is what the relative "images" and "sn" are
    // resolved against.
    const Resultat r = essai::Lance({"--headless", "--snapshots", "sn", "--keys", "End,Enter,Esc,Esc", "images"},
                                    racine.Chemin().string(), (racine.Chemin() / "ailleurs/bin/vizlot").string());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    const std::string trame = essai::LitInstantane(racine.Chemin() / "sn", 3).trame;
    // Doubling both width and height makes 4 frame pixels of each picture byte, 256000 in all. The
    // count is exact, so a stray 0x77 elsewhere in the frame would fail it too.
    EXPECT_EQ(std::count(trame.begin(), trame.end(), '\x77'), 4 * 64000);  // enlarged twice
}

// An install's icons, one a size, each a PNG of its size; its AppStream
// metadata, valid with the desktop entry it names.
TEST(Installation, IconsAtEachSizeAndMetadataThatSoftwareCentresAccept) {
    DossierTemporaire racine;
    const Resultat installe = Installe(racine);
    ASSERT_EQ(installe.statut, 0) << installe.erreurs;
    for (const int taille : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string carre = std::to_string(taille) + "x" + std::to_string(taille);
        const std::string png =
            essai::LitFichier(racine.Chemin() / ("usr/share/icons/hicolor/" + carre + "/apps/vizlot.png"));
        // The furthest read below is mot(20), which takes bytes 20 to 23. A missing or cut file
        // has to end the test here, before the indexing.
        ASSERT_GT(png.size(), 24u) << carre;
        auto mot = [&](std::size_t i) {  // IHDR's width and height, big-endian
            // Each byte is made unsigned before the shift, since a plain char of 0x80 or more
            // could be sign-extended and spoil the higher bits. For 256 the bytes are 00 00 01 00,
            // and 1 << 8 gives 256.
            return static_cast<uint8_t>(png[i]) << 24 | static_cast<uint8_t>(png[i + 1]) << 16 |
                   static_cast<uint8_t>(png[i + 2]) << 8 | static_cast<uint8_t>(png[i + 3]);
        };
        // The 8-byte signature has "PNG" at 1; the first chunk's length follows at 8, its type at
        // 12 and its data at 16.
        EXPECT_EQ(png.substr(1, 3) + png.substr(12, 4), "PNGIHDR") << carre;
        EXPECT_EQ(mot(16), taille) << carre;
        EXPECT_EQ(mot(20), taille) << carre;
    }
    // The skip comes after the icon loop, so the icons are checked even where the tool is missing.
    if (!OutilPresent("appstreamcli")) GTEST_SKIP() << "appstreamcli is missing (Debian: appstream)";
    const Resultat r = Shell("appstreamcli validate-tree --pedantic --no-net '" + racine.Chemin().string() + "'");
    EXPECT_EQ(r.statut, 0) << r.sortie << r.erreurs;
}

// The first-run gallery: each of the eight types, a sub-folder, a long and an
// accented name, every picture shown by the viewer in a graphics mode.
TEST(Installation, TheGalleryHoldsEveryTypeAndTheViewerShowsEachPicture) {
    if (!OutilPresent("ppmtobmp")) GTEST_SKIP() << "netpbm is missing";
    DossierTemporaire dossier;
    const fs::path galerie = dossier.Chemin() / "galerie";
    const Resultat r =
        essai::Lance({VIZLOT_CONSTRUCTION "/dessine", galerie.string()}, ".", VIZLOT_SOURCES "/scripts/galerie.sh");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    std::set<std::string> types;
    bool sousDossier = false, accent = false, longNom = false;
    for (const auto& e : fs::recursive_directory_iterator(galerie)) {
        if (e.is_directory()) sousDossier = true;
        if (!e.is_regular_file()) continue;
        const std::string nom = e.path().filename().string();
        types.insert(e.path().extension().string());
        // C3 A9 is "é" in UTF-8.
        accent = accent || nom.find("\xC3\xA9") != std::string::npos;
        longNom = longNom || nom.size() > 64;
        const fs::path instantanes = dossier.Chemin() / "sn";
        // Emptied for each picture, so that snapshot 1 can't be one left by the picture before.
        fs::remove_all(instantanes);
        const Resultat vue =
            essai::Lance({"--headless", "--keys", "Esc", "--snapshots", instantanes.string(), e.path().string()}, ".",
                         VIZLOT_DOSSIER_VISIONNEUSE "/Monstra.exe");
        EXPECT_EQ(vue.statut, 0) << nom << ": " << vue.erreurs;
        EXPECT_FALSE(essai::LitInstantane(instantanes, 1).texte) << nom;
    }
    // Comparing whole sets catches an unexpected extension as well as a missing one.
    EXPECT_EQ(types, (std::set<std::string>{".bmp", ".cur", ".gif", ".ico", ".lbm", ".pcx", ".raw", ".tga"}));
    EXPECT_TRUE(sousDossier);
    EXPECT_TRUE(accent);
    EXPECT_TRUE(longNom);
}

TEST(Installation, TheManPageFormatsWithoutWarnings) {
    if (!OutilPresent("man")) GTEST_SKIP() << "man is missing (Debian: man-db)";
    // The order of the redirections matters: stderr is first pointed at the captured output, then
    // stdout alone is dropped, so sortie holds just the warnings.
    const Resultat r = Shell("MANWIDTH=80 man --warnings -l " VIZLOT_SOURCES "/doc/vizlot.1 2>&1 >/dev/null");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "");
    // col -b removes the backspace overstriking used for bold and underline, which would otherwise
    // split the words searched for.
    const Resultat texte = Shell("MANWIDTH=80 man -l " VIZLOT_SOURCES "/doc/vizlot.1 2>/dev/null | col -b");
    for (const char* partie : {"OPTIONS", "BROWSER KEYS", "VIEWER KEYS", "DOS DRIVES AND NAMES", "EXIT STATUS", "FILES",
                               "EXAMPLE", "--mount", "--version"}) {
        EXPECT_NE(texte.sortie.find(partie), std::string::npos) << partie;
    }
}

TEST(Installation, TheDesktopEntryValidatesAndOpensAPath) {
    if (!OutilPresent("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is missing (Debian: desktop-file-utils)";
    const Resultat r = essai::Lance({VIZLOT_SOURCES "/data/vizlot.desktop"}, ".", "/usr/bin/desktop-file-validate");
    EXPECT_EQ(r.statut, 0);
    // A warning can come with status 0, so the output has to be empty as well.
    EXPECT_EQ(r.sortie + r.erreurs, "");
    const std::string entree = essai::LitFichier(VIZLOT_SOURCES "/data/vizlot.desktop");
    // The newlines at both ends make this match the whole line, with nothing after %f.
    EXPECT_NE(entree.find("\nExec=vizlot %f\n"), std::string::npos);
    // Images only: a folder handler of its own would take every folder over.
    EXPECT_NE(entree.find("\nMimeType=image/"), std::string::npos);
    EXPECT_EQ(entree.find("inode/"), std::string::npos);
}

}  // namespace
