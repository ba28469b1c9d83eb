// The VBE card: 4F00h to 4F05h, the window function, the two windows at
// A000h, the built-in profiles and card files.
#include <gtest/gtest.h>

#include <stdexcept>

#include "machine.h"
#include "outils_test.h"
#include "plateforme.h"

namespace {

using plateforme::Lointain;
using plateforme::Registres;

constexpr Lointain Bloc{0x1000, 0x0010};  // inside the transfer buffer
constexpr uint8_t Garde = 0xAA;

class Carte : public essai::AvecMachine {
protected:
    void Profil(const std::string& nom) {
        pc::Configuration c;
        ASSERT_TRUE(pc::CarteIntegree(nom, c.carte));
        Demarre(c);
    }
    void Avec(const pc::CarteVbe& carte) {
        pc::Configuration c;
        c.carte = carte;
        Demarre(c);
    }
    Registres Vbe(uint8_t fonction, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Registres r;
        r.ax(static_cast<uint16_t>(0x4F00 | fonction));
        r.bx(bx);
        r.cx(cx);
        r.dx(dx);
        r.es(Bloc.segment);
        r.di(Bloc.offset);
        plateforme::Interruption(0x10, r);
        return r;
    }
    void RemplitGarde() {
        for (uint16_t i = 0; i < 0x300; ++i) plateforme::EcritOctet({Bloc.segment, i}, Garde);
    }
    uint8_t Octet(int i) { return plateforme::LitOctet({Bloc.segment, static_cast<uint16_t>(Bloc.offset + i)}); }
    uint16_t Mot(int i) { return plateforme::LitMot({Bloc.segment, static_cast<uint16_t>(Bloc.offset + i)}); }
    std::string Chaine(Lointain a) {
        std::string s;
        for (uint8_t c; (c = plateforme::LitOctet(a)) != 0 && s.size() < 80; ++a.offset) s += static_cast<char>(c);
        return s;
    }
    // The mode list from VideoModePtr, up to FFFFh or 300 entries.
    std::vector<uint16_t> Liste() {
        Vbe(0x00);
        Lointain a{Mot(0x10), Mot(0x0E)};
        std::vector<uint16_t> liste;
        for (uint16_t m; (m = plateforme::LitMot(a)) != 0xFFFF && liste.size() < 300; a.offset += 2) liste.push_back(m);
        return liste;
    }
    void Fenetre(uint8_t fenetre, uint16_t position) {
        Registres r;
        r.bx(fenetre);
        r.dx(position);
        plateforme::AppelLointain(pc::CarteVideo::AdresseFonctionFenetre, r);
        ASSERT_EQ(r.ax(), 0x004F);
    }
    uint8_t* Video() { return M().Etat().video; }
};

TEST_F(Carte, ControllerBlockIs512BytesOr256ForVbe12) {
    for (const auto& [profil, taille, version] : {std::tuple{"default", 512, 0x0200}, {"vbe12", 256, 0x0102}}) {
        SCOPED_TRACE(profil);
        Profil(profil);
        RemplitGarde();
        EXPECT_EQ(Vbe(0x00).ax(), 0x004F);
        EXPECT_EQ(Octet(-1), Garde);
        EXPECT_EQ(Chaine({Bloc.segment, Bloc.offset}).substr(0, 4), "VESA");
        EXPECT_EQ(Mot(0x04), version);
        EXPECT_EQ(Mot(0x12), 8192 / 64);
        EXPECT_EQ(Mot(0x0E), 0x0000);
        EXPECT_EQ(Mot(0x10), pc::SegmentListeModes);
        EXPECT_FALSE(Chaine({Mot(0x08), Mot(0x06)}).empty());
        EXPECT_EQ(Octet(taille - 1), 0x00);
        EXPECT_EQ(Octet(taille), Garde);
    }
}

TEST_F(Carte, ModeBlockIs256BytesWithTheModeFields) {
    RemplitGarde();
    EXPECT_EQ(Vbe(0x01, 0, 0x101).ax(), 0x004F);
    EXPECT_EQ(Octet(-1), Garde);
    EXPECT_EQ(Octet(255), 0x00);
    EXPECT_EQ(Octet(256), Garde);
    EXPECT_EQ(Mot(0x00), 0x001B);                  // supported colour graphics, no linear frame buffer
    EXPECT_EQ(Octet(0x02), 0x07);                  // window A readable and writable
    EXPECT_EQ(Octet(0x03), 0x00);                  // no window B
    EXPECT_EQ(Mot(0x04), 64);                      // granularity
    EXPECT_EQ(Mot(0x06), 64);                      // size
    EXPECT_EQ(Mot(0x08), 0xA000);
    EXPECT_EQ(Mot(0x0A), 0x0000);
    EXPECT_EQ(Mot(0x0C), pc::CarteVideo::AdresseFonctionFenetre.offset);
    EXPECT_EQ(Mot(0x0E), pc::CarteVideo::AdresseFonctionFenetre.segment);
    EXPECT_EQ(Mot(0x10), 640);
    EXPECT_EQ(Mot(0x12), 640);
    EXPECT_EQ(Mot(0x14), 480);
    EXPECT_EQ(Octet(0x18), 1);                     // planes
    EXPECT_EQ(Octet(0x19), 8);
    EXPECT_EQ(Octet(0x1A), 1);                     // banks
    EXPECT_EQ(Octet(0x1B), 4);                     // packed pixel

    Vbe(0x01, 0, 0x111);
    EXPECT_EQ(Octet(0x19), 16);
    EXPECT_EQ(Octet(0x1B), 6);                     // direct colour
    EXPECT_EQ(Mot(0x10), 1280);
    EXPECT_EQ(Octet(0x1F), 5);                     // red 5 bits at 11
    EXPECT_EQ(Octet(0x20), 11);
    EXPECT_EQ(Octet(0x21), 6);                     // green 6 bits at 5
}

TEST_F(Carte, ModeBlockRefusesBiosAndUnlistedNumbersWithoutTouchingTheBuffer) {
    for (uint16_t mode : {0x0003, 0x0013, 0x01FF, 0xFFFF}) {
        RemplitGarde();
        EXPECT_EQ(Vbe(0x01, 0, mode).ax(), 0x014F) << std::hex << mode;
        EXPECT_EQ(Octet(0), Garde);
    }
}

struct Attendu {
    const char* profil;
    uint16_t version;
    uint16_t granularite;
    uint8_t fenetreA, fenetreB;
    bool a320;
};

TEST_F(Carte, EachProfileAnswersItsOwnDifference) {
    const Attendu attendus[] = {
        {"default", 0x0200, 64, 0x07, 0x00, true}, {"gran4k", 0x0200, 4, 0x07, 0x00, true},
        {"split", 0x0200, 64, 0x05, 0x03, true},   {"vbe12", 0x0102, 64, 0x07, 0x00, true},
        {"no320", 0x0200, 64, 0x07, 0x00, false},  {"badlist", 0x0200, 64, 0x07, 0x00, true},
        {"nogran", 0x0200, 0, 0x07, 0x00, true},
    };
    for (const Attendu& a : attendus) {
        SCOPED_TRACE(a.profil);
        Profil(a.profil);
        Vbe(0x00);
        EXPECT_EQ(Mot(0x04), a.version);
        Vbe(0x01, 0, 0x101);
        EXPECT_EQ(Mot(0x04), a.granularite);
        EXPECT_EQ(Octet(0x02), a.fenetreA);
        EXPECT_EQ(Octet(0x03), a.fenetreB);
        bool a320 = false;
        for (uint16_t mode : Liste()) {
            if (mode == 0) break;
            Vbe(0x01, 0, mode);
            a320 |= Mot(0x12) == 320 && Mot(0x14) == 200 && Octet(0x19) == 8;
        }
        EXPECT_EQ(a320, a.a320);
    }
    EXPECT_FALSE(pc::CarteIntegree("nosuchcard", M().Etat().carte));
}

TEST_F(Carte, DefaultListHoldsEveryModeOnceAndEndsWithFFFFh) {
    const std::vector<uint16_t> liste = Liste();
    EXPECT_EQ(liste.size(), 22u);
    for (uint16_t mode : {0x100, 0x101, 0x103, 0x105, 0x107, 0x10D, 0x10E, 0x10F, 0x110, 0x111, 0x112, 0x118}) {
        EXPECT_EQ(std::count(liste.begin(), liste.end(), mode), 1) << std::hex << mode;
    }
}

TEST_F(Carte, ListWithoutItsEndRunsIntoZerosToTheEndOfItsSegment) {
    Profil("badlist");
    const std::vector<uint16_t> liste = Liste();
    ASSERT_EQ(liste.size(), 300u);
    const int n = M().Etat().carte.nbModes;
    EXPECT_NE(liste[n - 1], 0);
    for (int i = n; i < 300; ++i) ASSERT_EQ(liste[i], 0) << i;
    EXPECT_EQ(plateforme::LitMot({pc::SegmentListeModes, 0xFFFE}), 0);
}

TEST_F(Carte, SetModeClearsMemoryLoadsThePaletteAndBecomesCurrent) {
    Video()[0] = Video()[8 * 1024 * 1024 - 1] = 0x55;
    M().Etat().dac.couleurs[1][2] = 0;
    EXPECT_EQ(Vbe(0x02, 0x101).ax(), 0x004F);
    EXPECT_EQ(Video()[0], 0);
    EXPECT_EQ(Video()[8 * 1024 * 1024 - 1], 0);
    EXPECT_EQ(M().Etat().dac.couleurs[1][2], 0x2A);
    EXPECT_EQ(M().Mem().OctetBda(pc::bda::ModeVideo), 0x69);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0101);
    const pc::DescriptionEcran e = M().Video().Ecran();
    EXPECT_FALSE(e.texte);
    EXPECT_EQ(e.mode, 0x101);
    EXPECT_EQ(e.largeur, 640);
    EXPECT_EQ(e.octetsParLigne, 640);

