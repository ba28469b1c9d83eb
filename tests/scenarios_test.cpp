// The whole program, headless: start-up failures, the credits, and the
// texts on standard output and on the last text screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "outils_test.h"
#include "processus.h"

namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Lance;
using essai::LitInstantane;

// A folder with a stand-in viewer, mounted where the browser looks for it.
class Scenario : public ::testing::Test {
protected:
    // The script does nothing and succeeds, so a run depends only on the browser's own behaviour.
    // The execute right is set as well, because the browser starts the viewer as a program.
    void SetUp() override {
        visionneuse_.Fichier("Monstra.exe", "#!/bin/sh\nexit 0\n");
        fs::permissions(visionneuse_.Chemin() / "Monstra.exe", fs::perms::owner_all);
    }
    // The test's own options go between the fixed ones and the image folder, which stays the last
    // argument. An option that takes a value must therefore bring it along in `autres`, or it
    // would swallow the folder.
    std::vector<std::string> Arguments(std::vector<std::string> autres) const {
        std::vector<std::string> a = {"--headless", "--snapshots", instantanes_.Chemin().string(), "--mount",
                                      "C:\\Util\\Wk\\Exe_Wku=" + visionneuse_.Chemin().string()};
        a.insert(a.end(), autres.begin(), autres.end());
        a.push_back(images_.Chemin().string());
        return a;
    }
    // Call it after the run has ended: the number of the last snapshot is taken from what the
    // folder holds at that moment.
    essai::Instantane Dernier() const {
        return LitInstantane(instantanes_.Chemin(), essai::DernierInstantane(instantanes_.Chemin()));
    }

    DossierTemporaire visionneuse_, instantanes_, images_;
};

TEST_F(Scenario, WithoutLongFileNamesTheThreeLinesAndCode2EvenWithoutXms) {
    const std::string attendu =
        "Votre système d'exploitation ne gère pas les noms de fichiers longs, or\r\n"
        "ce programme requière cette option. Veuillez aquérir Dos 7 ou supérieur\r\n"
        "(est intégré à Windows 95 et 98).\r\n";
    // The second set of options lacks both features and must still give code 2, not the 8 of a run
    // without XMS alone: the test for long names comes first.
    for (const auto& options :
         {std::vector<std::string>{"--no-lfn"}, std::vector<std::string>{"--no-lfn", "--no-xms"}}) {
        const essai::Resultat r = Lance(Arguments(options));
        EXPECT_EQ(r.statut, 2);
        EXPECT_EQ(r.sortie, attendu);
    }
}

TEST_F(Scenario, WithoutXmsTheHelpTextAndCode8) {
    const essai::Resultat r = Lance(Arguments({"--no-xms"}));
    EXPECT_EQ(r.statut, 8);
    EXPECT_EQ(r.sortie,
              "Le driver XMS n'est pas installé !\r\n"
              "\r\n"
              "Sous DOS :\r\n"
              "-> Vérifiez que vous avez bien la ligne 'DEVICE=C:\\WINDOWS\\HIMEM.SYS'\r\n"
              "dans le fichier Config.sys\r\n"
              "\r\n"
              "Sous Windows 95/98 :\r\n"
              "-> Cliquez avec le bouton droit sur 'Rangor.exe', choisissez 'Propriétés'.\r\n"
              "Dans l'onglet 'Mémoire', sous 'Mémoire XMS', choisissez 'Auto'.\r\n");
}

TEST_F(Scenario, MissingViewerGivesTheFatalScreenAndCode1) {
    // SetUp has already written the viewer, so it is taken away here; the mount stays and leads to
    // an empty folder.
    fs::remove(visionneuse_.Chemin() / "Monstra.exe");
    const essai::Resultat r = Lance(Arguments({}));
    EXPECT_EQ(r.statut, 1);
    const essai::Instantane e = Dernier();
    ASSERT_TRUE(e.texte);
    // The message is 56 characters long and 16 blanks follow, which makes the 72 compared. It is
    // plain ASCII, so bytes and columns agree; the next line begins with a multibyte character and
    // is compared by its start only.
    EXPECT_EQ(e.lignes[0].substr(0, 72),
              "Erreur lors de recherche du programme de visualisation :" + std::string(16, ' '));
    EXPECT_EQ(e.lignes[1].rfind("└> Programme 'C:\\Util\\Wk\\Exe_Wku\\Monstra.exe' introuvable.", 0), 0u);
    // Attributes are two hex digits per cell. Here the first two cells are 0Ch; on the next line
    // three cells are 0Fh, those of the arrow and its blank, and the text after them begins in
    // 07h.
    EXPECT_EQ(e.attributs[0].substr(0, 4), "0c0c");
    EXPECT_EQ(e.attributs[1].substr(0, 8), "0f0f0f07");
    EXPECT_EQ(e.ligne, 2);
    EXPECT_EQ(e.colonne, 0);
}

