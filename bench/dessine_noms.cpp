// A full DessineNoms of 100 entries at the widest column, and one move of
// the highlight, in 640x480x8 (started from text mode) and in 1024x768x32
// (on screen at start), against a memset of the same frame; then a
// directory change at 1024x768x32 (clear, scan, full list) of a directory
// of 100 entries. The system's thread owns the machine, as in a run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Liste.h"
#include "Programme.h"
#include "Vesa2.h"
#include "machine.h"
#include "plateforme.h"

namespace fs = std::filesystem;

namespace {

constexpr int Repetitions = 20;
constexpr int Tours = 5;  // the median of this many rounds of Repetitions runs

// 100 names of 38 characters: the column is 39 wide.
void RemplitCatalogue() {
    for (uint16_t i = 0; i < MaxNoms; ++i) {
        std::string nom = "image-" + std::to_string(i) + "-";
        nom.resize(34, 'x');
        Noms[i] = Chaine((nom + ".bmp").c_str());
    }
    NbNoms = MaxNoms;
    LargeurColonne = 39;
    Choix = 0;
}

// The median over Tours rounds of the mean time of one run of f.
template <typename F>
double Mesure(F&& f) {
    std::vector<double> tours;
    for (int t = 0; t < Tours; ++t) {
        const auto debut = std::chrono::steady_clock::now();
        for (int i = 0; i < Repetitions; ++i) f();
        tours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count() /
                        Repetitions);
    }
    std::sort(tours.begin(), tours.end());
    return tours[tours.size() / 2];
}

// The window-function calls of one run of f.
template <typename F>
uint64_t Appels(pc::Machine& machine, F&& f) {
    const uint64_t avant = machine.Etat().vbe.appelsFenetre;
    f();
    return machine.Etat().vbe.appelsFenetre - avant;
}

// A memset of one frame of the mode, kept from being optimised away.
double MesureMemset(std::size_t octets) {
    static std::vector<uint8_t> trame;
    trame.assign(octets, 0);
    uint8_t valeur = 0;
    return Mesure([&] {
        std::memset(trame.data(), ++valeur, trame.size());
        asm volatile("" : : "r"(trame.data()) : "memory");
    });
}

struct Demarre {
    pc::Machine machine;
    pc::Possession possession;
    Demarre(const pc::Configuration& configuration)
        : machine(configuration), possession((pc::Installe(&machine), machine)) {
        DemarreUnites();
        DemarreGraphique();
    }
    ~Demarre() { pc::Installe(nullptr); }
};

std::string Banc(const char* modeDepart) {
    pc::Configuration configuration;
    configuration.modeDepart = modeDepart;
    Demarre d(configuration);
    RemplitCatalogue();
    const uint64_t appels = Appels(d.machine, DessineNoms);
    const double dessin = Mesure(DessineNoms);
    const double memset = MesureMemset(static_cast<std::size_t>(InfoMode.XResolution) * InfoMode.YResolution *
                                       (InfoMode.BitsPerPixel / 8));
    PlaceCase(Choix, true);
    // Down then Up, so that every move is a real one.
    bool descend = true;
    const double deplacement = Mesure([&] {
        DeplaceChoix(descend ? 1 : -1);
        descend = !descend;
    });
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "%4ux%-4ux%-2u  DessineNoms %8.3f ms (%4llu window calls) | memset of the frame %7.3f ms | "
                  "ratio %6.1fx | DeplaceChoix(1) %6.3f ms\n",
                  InfoMode.XResolution, InfoMode.YResolution, InfoMode.BitsPerPixel, dessin,
                  static_cast<unsigned long long>(appels), memset, dessin / memset, deplacement);
    return ligne;
}

// One far-memory byte written through the window and read back, by the
// machine's owner, against the same bytes stored in a plain array.
std::string Acces() {
    constexpr uint32_t Octets = 1u << 20;
    pc::Configuration configuration;
    configuration.modeDepart = "1024x768x32";
    Demarre d(configuration);
    uint8_t somme = 0;
    const double fenetre = Mesure([&] {
        for (uint32_t i = 0; i < Octets; ++i) {
            const plateforme::Lointain a{0xA000, static_cast<uint16_t>(i)};
            plateforme::EcritOctet(a, static_cast<uint8_t>(i));
            somme = static_cast<uint8_t>(somme + plateforme::LitOctet(a));
        }
    });
    static std::vector<uint8_t> tableau(0x10000);
    volatile uint8_t* octets = tableau.data();
    const double peer = Mesure([&] {
        for (uint32_t i = 0; i < Octets; ++i) {
            octets[i & 0xFFFF] = static_cast<uint8_t>(i);
            somme = static_cast<uint8_t>(somme + octets[i & 0xFFFF]);
        }
    });
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "far byte write + read in the window %6.2f ns | the same in an array %6.2f ns | ratio %5.1fx%s\n",
                  fenetre * 1e6 / Octets, peer * 1e6 / Octets, fenetre / peer, somme == 1 ? " " : "");
    return ligne;
}

// Clear, scan and full list, as Enter on a directory does.
std::string ChangementRepertoire() {
    const fs::path dossier = fs::temp_directory_path() / ("vizlot-bench-" + std::to_string(getpid()));
    fs::create_directories(dossier);
    // ".." and 99 images: 100 entries, no capacity stop.
    for (int i = 0; i < 99; ++i) {
        const fs::path p = dossier / ("image-" + std::to_string(i) + ".bmp");
        close(open(p.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    pc::Configuration configuration;
    configuration.modeDepart = "1024x768x32";
    configuration.repertoire = dossier.string();
    double temps = 0;
    double memset = 0;
    int entrees = 0;
    {
        Demarre d(configuration);
        temps = Mesure([] {
            ChercheNoms();
            EffaceEcran(0);
            DessineNoms();
        });
        entrees = NbNoms;
        memset = MesureMemset(1024u * 768u * 4u);
    }
    fs::remove_all(dossier);
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "1024x768 x32  directory change (clear, scan, list of %d) %8.3f ms | memset of the frame %7.3f ms | "
                  "ratio %6.1fx\n",
                  entrees, temps, memset, temps / memset);
    return ligne;
}

}  // namespace

int main() {
    // The mode line of the start from text mode goes to standard output:
    // keep it out of the figures.
    std::fflush(stdout);
    const int sortie = dup(STDOUT_FILENO);
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, STDOUT_FILENO);
    const std::string huit = Banc("3");
    const std::string trenteDeux = Banc("1024x768x32");
    const std::string repertoire = ChangementRepertoire();
    const std::string acces = Acces();
    dup2(sortie, STDOUT_FILENO);
    std::printf("100 entries, column 39, median of %d rounds of %d runs\n%s%s%s%s", Tours, Repetitions, huit.c_str(),
                trenteDeux.c_str(), repertoire.c_str(), acces.c_str());
    return 0;
}