    Video()[0] = 0x55;
    EXPECT_EQ(Vbe(0x02, 0x8111).ax(), 0x004F);  // bit 15: memory kept
    EXPECT_EQ(Video()[0], 0x55);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0111);
}

TEST_F(Carte, SetModeRefusesWhatTheCardLacks) {
    for (uint16_t mode : {0x01FF, 0x4101, 0x0012}) EXPECT_EQ(Vbe(0x02, mode).ax(), 0x014F) << std::hex << mode;
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
    EXPECT_TRUE(M().Video().Ecran().texte);
}

TEST_F(Carte, CurrentModeAfterBiosModeSets) {
    Vbe(0x02, 0x101);
    Registres r;
    r.ax(0x0013);
    plateforme::Interruption(0x10, r);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0013);
    EXPECT_EQ(Vbe(0x02, 0x0003).ax(), 0x004F);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
}

TEST_F(Carte, FarCallAndInt10SetTheSameWindowAndCountApart) {
    Vbe(0x02, 0x101);
    Fenetre(0, 3);
    Registres r = Vbe(0x05, 0x0100);
    EXPECT_EQ(r.ax(), 0x004F);
    EXPECT_EQ(r.dx(), 3);
    EXPECT_EQ(Vbe(0x05, 0x0000, 0, 5).ax(), 0x004F);
    r.bx(0x0100);
    plateforme::AppelLointain(pc::CarteVideo::AdresseFonctionFenetre, r);
    EXPECT_EQ(r.dx(), 5);
    EXPECT_EQ(M().Etat().vbe.appelsFenetre, 2u);
    EXPECT_EQ(M().Etat().vbe.appels4F05, 2u);
}

