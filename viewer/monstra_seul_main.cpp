// The viewer on its own, which Monstra.exe hands over to when it is run
// from the host shell with a file name: it boots a virtual PC of its own
// (a window, or --headless with snapshots).
#include <cstdio>
#include <filesystem>
#include <string>

#include "MonstraProgramme.h"
#include "fenetre.h"
#include "lancement.h"
#include "machine.h"
#include "options.h"

namespace {

int Seul(int argc, char** argv) {
    frontal::Options options;
    std::string erreur;
    const bool analysees = frontal::AnalyseOptions(argc, argv, options, erreur);
    if (analysees && (options.aide || options.version)) {
        std::fputs((options.aide ? frontal::TexteAide("Monstra.exe", "FILE", frontal::Programme::Visionneuse)
                                 : frontal::TexteVersion("Monstra.exe"))
                       .c_str(),
                   stdout);
        return 0;
    }
    if (!analysees || options.arguments.size() != 1) {
        std::fprintf(stderr, "Monstra.exe: %s\nTry 'Monstra.exe --help' for the options.\n",
                     erreur.empty() ? "one FILE is needed" : erreur.c_str());
        return 2;
    }
    const std::filesystem::path fichier = std::filesystem::absolute(options.arguments[0]);
    options.arguments = {fichier.parent_path().string()};
    return frontal::Lance(
        options,
        [&](pc::Machine& machine) {
            std::string nom = machine.LesDisques().NomDosCourant(fichier.filename().string());
            // A file that is not there keeps its host name, so that DOS says so.
            if (nom.empty()) nom = fichier.filename().string();
            std::string queue = (nom.find(' ') != std::string::npos ? "\"" + nom + "\"" : nom) + " /p";
            machine.LeDos().EcritQueue(queue);
        },
        visionneuse::ProgrammeMonstra);
}

}  // namespace

int main(int argc, char** argv) {
    frontal::InstalleFenetre(frontal::LanceFenetre);
    return Seul(argc, argv);
}
