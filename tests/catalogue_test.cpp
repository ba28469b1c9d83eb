// The catalogue scan: order of entries, the dot rules, the column width
// and the capacity stop, over real host directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "Console.h"
#include "Decodeur.h"
#include "NomsLongs.h"
#include "Police.h"
#include "Vesa2.h"
#include "outils_test.h"

namespace {

using essai::CaptureSortie;

// Reads NbNoms entries and no more, so whatever Noms holds past the count plays no part in a
// comparison.
std::vector<std::string> Entrees() {
    std::vector<std::string> e;
    for (uint16_t i = 0; i < NbNoms; ++i) e.push_back(Noms[i].Texte());
    return e;
}

// The marker is joined to the name at run time: inside one literal, a name such as "b" would be
// read as further digits of the hex escape.
std::string Rep(const std::string& nom) { return "\x18" + nom; }

// In the same order: the viewer walks a folder by its decoder table's
// extensions, in the list's order.
TEST(Extensions, TheBrowserListsTheFilesThatTheViewerDecodes) {
    const std::vector<std::string> navigateur(std::begin(Extensions), std::end(Extensions));
    EXPECT_EQ(navigateur, visionneuse::ExtensionsDecodees());
}

class Catalogue : public essai::AvecMachine {
protected:
    // Scans with the temporary directory as a sub-directory of C:, or as
    // the root of C: itself.
    void Scanne(bool racine = false) {
        // Mounted as C: itself, the directory has no parent, so the lists expected from such a
        // scan hold no ".." entry; with the default configuration ".." comes first.
        if (racine) {
            pc::Configuration configuration;
            configuration.montages = {{"C:", dossier_.Chemin().string()}};
            Demarre(configuration);
        } else {
            Demarre(pc::Configuration{});
        }
        InitialiseConsole();
        InitialiseNomsLongs();
        ChercheNoms();
    }
};

TEST_F(Catalogue, DirectoriesFirstThenImagesByExtensionInNaturalOrder) {
    // No file photos.bmp is created: the directory of that name is expected twice, with its marker
    // among the directories and again without it among the .bmp entries. .cache, readme.txt and
    // noext are expected nowhere, while a.BMP and x.Pcx show that the case of an extension does
    // not matter.
    for (const char* d : {"zeta", "alpha", "photos.bmp", ".cache"}) dossier_.Repertoire(d);
    for (const char* f : {"b.tga", "a.BMP", "c.gif", "readme.txt", "img10.bmp", "img2.bmp", "x.Pcx", "noext"}) {
        dossier_.Fichier(f);
    }
    // Starts from a value other than 0, so that the last check proves that the scan resets it.
    Choix = 5;
    Scanne();
    EXPECT_EQ(Entrees(), (std::vector<std::string>{Rep(".."), Rep("alpha"), Rep("photos.bmp"), Rep("zeta"), "a.BMP",
                                                   "img2.bmp", "img10.bmp", "photos.bmp", "c.gif", "x.Pcx", "b.tga"}));
    EXPECT_EQ(LargeurColonne, 12);  // the marker and "photos.bmp", plus one
    EXPECT_EQ(Choix, 0);
}

TEST_F(Catalogue, AtTheRootADotDirectoryIsKeptOnlyWhenItComesFirst) {
    // .config can be the first entry because the root has no ".." before it; .z is not first and
    // is dropped.
    dossier_.Repertoire(".config");
    dossier_.Repertoire("b");
    dossier_.Repertoire(".z");
    Scanne(true);
    EXPECT_EQ(Entrees(), (std::vector<std::string>{Rep(".config"), Rep("b")}));
}

TEST_F(Catalogue, AnEmptyRootGivesNoEntriesAndNoWidth) {
    Scanne(true);
    EXPECT_EQ(NbNoms, 0);
    EXPECT_EQ(LargeurColonne, 0);
}

TEST_F(Catalogue, NamesLongerThan38NeverWidenTheColumn) {
    dossier_.Fichier(std::string(36, 'a') + ".bmp");  // 40 characters
    Scanne(true);
    EXPECT_EQ(NbNoms, 1);
    EXPECT_EQ(LargeurColonne, 0);
    // The 40-character file is still there for the second scan, so the width of 39 comes from this
    // name: 38 plus one.
    dossier_.Fichier(std::string(34, 'b') + ".gif");  // 38 characters
    Scanne(true);
    EXPECT_EQ(LargeurColonne, 39);
}

// The edge of the widening: a displayed text of 38 characters widens the
// column to 39, one of 39 leaves it; a directory counts its marker.
TEST_F(Catalogue, ADisplayedTextOf39CharactersLeavesTheColumn) {
    const struct {
        const char* nom;
        std::string fichier, repertoire;
        uint16_t largeur;
    } cas[] = {
        {"file of 38", std::string(34, 'a') + ".bmp", "", 39},
        {"file of 39", std::string(35, 'a') + ".bmp", "", 0},
        {"directory of 37 and its marker", "", std::string(37, 'd'), 39},
        {"directory of 38 and its marker", "", std::string(38, 'd'), 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        essai::DossierTemporaire racine;
        if (!c.fichier.empty()) racine.Fichier(c.fichier);
        if (!c.repertoire.empty()) racine.Repertoire(c.repertoire);
        pc::Configuration configuration;
        configuration.montages = {{"C:", racine.Chemin().string()}};
        Demarre(configuration);
        InitialiseConsole();
        InitialiseNomsLongs();
        ChercheNoms();
        EXPECT_EQ(NbNoms, 1);
        EXPECT_EQ(LargeurColonne, c.largeur);
    }
}

TEST_F(Catalogue, ADirectoryOf255CharactersLosesItsLastCharacterToTheMarker) {
    // Marker and name share 255 characters: 1 + 254, so the last d is cut.
    const std::string nom(255, 'd');
    dossier_.Repertoire(nom);
    Scanne(true);
    ASSERT_EQ(NbNoms, 1);
    EXPECT_EQ(Noms[0].Texte(), Rep(nom.substr(0, 254)));
}

TEST_F(Catalogue, AHundredEntriesFitWithoutAMessage) {
    for (int i = 0; i < 100; ++i) dossier_.Fichier('f' + std::to_string(i) + ".bmp");
    CaptureSortie capture;
    Scanne(true);
    EXPECT_EQ(NbNoms, 100);
    EXPECT_EQ(capture.Texte(), "");
}

TEST_F(Catalogue, TheHundredAndFirstEntryStopsTheScanWithItsMessage) {
    for (int i = 0; i < 100; ++i) dossier_.Fichier('f' + std::to_string(i) + ".bmp");
    dossier_.Fichier("f100-with-a-longer-name.bmp");
    dossier_.Fichier("late.gif");
    // Set up by hand rather than with Scanne, because the font, VESA and the queued key go between
    // the start of the machine and the scan: past the limit, the scan prints its message and
    // changes the display mode.
    pc::Configuration configuration;
    configuration.montages = {{"C:", dossier_.Chemin().string()}};
    Demarre(configuration);
    InitialiseConsole();
    InitialiseNomsLongs();
    ChargePolice();
    InitialiseVesa2();
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x3920));
    Choix = 7;
    CaptureSortie capture;
    ChercheNoms();
    EXPECT_EQ(capture.Texte(),
              "Nombre d'images maximum dépassé ! (=100)\r\n"
              "Uniquement les 100 premières images trouvées seront affichées.\r\n"
              "640x480x8\r\n");
    // The name that overflowed is not stored, although its 27 characters plus one give the width
    // checked below.
    EXPECT_EQ(NbNoms, 100);
    EXPECT_EQ(Noms[0].Texte(), "f0.bmp");
    EXPECT_EQ(Noms[99].Texte(), "f99.bmp");
    EXPECT_EQ(LargeurColonne, 28);  // the 101st name counts
    // A scan stopped by the limit leaves this value alone, where a complete one sets it to 0.
    EXPECT_EQ(Choix, 7);
    EXPECT_EQ(InfoMode.XResolution, 640);
}

}  // namespace