TEST_F(Carte, WindowControlRefusesAMissingWindowAndUnknownOperations) {
    Vbe(0x02, 0x101);
    EXPECT_EQ(Vbe(0x05, 0x0001).ax(), 0x014F);  // no window B
    EXPECT_EQ(Vbe(0x05, 0x0200).ax(), 0x014F);
    EXPECT_EQ(Vbe(0x05, 0x0002).ax(), 0x014F);
    for (uint8_t f : {0x04, 0x06, 0x09, 0x15}) EXPECT_EQ(Vbe(f).ax(), 0x4F00) << int(f);
}

TEST_F(Carte, SplitWindowsReadAndWriteDifferentBanks) {
    Profil("split");
    Vbe(0x02, 0x101);
    Fenetre(0, 1);  // A writes bank 1
    Fenetre(1, 2);  // B reads bank 2
    Video()[0x20010] = 0x66;
    plateforme::EcritOctet({0xA000, 0x0010}, 0x55);
    EXPECT_EQ(Video()[0x10010], 0x55);
    EXPECT_EQ(Video()[0x00010], 0x00);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0010}), 0x66);
}

TEST_F(Carte, PositionsCountGranularityUnits) {
    Profil("gran4k");
    Vbe(0x02, 0x101);
    Fenetre(0, 16);
    plateforme::EcritOctet({0xA000, 0x0001}, 0x11);
    EXPECT_EQ(Video()[0x10001], 0x11);
    Fenetre(0, 3);
    plateforme::EcritOctet({0xA000, 0xFFFF}, 0x22);
    EXPECT_EQ(Video()[3 * 4096 + 0xFFFF], 0x22);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0xFFFF}), 0x22);
}

