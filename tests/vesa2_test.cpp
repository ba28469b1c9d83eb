// The graphics driver's status texts, fatal paths, mode information and
// lookup, and bank windows.
#include <functional>

#include "vesa2_essai.h"

namespace {

using essai::EnUtf8;

class Vesa2 : public essai::AvecVesa2 {
protected:
    // The default card with one mode row changed.
    static pc::CarteVbe CarteAvec(uint16_t numero, const std::function<void(pc::ModeVbe&)>& changement) {
        // `Carte` gives a copy, so the change touches this test's card alone. It must be made
        // before the machine is started on it, and a number that no row has leaves the card as it
        // was.
        pc::CarteVbe carte = Carte("default");
        for (int i = 0; i < carte.nbModes; ++i) {
            if (carte.modes[i].numero == numero) changement(carte.modes[i]);
        }
        return carte;
    }

    // The four values are the VBE function (AL of the 4Fxxh call), whether only one mode is
    // concerned, that mode, and the status to return. {0x01, true, 0x150, 0x0300} makes function
    // 4F01h answer 0300h for mode 150h.
    static pc::CarteVbe CarteAvecStatut(pc::StatutImpose statut) {
        pc::CarteVbe carte = Carte("default");
        carte.statuts[carte.nbStatuts++] = statut;
        return carte;
    }

