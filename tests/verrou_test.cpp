// The machine's lock as the window uses it: the system's thread owns the
// machine while it draws, and a second thread that reads the screen, as
// the window's does, still gets it while the drawing goes on, from the
// browser and from the viewer, a child program. Built with VIZLOT_TSAN,
// the same runs show that no access races.
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Catalogue.h"
#include "Liste.h"
#include "Programme.h"
#include "Vesa2.h"
#include "lancement.h"
#include "outils_test.h"
#include "processus.h"
#include "rendu.h"
#include "sans_ecran.h"

namespace {

// Between two reads: a tenth of the window's 10 ms, as a child viewer
// runs for a few milliseconds only.
constexpr std::chrono::milliseconds IntervalleRendu{1};

// Reads the screen under the lock, as the window's thread does, until
// told to stop; counts the reads made while `pendant` held.
class Lecteur {
public:
    template <typename Condition>
    Lecteur(pc::Machine& machine, Condition pendant)
        : fil_([this, &machine, pendant] {
              while (!arret_) {
                  {
                      pc::Verrou verrou(machine);
                      const frontal::Image image = frontal::RenduEcran(machine, true);
                      if (image.pixels.size() != static_cast<std::size_t>(image.largeur) * image.hauteur) ++fausses_;
                      if (pendant(machine)) ++lectures_;
                  }
                  std::this_thread::sleep_for(IntervalleRendu);
              }
          }) {}
    ~Lecteur() { Arrete(); }
    Lecteur(const Lecteur&) = delete;
    Lecteur& operator=(const Lecteur&) = delete;

    void Arrete() {
        arret_ = true;
        if (fil_.joinable()) fil_.join();
    }
    int Lectures() const { return lectures_; }
    int Fausses() const { return fausses_; }

private:
    std::atomic<bool> arret_{false};
    std::atomic<int> lectures_{0}, fausses_{0};
    std::thread fil_;
};

void RemplitCatalogue() {
    for (uint16_t i = 0; i < MaxNoms; ++i) Noms[i] = Chaine(("image-" + std::to_string(i) + ".bmp").c_str());
    NbNoms = MaxNoms;
    LargeurColonne = 0;
    Choix = 0;
}

class Verrou : public essai::AvecMachine {};

// The list drawn again and again by the owner: the reader gets the
// machine between two accesses, not only once the drawing is over.
TEST_F(Verrou, AReaderGetsTheMachineWhileItsOwnerDraws) {
    pc::Configuration configuration;
    configuration.modeDepart = "1024x768x32";
    Demarre(configuration);
    std::atomic<bool> dessine{true};
    Lecteur lecteur(M(), [&](pc::Machine&) { return dessine.load(); });
    {
        pc::Possession possession(M());
        DemarreUnites();
        DemarreGraphique();
        RemplitCatalogue();
        for (int i = 0; i < 3; ++i) DessineNoms();
        dessine = false;
    }
    lecteur.Arrete();
    EXPECT_GT(lecteur.Lectures(), 0);
    EXPECT_EQ(lecteur.Fausses(), 0);
}

// A child process that joins the machine and dies owning it, with the
// parent's request pending: the parent gets the machine all the same.
TEST_F(Verrou, AChildThatDiesOwningTheMachineLeavesItFree) {
    const pid_t pid = fork();
    if (pid == 0) {
        pc::Machine enfant(M().DescripteurEtat());
        pc::Possession possession(enfant);
        enfant.Etat().demande.store(1);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int statut = -1;
    waitpid(pid, &statut, 0);
    ASSERT_TRUE(WIFEXITED(statut));
    pc::Possession possession(M());
    plateforme::EcritOctet({0x2000, 0}, 0x5A);
    EXPECT_EQ(plateforme::LitOctet({0x2000, 0}), 0x5A);
}

// A thread that had to wait for the machine withdraws its request once it
// holds it: left standing, the request would make it hand the machine to
// no one at its first access, and wait for them.
TEST_F(Verrou, AThreadThatWaitedHoldsTheMachineWithoutARequest) {
    std::atomic<uint32_t> demandeUneFoisTenue{1};
    std::thread autre;
    {
        pc::Verrou verrou(M());
        autre = std::thread([&] {
            pc::Verrou sien(M());
            demandeUneFoisTenue = M().Etat().demande.load();
        });
        while (M().Etat().demande.load() == 0) std::this_thread::yield();
    }
    autre.join();
    EXPECT_EQ(demandeUneFoisTenue.load(), 0u);
}

// A side x side 24-bit BMP of red and blue stripes.
std::string Bmp(uint32_t cote = 2) {
    const uint32_t ligne = (3 * cote + 3) / 4 * 4;
    std::string b = "BM";
    auto mot = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
    };
    mot(54 + ligne * cote, 4), mot(0, 4), mot(54, 4);
    mot(40, 4), mot(cote, 4), mot(cote, 4), mot(1, 2), mot(24, 2), mot(0, 4), mot(ligne * cote, 4), mot(2835, 4),
        mot(2835, 4), mot(0, 4), mot(0, 4);
    std::string rangee(ligne, '\0');
    for (uint32_t x = 0; x < cote; ++x) rangee[3 * x + (x % 2 == 0 ? 2 : 0)] = '\xFF';
    for (uint32_t y = 0; y < cote; ++y) b += rangee;
    return b;
}

// The browser runs the viewer, which joins the machine and owns it for
// its run: the reader still gets it while the viewer runs.
TEST_F(Verrou, AReaderGetsTheMachineWhileAChildProgramOwnsIt) {
    dossier_.Fichier("images/a.bmp", Bmp(1024));  // a picture that keeps the viewer busy for some milliseconds
    const std::string repertoire = (dossier_.Chemin() / "images").string();
    std::vector<std::string> arguments{"vizlot", "--headless", "--keys", "Down,Enter,Esc,Esc", repertoire};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    frontal::Options options;
    std::string erreur;
    ASSERT_TRUE(frontal::AnalyseOptions(static_cast<int>(argv.size()), argv.data(), options, erreur)) << erreur;
    pc::Configuration configuration;
    ASSERT_TRUE(frontal::Configure(options, repertoire, configuration, erreur)) << erreur;
    Demarre(configuration);
    frontal::SansEcran sansEcran;
    ASSERT_TRUE(frontal::SansEcran::Prepare(M(), options.touches, ""));
    M().Etat().frontal.sansEcran = true;
    M().Relie(&sansEcran);
    int code = -1;
    {
        Lecteur lecteur(M(), [](pc::Machine& m) { return m.Etat().dos.psp == pc::SegmentPspEnfant; });
        essai::CaptureSortie capture;
        code = frontal::Execute(Programme);
        lecteur.Arrete();
        EXPECT_GT(lecteur.Lectures(), 0);
        EXPECT_EQ(lecteur.Fausses(), 0);
    }
    M().Relie(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(M().Etat().frontal.toucheSuivante, 4u);
}

// The same run in the window (SDL's dummy driver), where the window's
// threads read the screen and watch the child: a race that the sanitizer
// finds ends the run with another status.
TEST_F(Verrou, AWindowRunThroughTheViewerEndsWithStatus0) {
    dossier_.Fichier("images/a.bmp", Bmp());
    processus::Lancement lancement;
    lancement.commande = {VIZLOT_BINAIRE, "--keys", "Down,Enter,Esc,Esc", (dossier_.Chemin() / "images").string()};
    lancement.erreurs = processus::Flux::Herite();
    lancement.variables = {"SDL_VIDEODRIVER=dummy"};
    EXPECT_EQ(processus::Lance(lancement), 0);
}

}  // namespace