TEST_F(Carte, BytesBeyondTheMemoryReadFFhAndIgnoreWrites) {
    pc::CarteVbe carte;
    pc::CarteIntegree("default", carte);
    carte.memoireKo = 512;
    Avec(carte);
    Vbe(0x02, 0x101);
    for (uint16_t position : {8, 255, 0xFFFF}) {
        Fenetre(0, position);
        plateforme::EcritOctet({0xA000, 0x0000}, 0x33);
        EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0000}), 0xFF) << position;
    }
    EXPECT_EQ(Video()[512 * 1024], 0x00);
    Fenetre(0, 7);
    plateforme::EcritOctet({0xA000, 0xFFFF}, 0x33);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0xFFFF}), 0x33);
}

TEST_F(Carte, TextModeShowsNothingAtA000h) {
    plateforme::EcritOctet({0xA000, 0x0000}, 0x33);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0000}), 0xFF);
    EXPECT_EQ(Video()[0], 0x00);
}

TEST_F(Carte, ForcedStatusesAnswerInsteadOfTheFunction) {
    pc::CarteVbe carte;
    pc::CarteIntegree("default", carte);
    carte.statuts[carte.nbStatuts++] = {0x02, true, 0x101, 0x024F};
    carte.statuts[carte.nbStatuts++] = {0x02, false, 0, 0x034F};
    carte.statuts[carte.nbStatuts++] = {0x00, false, 0, 0x0100};
    Avec(carte);
    EXPECT_EQ(Vbe(0x02, 0x101).ax(), 0x024F);
    EXPECT_EQ(Vbe(0x02, 0x103).ax(), 0x034F);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
    RemplitGarde();
    EXPECT_EQ(Vbe(0x00).ax(), 0x0100);
    EXPECT_EQ(Octet(0), Garde);
    EXPECT_EQ(Vbe(0x01, 0, 0x101).ax(), 0x004F);
}

TEST(FichierCarte, EveryProfileSurvivesTheRoundTrip) {
    essai::DossierTemporaire dossier;
    for (const char* nom : {"default", "gran4k", "split", "vbe12", "no320", "badlist", "nogran"}) {
        pc::CarteVbe carte, relue;
        ASSERT_TRUE(pc::CarteIntegree(nom, carte));
        carte.statuts[carte.nbStatuts++] = {0x01, true, 0x105, 0x014F};
        carte.statuts[carte.nbStatuts++] = {0x05, false, 0, 0x024F};
        dossier.Fichier(nom, pc::DecritCarte(carte));
        std::string erreur;
        ASSERT_TRUE(pc::LitFichierCarte((dossier.Chemin() / nom).string(), relue, erreur)) << erreur;
        EXPECT_TRUE(relue == carte) << nom;
    }
}

