#include "options.h"

#include <cstdlib>

#include "touches.h"

namespace frontal {

namespace {

bool AnalyseTouches(const std::string& liste, std::vector<uint16_t>& touches, std::string& erreur) {
    std::size_t debut = 0;
    while (debut <= liste.size()) {
        std::size_t fin = liste.find(',', debut);
        if (fin == std::string::npos) fin = liste.size();
        const std::string nom = liste.substr(debut, fin - debut);
        const auto code = CodeTouche(nom);
        if (!code) {
            erreur = "unknown key '" + nom + "' in --keys";
            return false;
        }
        touches.push_back(*code);
        debut = fin + 1;
    }
    return true;
}

bool AnalyseMontage(const std::string& texte, Options& options, std::string& erreur) {
    const std::size_t egal = texte.find('=');
    if (egal == std::string::npos || egal == 0 || egal + 1 == texte.size()) {
        erreur = "--mount takes DOS=HOST, for example C:=/some/dir";
        return false;
    }
    options.montages.emplace_back(texte.substr(0, egal), texte.substr(egal + 1));
    return true;
}

}  // namespace

bool AnalyseOptions(int argc, char** argv, Options& options, std::string& erreur) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto valeur = [&](std::string& cible) {
            if (i + 1 >= argc) {
                erreur = option + " needs a value";
                return false;
            }
            cible = argv[++i];
            return true;
        };
        std::string v;
        if (option == "--headless") {
            options.sansEcran = true;
        } else if (option == "--keys") {
            if (!valeur(v)) return false;
            options.touchesDonnees = true;
            if (!v.empty() && !AnalyseTouches(v, options.touches, erreur)) return false;
        } else if (option == "--snapshots") {
            if (!valeur(options.instantanes)) return false;
        } else if (option == "--trace") {
            if (!valeur(options.trace)) return false;
        } else if (option == "--card") {
            if (!valeur(options.carte)) return false;
        } else if (option == "--start-mode") {
            if (!valeur(options.modeDepart)) return false;
        } else if (option == "--no-lfn") {
            options.sansNomsLongs = true;
        } else if (option == "--no-xms") {
            options.sansXms = true;
        } else if (option == "--mount") {
            if (!valeur(v) || !AnalyseMontage(v, options, erreur)) return false;
        } else if (option == "--scale") {
            if (!valeur(v)) return false;
            char* fin = nullptr;
            const long n = std::strtol(v.c_str(), &fin, 10);
            if (fin == v.c_str() || *fin != '\0' || n < 1 || n > 16) {
                erreur = "--scale takes a whole number from 1 to 16";
                return false;
            }
            options.echelle = static_cast<int>(n);
        } else if (option == "--fullscreen") {
            options.pleinEcran = true;
        } else if (option.size() > 1 && option[0] == '-') {
            erreur = "unknown option " + option;
            return false;
        } else {
            options.arguments.push_back(option);
        }
    }
    return true;
}

}  // namespace frontal