    // A linear offset of the 640-pixel-wide 8-bit mode as coordinates.
    static void Pose8A(uint32_t position, uint8_t index) {
        // A line is 640 bytes here, so offset 65546 becomes x = 266, y = 102 (102 x 640 + 266),
        // ten bytes into the second 64 KB bank.
        PosePixel8(static_cast<uint16_t>(position % 640), static_cast<uint16_t>(position / 640), index);
    }
};

// --- Status ---

TEST_F(Vesa2, StatusTextAndCheckFollowTheLowByte) {
    struct Cas {
        uint16_t etat;
        const char* texte;
    };
    // A low byte of 4Fh counts as success whatever the high byte says. Otherwise high bytes 1 to 3
    // choose a text, and the rest print the low byte: 4F00h gives 0h, and 000Ah gives 0Ah with a
    // zero before the letter.
    const Cas cas[] = {
        {0x004F, "Aucune erreur!"},
        {0x014F, "Aucune erreur!"},
        {0x024F, "Aucune erreur!"},
        {0x034F, "Aucune erreur!"},
        {0x0100, "Appel de fonction échoué"},
        {0x0200, "Fonction non supporté par la carte vidéo ou l'écran"},
        {0x0300, "Fonction invalide dans ce mode vidéo"},
        {0x4F00, "Erreur VESA inconnue (0h)"},
        {0x000A, "Erreur VESA inconnue (0Ah)"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.etat);
        EtatVesa = c.etat;
        EXPECT_EQ(EnUtf8(TexteEtatVesa()), c.texte);
        int code = 0;
        // The context is given in CP437, where 82h is é; the captured output is UTF-8.
        const std::string sortie = Fatal([] { VerifieVesa("la lecture du mode vid\x82o actuel"); }, code);
        if ((c.etat & 0xFF) == 0x4F) {
            // `Fatal` sets the code to -1 before the action, so -1 means that the check returned
            // instead of ending the program.
            EXPECT_EQ(code, -1);
            EXPECT_EQ(sortie, "");
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(sortie,
                      std::string("Erreur VESA lors de la lecture du mode vidéo actuel :\r\n└> ") + c.texte + "\r\n");
        }
    }
}

TEST_F(Vesa2, ErrorWithAnEmptyContextStillResetsTextMode) {
    int code = 0;
    EXPECT_EQ(Fatal([] { ErreurVesa("", "Mode introuvable"); }, code),
              "Erreur VESA lors de  :\r\n└> Mode introuvable\r\n");
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(M().Video().Ecran().texte);
}

// Every fatal VESA path: its two lines, exit code 1, the screen in text mode.
TEST_F(Vesa2, FatalPaths) {
    using pc::attribut_fenetre::Ecrivable;
    using pc::attribut_fenetre::Existe;
    using pc::attribut_fenetre::Lisible;
    // `depart` is the mode the machine is in before the driver starts. `Allume` leaves the
    // start-up out, so each action has to run it, and may fail in it.
    struct Cas {
        const char* nom;
        pc::CarteVbe carte;
        const char* depart;
        std::function<void()> action;
        const char* sortie;
    };
    const auto lance = [] {
        InitialiseVesa2();
        LanceMode(640, 480, 8);
    };
    const Cas cas[] = {
        {"version 1.2", Carte("vbe12"), "3", InitialiseVesa2,
         "Erreur VESA lors de l'initialisation de l'unité Vesa2 :\r\n└> Version du VESA 2.0 au minimum demandée\r\n"},
        {"no 320x200x8", Carte("no320"), "3", InitialiseVesa2,
         "Erreur VESA lors de la recherche d'un mode vidéo :\r\n└> Mode introuvable\r\n"},
        {"list without end", Carte("badlist"), "3",
         [] {
             InitialiseVesa2();
             // The lookup stops at the first fit, so it takes a size that is not meant to fit to
             // make it walk down the list until it finds the list wrong.
             ChercheMode(1234, 567, 8);
         },
         "Erreur VESA lors de la recherche d'un mode vidéo :\r\n└> La liste des modes est incorrecte\r\n"},
        {"granularity 0 at start", Carte("nogran"), "0x101", InitialiseVesa2,
         "Erreur VESA lors de l'initialisation du mode vidéo 101h :\r\n└> Information sur le mode vidéo ou mode "
         "vidéo incorrect\r\n"},
        {"granularity 0, mode 13h", Carte("nogran"), "3",
         [] {
             // From text mode the start-up passes, since it has no window to prepare, and the zero
             // granularity is met only in PrepareMode. The row above starts in 101h, where the
             // start-up itself meets it.
             InitialiseVesa2();
             PrepareMode(0x13);
         },
         "Erreur VESA lors de l'initialisation du mode vidéo 13h :\r\n└> Information sur le mode vidéo ou mode "
         "vidéo incorrect\r\n"},
        {"no readable window", CarteAvec(0x101, [](pc::ModeVbe& m) { m.attributsFenetreA = Existe | Ecrivable; }), "3",
         lance,
         "640x480x8\r\nErreur VESA lors de l'initialisation du mode vidéo 101h :\r\n└> Aucune fenêtre lisible\r\n"},
        {"no writable window", CarteAvec(0x101, [](pc::ModeVbe& m) { m.attributsFenetreA = Existe | Lisible; }), "3",
         lance,
         "640x480x8\r\nErreur VESA lors de l'initialisation du mode vidéo 101h :\r\n└> Aucune fenêtre écrisible\r\n"},
        {"controller information fails", CarteAvecStatut({0x00, false, 0, 0x0200}), "3", InitialiseVesa2,
         "Erreur VESA lors de la lecture des information sur le VESA (Video Electronics Standarts Association) :\r\n"
         "└> Fonction non supporté par la carte vidéo ou l'écran\r\n"},
        {"mode information fails in the lookup", CarteAvecStatut({0x01, true, 0x150, 0x0300}), "3", InitialiseVesa2,
         "Erreur VESA lors de la lecture des informations sur le mode vidéo 150h :\r\n└> Fonction invalide dans ce "
         "mode vidéo\r\n"},
        {"current mode fails", CarteAvecStatut({0x03, false, 0, 0x0100}), "3", InitialiseVesa2,
         "Erreur VESA lors de la lecture du mode vidéo actuel :\r\n└> Appel de fonction échoué\r\n"},
        {"mode start fails", CarteAvecStatut({0x02, false, 0, 0x0100}), "3", lance,
         "640x480x8\r\nErreur VESA lors de lancement d'un mode vidéo (LanceMode) :\r\n└> Appel de fonction échoué\r\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh machine for every row: a forced status, a changed card or the text mode left by
        // one fatal path must not reach the next.
        Allume(c.carte, c.depart);
        int code = 0;
        EXPECT_EQ(Fatal(c.action, code), c.sortie);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(M().Video().Ecran().texte);
    }
}

TEST_F(Vesa2, ModeInformationOf13hNamesMode13) {
    EnMode("default");
    // 13h is a BIOS mode without VBE information, so the driver asks about the card's own
    // 320x200x8 mode instead, and the error names that one.
    ASSERT_EQ(Mode13, 0x150);
    // Added only after the start-up, which reads the information of mode 150h too and would
    // already end the program there.
    M().Etat().carte.statuts[M().Etat().carte.nbStatuts++] = {0x01, true, 0x150, 0x0100};
    int code = 0;
    EXPECT_EQ(Fatal([] { LitInfoMode(0x13); }, code),
              "Erreur VESA lors de la lecture des informations sur le mode vidéo 150h :\r\n└> Appel de fonction "
              "échoué\r\n");
}

// --- Mode information and lookup ---

TEST_F(Vesa2, BankCountIsOneMoreThanTheWholeBanks) {
    pc::CarteVbe carte = Carte("default");
    carte.modes[carte.nbModes++] = pc::ModeOrdinaire(0x102, 800, 600, 4);
    // The count goes up only on the next line, so that both lines work on the same row.
    carte.modes[carte.nbModes] = pc::ModeOrdinaire(0x1F2, 640, 480, 16);
    carte.modes[carte.nbModes++].octetsParLigne = 2048;  // scan lines with padding: counted whole
    EnMode(carte);
    // The count is bytes per line x height / 65536, rounded down, plus one. Mode 101h: 307200
    // bytes hold 4 whole banks, so 5. Mode 105h fills exactly 12 and still gives 13. Mode 1F2h:
    // 2048 x 480 is exactly 15 banks, so 16; without the padding it would be 10.
    const std::pair<uint16_t, int> cas[] = {{0x13, 1},   {0x150, 1},  {0x101, 5},  {0x103, 8}, {0x105, 13}, {0x110, 10},
                                            {0x111, 10}, {0x112, 15}, {0x161, 19}, {0x102, 1}, {0x1F2, 16}};
    for (const auto& [mode, banques] : cas) {
        LitInfoMode(mode);
        EXPECT_EQ(NbBanques, banques) << std::hex << mode;
        EXPECT_EQ(InfoMode.NumberOfBanks, banques);
    }
}

TEST_F(Vesa2, FailedModeInformationLeavesTheBlockAsItWas) {
    // In 014Fh the low byte says that the function exists, so the program goes on, while the high
    // byte says that the call failed, so there is no new block to take over.
    EnMode(CarteAvecStatut({0x01, true, 0x101, 0x014F}));
    InfoMode.XResolution = 1234;
    LitInfoMode(0x101);
    EXPECT_EQ(EtatVesa, 0x014F);
    EXPECT_EQ(InfoMode.XResolution, 1234);
}

TEST_F(Vesa2, LookupTakesTheFirstSupportedFitInListOrder) {
    pc::CarteVbe carte;
    // The start-up looks for a 320x200x8 mode and would end the program without this row.
    carte.modes[carte.nbModes++] = pc::ModeOrdinaire(0x150, 320, 200, 8);
    carte.modes[carte.nbModes] = pc::ModeOrdinaire(0x101, 640, 480, 8);
    carte.modes[carte.nbModes++].attributs &= ~pc::attribut_mode::Supporte;
    carte.modes[carte.nbModes++] = pc::ModeOrdinaire(0x170, 640, 480, 8);
    carte.modes[carte.nbModes++] = pc::ModeOrdinaire(0x171, 640, 480, 8);
    carte.modes[carte.nbModes] = pc::ModeOrdinaire(0x100, 640, 400, 8);
    carte.modes[carte.nbModes++].attributs &= ~pc::attribut_mode::Supporte;
    EnMode(carte);
    // 101h has the right size but lacks the supported bit, and 171h fits as well but comes after
    // 170h.
    EXPECT_EQ(ChercheMode(640, 480, 8), 0x170);
    EXPECT_EQ(InfoMode.XResolution, 640);
    int code = 0;
    // The only row of this size is unsupported, which counts as no mode at all.
    EXPECT_EQ(Fatal([] { ChercheMode(640, 400, 8); }, code),
              "Erreur VESA lors de la recherche d'un mode vidéo :\r\n└> Mode introuvable\r\n");
}

TEST_F(Vesa2, AnEmptyListStillAsksForModeFFFFh) {
    Allume(pc::CarteVbe{});
    int code = 0;
    EXPECT_EQ(Fatal(InitialiseVesa2, code),
              "Erreur VESA lors de la recherche d'un mode vidéo :\r\n└> Mode introuvable\r\n");
    int demandes = 0;
    // Reading the trace ends the machine, so nothing after this point may use it.
    for (const std::string& ligne : LignesTrace()) {
        if (ligne.rfind("INT 10 in AX=4F01", 0) == 0) {
            ++demandes;
            EXPECT_NE(ligne.find("CX=FFFF"), std::string::npos) << ligne;
        }
    }
    EXPECT_EQ(demandes, 1);
}

TEST_F(Vesa2, CurrentModeDropsBits14And15) {
    EnMode("default");
    // C101h is 101h with bits 14 and 15 set; both are flags of the mode set, not part of the
    // number.
    M().Etat().vbe.modeActuel = 0xC101;
    EXPECT_EQ(ModeActuel(), 0x0101);
    EXPECT_EQ(EtatVesa, 0x004F);
}

// --- Start-up and mode start ---

TEST_F(Vesa2, StartInTextModeThenLaunch640x480x8) {
    EnMode("split");
    // The block describes 320x200 although the screen is in text mode: it is what the start-up's
    // lookup of that mode left there.
    EXPECT_EQ(InfoMode.XResolution, 320);
    EXPECT_EQ(InfoMode.YResolution, 200);
    // Text mode has no bank window to choose, so both numbers are still 0; the launch below sets
    // them.
    EXPECT_EQ(FenetreLecture + FenetreEcriture, 0);
    essai::CaptureSortie capture;
    LanceMode(640, 480, 8);
    EXPECT_EQ(capture.Texte(), "640x480x8\r\n");
    EXPECT_EQ(M().Etat().vbe.modeActuel, 0x101);
    EXPECT_EQ(InfoMode.XResolution, 640);
    EXPECT_EQ(EtatVesa, 0x004F);
    // On this card the second window is the readable one and the first the writable one, so the
    // two roles get different numbers.
    EXPECT_EQ(FenetreLecture, 1);
    EXPECT_EQ(FenetreEcriture, 0);
}

TEST_F(Vesa2, StartInAVbeModePreparesItsWindowsWithoutAModeSet) {
    EnMode("split", "0x112");
    EXPECT_EQ(InfoMode.BitsPerPixel, 24);
    EXPECT_EQ(FenetreLecture, 1);
    EXPECT_EQ(FenetreEcriture, 0);
    // No function 4F02h in the trace: the start-up takes over the mode it finds and does not set
    // it again, which could clear the screen.
    for (const std::string& ligne : LignesTrace()) EXPECT_EQ(ligne.find("AX=4F02"), std::string::npos) << ligne;
}

TEST_F(Vesa2, Starting320x200x8SetsBiosMode13hAndKeepsTheStatus) {
    EnMode(CarteAvecStatut({0x05, false, 0, 0x024F}));
    ActiveMode(Mode13);
    EXPECT_EQ(M().Etat().vbe.modeActuel, 0x13);
    // Only function 05h was made to answer 024Fh, so this value shows that no later call has
    // replaced the status. Its low byte is 4Fh, so it ends nothing.
    EXPECT_EQ(EtatVesa, 0x024F);
}

// --- Bank windows ---

TEST_F(Vesa2, ShiftFromGranularity) {
    // The shift is the smallest that brings the granularity to 64 KB or more: 16 needs 2, 128
    // needs none, and 24 needs 2, since 48 is too little and 96 is enough.
    const std::pair<uint16_t, int> cas[] = {{64, 0}, {128, 0}, {32, 1}, {16, 2}, {8, 3},
                                            {4, 4},  {2, 5},   {1, 6},  {24, 2}};
    for (const auto& [granularite, decalage] : cas) {
        InfoMode.WinGranularity = granularite;
        // Any value but 0 will do; it shows that the calculation also resets both banks.
        BanqueEcriture = BanqueLecture = 7;
        EXPECT_TRUE(CalculeDecalage());
        EXPECT_EQ(DecalageGranularite, decalage) << granularite;
        EXPECT_EQ(BanqueEcriture + BanqueLecture, 0);
    }
    InfoMode.WinGranularity = 0;
    BanqueEcriture = BanqueLecture = 7;
    EXPECT_FALSE(CalculeDecalage());
    // A granularity of 0 is refused, and the shift stays the 2 of the last row above; the banks
    // are reset all the same.
    EXPECT_EQ(DecalageGranularite, 2);
    EXPECT_EQ(BanqueEcriture + BanqueLecture, 0);
}

TEST_F(Vesa2, BankSwitchPositionsCountGranularityUnits) {
    // Bank 3 starts at 192 KB: position 3 in units of 64 KB, 48 in units of 4 KB (3 shifted left
    // by 4).
    const std::pair<const char*, uint16_t> cas[] = {{"default", 3}, {"gran4k", 48}};
    for (const auto& [profil, position] : cas) {
        EnMode(profil, "0x101");
        const uint64_t avant = AppelsFenetre();
        ChoisitBanque(3);
        // The second call for the same bank still reaches the card: ChoisitBanque does not compare
        // with the current bank, which is left to its callers.
        ChoisitBanque(3);
        EXPECT_EQ(AppelsFenetre() - avant, 2u) << profil;
        EXPECT_EQ(Position(0), position) << profil;
        EXPECT_EQ(BanqueEcriture, 3);
    }
}

TEST_F(Vesa2, WithoutAWindowFunctionTheSwitchGoesThroughVbe05h) {
    EnMode("default", "0x101");
    // A null far pointer means that the card offers no function to call directly, so the switch
    // has to use interrupt 10h.
    InfoMode.WinFuncPtr = {0, 0};
    EtatVesa = 0x1234;
    const uint64_t appels = AppelsFenetre(), appels4F05 = M().Etat().vbe.appels4F05;
    ChoisitBanque(2);
    EXPECT_EQ(AppelsFenetre(), appels);
    EXPECT_EQ(M().Etat().vbe.appels4F05, appels4F05 + 1);
    EXPECT_EQ(Position(0), 2);
    // The switch through the interrupt must not overwrite the status that an earlier call left for
    // its caller.
    EXPECT_EQ(EtatVesa, 0x1234);
}

TEST_F(Vesa2, ClearFillsOneBankMoreThanNbBanquesFromTheTop) {
    EnMode("default", "0x150");
    std::fill_n(&Video(0), 4 * 65536, 0x11);
    // A bank other than 0, to show that the clear leaves the variable at the bank it really ends
    // on.
    BanqueEcriture = 3;
    EffaceEcran(0xAB);
    // NbBanques is 1 in this mode, so two banks are cleared, 131072 bytes, and the byte after them
    // keeps its 11h.
    EXPECT_EQ(std::count(&Video(0), &Video(131072), 0xAB), 131072);
    EXPECT_EQ(Video(131072), 0x11);
    EXPECT_EQ(BanqueEcriture, 0);

    EnMode("gran4k", "0x101");
    std::fill_n(&Video(0), 7 * 65536, 0x11);
    const uint64_t avant = AppelsFenetre();
    EffaceEcran(0);
    EXPECT_EQ(std::count(&Video(0), &Video(6 * 65536), 0), 6 * 65536);
    EXPECT_EQ(Video(6 * 65536), 0x11);
    // With NbBanques at 5 the clear runs from bank 5 down to 0, at 16 units of 4 KB each: 80, 64
    // and so on to 0. Ending on bank 0 leaves the window at the top of the screen. Reading the
    // positions ends the machine, so this check comes last.
    EXPECT_EQ(PositionsAppelees(avant), (std::vector<uint16_t>{80, 64, 48, 32, 16, 0}));
}

// The window positions that the BIOS reports count granularity units; the
// bank caches count 64 KB banks.
TEST_F(Vesa2, ReportedPositionsBecomeBanks) {
    EnMode("gran4k", "0x101");
    // 32 units of 4 KB are 128 KB, the start of bank 2.
    M().Etat().vbe.position[0] = 32;
    PrepareMode(0x101);
    EXPECT_EQ(BanqueEcriture, 2);
    EXPECT_EQ(BanqueLecture, 2);

    M().Etat().vbe.position[0] = 16;
    RelitBanques();
    EXPECT_EQ(BanqueEcriture, 1);
    EXPECT_FALSE(BanqueEcritureIncertaine);
    uint64_t avant = AppelsFenetre();
    // The driver already knows that the window shows bank 1, so the pixel is written without a
    // call.
    Pose8A(65536 + 10, 0x5A);
    EXPECT_EQ(AppelsFenetre(), avant);
    EXPECT_EQ(Video(65536 + 10), 0x5A);

    // 72 KB: no bank variable may claim what the window shows.
    M().Etat().vbe.position[0] = 18;
    RelitBanques();
    EXPECT_TRUE(BanqueEcritureIncertaine);
    EXPECT_TRUE(BanqueLectureIncertaine);
    avant = AppelsFenetre();
    Pose8A(65536 + 20, 0x6B);
    // One call puts the window at 16, the true start of bank 1. That settles the reading side too,
    // so the read below needs no call of its own.
    EXPECT_EQ(AppelsFenetre(), avant + 1);
    EXPECT_EQ(Position(0), 16);
    EXPECT_EQ(Video(65536 + 20), 0x6B);
    uint8_t lu[4] = {};
    LitLigne8(65536 + 20, lu, 1);
    EXPECT_EQ(AppelsFenetre(), avant + 1);
    EXPECT_EQ(lu[0], 0x6B);
}

// One window reads and writes: a switch for either role moves both.
TEST_F(Vesa2, OneWindowKeepsBothBankVariablesTrue) {
    EnMode("default", "0x101");
    for (uint8_t i = 0; i < 8; ++i) Video(i) = static_cast<uint8_t>(i + 1);
    // The write moves the shared window to bank 2. If the reading variable still said 0, the read
    // below would skip its switch and fetch bytes of bank 2.
    Pose8A(2 * 65536, 0x22);
    EXPECT_EQ(BanqueLecture, 2);
    uint8_t lu[8] = {};
    LitLigne8(0, lu, 8);
    EXPECT_EQ(lu[7], 8);
    EXPECT_EQ(BanqueEcriture, 0);

    LitLigne8(3 * 65536, lu, 8);
    EXPECT_EQ(BanqueEcriture, 3);
    // The same the other way round: with a stale writing variable this pixel would land at 3 x
    // 65536, the byte that must still be 0.
    Pose8A(0, 0x33);
    EXPECT_EQ(Video(0), 0x33);
    EXPECT_EQ(Video(3 * 65536), 0);

    // The clear switches banks for writing and ends on bank 0; the reading variable has to follow
    // it there.
    EffaceEcran(0);
    EXPECT_EQ(BanqueLecture, 0);
}

TEST_F(Vesa2, TwoWindowsKeepTheirOwnBanks) {
    EnMode("split", "0x101");
    Video(5) = 0x55;
    // Only the writing window moves to bank 2; the reading one stays on bank 0, so the read below
    // costs no call.
    Pose8A(2 * 65536, 0x22);
    EXPECT_EQ(BanqueLecture, 0);
    const uint64_t avant = AppelsFenetre();
    uint8_t lu[1] = {};
    LitLigne8(5, lu, 1);
    EXPECT_EQ(AppelsFenetre(), avant);
    EXPECT_EQ(lu[0], 0x55);
    EXPECT_EQ(Position(0), 2);
    EXPECT_EQ(Position(1), 0);
}

}  // namespace