TEST(FichierCarte, ShortFormsTakeTheDefaultRow) {
    pc::CarteVbe carte;
    std::string erreur;
    ASSERT_TRUE(pc::LitTexteCarte("# a small card\r\nversion 1.2\nmemory_kb 1024\nlist_end no\n\n"
                                  "mode 0x101 640x480x8   # the only mode\n"
                                  "mode 300 320x200x15 window_b=0x03 granularity_kb=16\n"
                                  "status 4F02 0x014F mode=0x12C\n",
                                  carte, erreur))
        << erreur;
    EXPECT_EQ(carte.version, 0x0102);
    EXPECT_EQ(carte.memoireKo, 1024u);
    EXPECT_FALSE(carte.listeTerminee);
    ASSERT_EQ(carte.nbModes, 2);
    EXPECT_TRUE(carte.modes[0] == pc::ModeOrdinaire(0x101, 640, 480, 8));
    EXPECT_EQ(carte.modes[1].numero, 300);
    EXPECT_EQ(carte.modes[1].octetsParLigne, 640);
    EXPECT_EQ(carte.modes[1].attributsFenetreB, 0x03);
    EXPECT_EQ(carte.modes[1].granulariteKo, 16);
    ASSERT_EQ(carte.nbStatuts, 1);
    EXPECT_TRUE(carte.statuts[0] == (pc::StatutImpose{0x02, true, 0x12C, 0x014F}));
}

TEST(FichierCarte, BadFilesAreRejectedByLineAndLeaveTheCard) {
    std::string modes;
    for (int i = 0; i <= pc::MaxModesCarte; ++i) modes += "mode " + std::to_string(0x100 + i) + " 8x8x8\n";
    const std::pair<std::string, std::string> cas[] = {
        {"versoin 2.0", "line 1: unknown keyword"},
        {"\nversion 2", "line 2: bad version"},
        {"version 2.0 3", "line 1: bad version"},
        {"memory_kb 0", "line 1: bad memory_kb"},
        {"memory_kb 16385", "line 1: bad memory_kb"},
        {"list_end maybe", "line 1: list_end"},
        {"mode 0x13 320x200x8", "line 1: bad mode number"},
        {"mode 0x101 640x480x7", "line 1: bad mode size"},
        {"mode 0x101 640x0x8", "line 1: bad mode size"},
        {"mode 0x101 640x480x8 window_a=0x100", "line 1: bad mode field"},
        {"mode 0x101 640x480x8 colour=1", "line 1: bad mode field"},
        {"mode 0x101 70000x480x8", "line 1: bad mode size"},
        {"mode 0x101 8x8x8\nmode 0x101 8x8x8", "line 2: mode listed twice"},
        {modes, "line 129: more than 128 modes"},
        {"status 4F02", "line 1: bad status"},
        {"status 1234 0x004F", "line 1: bad status"},
        {"status 4F02 0x014F 0x101", "line 1: bad status mode"},
        {std::string("mode\0 0x101", 11), "line 1: unknown keyword"},
    };
    for (const auto& [texte, message] : cas) {
        pc::CarteVbe carte;
        carte.memoireKo = 77;
        std::string erreur;
        EXPECT_FALSE(pc::LitTexteCarte(texte, carte, erreur)) << texte;
        EXPECT_EQ(erreur.substr(0, message.size()), message) << texte;
        EXPECT_EQ(erreur.find('\n'), std::string::npos);
        EXPECT_EQ(carte.memoireKo, 77u);
    }
    pc::CarteVbe carte;
    std::string erreur;
    EXPECT_FALSE(pc::LitFichierCarte("/nonexistent/card", carte, erreur));
    EXPECT_NE(erreur.find("/nonexistent/card"), std::string::npos);
}

TEST(FichierCarte, AnyBytesAreReadWithoutHarm) {
    std::string octets;
    for (int i = 0; i < 4096; ++i) octets += static_cast<char>((i * 7919) ^ (i >> 3));
    for (std::size_t longueur : {1u, 17u, 300u, 4096u}) {
        pc::CarteVbe carte;
        std::string erreur;
        pc::LitTexteCarte(octets.substr(0, longueur), carte, erreur);
    }
}

}  // namespace