TEST_F(Scenario, EscapeShowsTheCreditsAndEndsWithCode0) {
    const essai::Resultat r = Lance(Arguments({"--keys", "Esc"}));
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "640x480x8\r\n");
    const essai::Instantane e = Dernier();
    ASSERT_TRUE(e.texte);
    EXPECT_EQ(e.lignes[0].rfind("Vizlot v" VIZLOT_VERSION " ", 0), 0u);
    // Thirteen cells: the six of the name in 1Fh, the blank and the `v` in 17h, then five from the
    // version number on in 1Eh.
    EXPECT_EQ(e.attributs[0].substr(0, 26), "1f1f1f1f1f1f17171e1e1e1e1e");
    EXPECT_EQ(e.lignes[1].rfind("Créateur: L'équipe Vizlot", 0), 0u);
    EXPECT_EQ(e.lignes[2].rfind("Email   : ", 0), 0u);
    EXPECT_EQ(e.lignes[3].rfind("Sources : ", 0), 0u);
    // Ten cells of label in 07h, then the first cell of the value in 0Ah.
    EXPECT_EQ(e.attributs[1].substr(0, 22), "070707070707070707070a");
    EXPECT_EQ(e.ligne, 4);
}

// The exit status of a run whose standard output is closed, or a file.
int StatutAvecSortie(const std::vector<std::string>& arguments, const char* sortie) {
    processus::Lancement lancement;
    lancement.commande = {VIZLOT_BINAIRE};
    lancement.commande.insert(lancement.commande.end(), arguments.begin(), arguments.end());
    // A null name closes the descriptor altogether, which is a different failure from a file that
    // refuses the bytes.
    lancement.sortie = sortie == nullptr ? processus::Flux::Ferme() : processus::Flux::Fichier(sortie);
    lancement.erreurs = processus::Flux::Herite();
    lancement.seulesVariables = true;
    return processus::Lance(lancement);
}

TEST_F(Scenario, AFailedWriteOnStandardOutputGivesItsErrorCodeAsExitCode) {
    // Without XMS the program has a text to write and would end with 8; the code of the failed
    // write takes the place of that 8.
    EXPECT_EQ(StatutAvecSortie(Arguments({"--no-xms"}), nullptr), 0x06);      // invalid handle
    EXPECT_EQ(StatutAvecSortie(Arguments({"--no-xms"}), "/dev/full"), 0x1D);  // write fault
}

// A run whose standard input is a terminal that nobody types on: the browser
// and the viewer read their keys from the machine alone, so it ends as with
// /dev/null (a read of the terminal would stall it until it is killed).
TEST(ScenarioTerminal, APseudoTerminalOnStandardInputIsNeverRead) {
    DossierTemporaire images, avecNul, avecTerminal;
    // 64000 bytes are 320 x 200 pixels of one value, which makes the picture easy to count in the
    // frame.
    images.Fichier("gris.raw", std::string(64000, '\x77'));
    auto arguments = [&](const DossierTemporaire& instantanes) {
        return std::vector<std::string>{"--headless",
                                        "--keys",
                                        "End,Enter,Esc,Esc",
                                        "--snapshots",
                                        instantanes.Chemin().string(),
                                        images.Chemin().string()};
    };
    // The reference run comes first and must succeed, as its snapshots are what the terminal run
    // is compared with.
    const essai::Resultat attendu = Lance(arguments(avecNul));
    ASSERT_EQ(attendu.statut, 0) << attendu.erreurs;

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // itself. The other end can be opened only once grantpt and unlockpt have succeeded.
    const int maitre = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_TRUE(maitre >= 0 && grantpt(maitre) == 0 && unlockpt(maitre) == 0);
    const int esclave = open(ptsname(maitre), O_RDWR | O_NOCTTY);
    ASSERT_GE(esclave, 0);
    processus::Lancement lancement;
    lancement.commande = arguments(avecTerminal);
    lancement.commande.insert(lancement.commande.begin(), VIZLOT_BINAIRE);
    lancement.entree = processus::Flux::Descripteur(esclave);
    lancement.erreurs = processus::Flux::Herite();
    const pid_t pid = processus::Demarre(lancement);
    // The child has its own copy of this end, so the parent's is no longer needed.
    close(esclave);
    ASSERT_GT(pid, 0);
    const int statut = processus::AttendFin(pid, std::chrono::seconds(60));
    // A negative status means that the run did not end within the 60 seconds. It is killed and
    // then reaped, so that the test fails without hanging or leaving a process behind.
    if (statut < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "the run stalled on its terminal";
    }
    // The master end stays open until the run is over: closed earlier, it would hang up the
    // terminal, and a read there would return at once instead of stalling.
    close(maitre);
    EXPECT_EQ(statut, 0);
    const std::string trame = LitInstantane(avecNul.Chemin(), 3).trame;  // the viewer's picture
    // The value must fill 4 x 64000 = 256000 pixels of the frame, four for each byte of the file.
    EXPECT_EQ(std::count(trame.begin(), trame.end(), '\x77'), 4 * 64000);
    EXPECT_EQ(LitInstantane(avecTerminal.Chemin(), 3).trame, trame);
}

TEST_F(Scenario, NoKeyLeftEndsWithStatus124) {
    // The one key moves in the list; the browser then asks for another, finds none, and ends
    // instead of waiting.
    const essai::Resultat r = Lance(Arguments({"--keys", "Down"}));
    EXPECT_EQ(r.statut, 124);
    EXPECT_EQ(r.erreurs, "vizlot: no more keys\n");
}

}  // namespace
