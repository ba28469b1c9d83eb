// A full DessineNoms of 100 entries at the widest column, and one move of
// the highlight, in 640x480x8 (started from text mode) and in 1024x768x32
// (on screen at start): time and window-function calls of each.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Catalogue.h"
#include "Liste.h"
#include "Programme.h"
#include "Vesa2.h"
#include "machine.h"

namespace {

constexpr int Repetitions = 20;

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

struct Mesure {
    double ms;
    uint64_t appels;
};

// The mean time of one run of f, and the window-function calls of the first.
template <typename F>
Mesure Mesure1(pc::Machine& machine, F&& f) {
    const uint64_t avant = machine.Etat().vbe.appelsFenetre;
    f();
    const uint64_t appels = machine.Etat().vbe.appelsFenetre - avant;
    const auto debut = std::chrono::steady_clock::now();
    for (int i = 0; i < Repetitions; ++i) f();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
    return {ms / Repetitions, appels};
}

std::string Banc(const char* modeDepart) {
    pc::Configuration configuration;
    configuration.modeDepart = modeDepart;
    pc::Machine machine(configuration);
    pc::Installe(&machine);
    DemarreUnites();
    DemarreGraphique();
    RemplitCatalogue();
    const Mesure dessin = Mesure1(machine, DessineNoms);
    PlaceCase(Choix, true);
    // Down then Up, so that every move is a real one; the calls are those
    // of the first Down.
    bool descend = true;
    const Mesure deplacement = Mesure1(machine, [&] {
        DeplaceChoix(descend ? 1 : -1);
        descend = !descend;
    });
    char ligne[256];
    std::snprintf(ligne, sizeof ligne,
                  "%4ux%-4ux%-2u  DessineNoms %8.3f ms, %5llu window calls | DeplaceChoix(1) %7.3f ms, %4llu window calls\n",
                  InfoMode.XResolution, InfoMode.YResolution, InfoMode.BitsPerPixel, dessin.ms,
                  static_cast<unsigned long long>(dessin.appels), deplacement.ms,
                  static_cast<unsigned long long>(deplacement.appels));
    pc::Installe(nullptr);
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
    dup2(sortie, STDOUT_FILENO);
    std::printf("100 entries, column 39, %d runs each\n%s%s", Repetitions, huit.c_str(), trenteDeux.c_str());
    return 0;
}
