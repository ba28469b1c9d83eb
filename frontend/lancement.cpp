#include "lancement.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "execution.h"
#include "fenetre.h"
#include "messages.h"
#include "sans_ecran.h"

namespace frontal {

namespace {

// The folder of the built viewer: Exe_Wku beside the running program.
std::string DossierVisionneuse() {
    std::error_code e;
    const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", e);
    if (e) return VIZLOT_DOSSIER_VISIONNEUSE;
    const std::filesystem::path voisin = programme.parent_path() / "Exe_Wku";
    return std::filesystem::is_directory(voisin, e) ? voisin.string() : VIZLOT_DOSSIER_VISIONNEUSE;
}

}  // namespace

bool Configure(const Options& options, const std::string& repertoire, pc::Configuration& configuration,
               std::string& erreur) {
    if (!pc::CarteIntegree(options.carte, configuration.carte) &&
        !pc::LitFichierCarte(options.carte, configuration.carte, erreur)) {
        return false;
    }
    configuration.modeDepart = options.modeDepart;
    configuration.sansNomsLongs = options.sansNomsLongs;
    configuration.sansXms = options.sansXms;
    configuration.montages.emplace_back("C:\\Util\\Wk\\Exe_Wku", DossierVisionneuse());
    configuration.montages.insert(configuration.montages.end(), options.montages.begin(), options.montages.end());
    configuration.repertoire = repertoire;
    configuration.fichierTrace = options.trace;
    return true;
}

namespace {

// SIGTERM and Ctrl+C stop the run at its next key read, and end a child
// it waits for.
void ArretSurSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { pc::DemandeArret(); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int LanceSansEcran(pc::Machine& machine, const Options& options, Systeme systeme) {
    ArretSurSignal();
    SansEcran frontal;
    if (!SansEcran::Prepare(machine, options.touches, options.instantanes)) {
        Signale("too many keys in --keys, or too long a --snapshots path");
        return 2;
    }
    machine.Etat().frontal.sansEcran = true;
    machine.Relie(&frontal);
    const int code = Execute(systeme);
    pc::Verrou verrou(machine);
    frontal.Termine(machine);
    machine.Relie(nullptr);
    return code;
}

}  // namespace

int Lance(int argc, char** argv, Systeme systeme) {
    NommeProgramme(argc > 0 ? argv[0] : nullptr);
    Options options;
    std::string erreur;
    if (!AnalyseOptions(argc, argv, options, erreur) || options.arguments.size() > 1) {
        std::fprintf(stderr, "vizlot: %s\nusage: vizlot [OPTIONS] [DIRECTORY]\n",
                     erreur.empty() ? "more than one DIRECTORY" : erreur.c_str());
        return 2;
    }
    return Lance(options, Preparation{}, systeme);
}

int Lance(const Options& options, const Preparation& prepare, Systeme systeme) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string erreur;
    pc::Configuration configuration;
    if (!Configure(options, options.arguments.empty() ? "" : options.arguments[0], configuration, erreur)) {
        Signale("%s", erreur.c_str());
        return 2;
    }
    try {
        pc::Machine machine(configuration);
        pc::Installe(&machine);
        if (prepare) prepare(machine);
        return options.sansEcran ? LanceSansEcran(machine, options, systeme)
                                 : LanceFenetre(machine, options, systeme);
    } catch (const std::exception& e) {
        Signale("%s", e.what());
        return 2;
    }
}

}  // namespace frontal
