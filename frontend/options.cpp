/*
 * Turns the command line into an Options value and words the help and version texts.
 * AnalyseOptions walks the arguments once, setting flags directly and handing key lists and mounts
 * to their own parsers, which append to the same Options. It doesn't look at the host's files;
 * paths stay as typed until RendAbsolus rewrites them in a separate step. Failures are reported as
 * false with a message in the caller's string, and nothing is printed here.
 */
#include "options.h"

#include <cstdlib>
#include <filesystem>

#include "disques.h"
#include "machine.h"
#include "touches.h"

namespace frontal {

namespace {

// The drives every machine has: C: and the viewer's folder.
constexpr std::size_t MaxMontagesDonnes = pc::MaxMontages - 2;
constexpr std::size_t MaxTouches = pc::EtatFrontalPartage::MaxTouches;

bool AnalyseTouches(const std::string& liste, std::vector<uint16_t>& touches, std::string& erreur) {
    std::size_t debut = 0;
    // With <=, the empty name after a final comma is looked up too: in "a," the second pass starts
    // at 2, the list's size. Plain "a" moves the start to 2, past its size of 1, and ends.
    while (debut <= liste.size()) {
        std::size_t fin = liste.find(',', debut);
        if (fin == std::string::npos) fin = liste.size();
        const std::string nom = liste.substr(debut, fin - debut);
        const auto code = CodeTouche(nom);
        if (!code) {
            erreur = "unknown key '" + nom + "' in --keys";
            return false;
        }
        // The count covers the whole vector, so the keys of several --keys options add up towards
        // one limit.
        if (touches.size() == MaxTouches) {
            erreur = "--keys takes at most " + std::to_string(MaxTouches) + " keys";
            return false;
        }
        touches.push_back(*code);
        debut = fin + 1;
    }
    return true;
}

bool AnalyseMontage(const std::string& texte, Options& options, std::string& erreur) {
    const std::size_t egal = texte.find('=');
    // The first equals sign splits the text and both sides must be non-empty: "=x" and "C:=" are
    // refused, while "D:=/a=b" mounts /a=b on D:.
    if (egal == std::string::npos || egal == 0 || egal + 1 == texte.size()) {
        erreur = "--mount takes DOS=HOST, for example C:=/some/dir";
        return false;
    }
    if (options.montages.size() == MaxMontagesDonnes) {
        erreur = "too many --mount options (at most " + std::to_string(MaxMontagesDonnes) + ")";
        return false;
    }
    options.montages.emplace_back(texte.substr(0, egal), texte.substr(egal + 1));
    return true;
}

}  // namespace

// Parsing stops at the first error, and by then options may hold the settings read before it, so a
// caller must not use them after false. When a single-valued option is repeated, the last one
// wins; keys, mounts and plain arguments accumulate.
bool AnalyseOptions(int argc, char** argv, Options& options, std::string& erreur) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument as the value and advances the loop's own index, so it isn't
        // parsed again as an option. The value's form isn't checked: "--trace --headless" names a
        // trace file "--headless".
        auto valeur = [&](std::string& cible) {
            if (i + 1 >= argc) {
                erreur = option + " needs a value";
                return false;
            }
            cible = argv[++i];
            return true;
        };
        std::string v;
        if (option == "--help" || option == "-h") {
            options.aide = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--headless") {
            options.sansEcran = true;
        } else if (option == "--keys") {
            if (!valeur(v)) return false;
            // Set even for an empty list, so that --keys "" can be told from no --keys at all. The
            // empty list must skip AnalyseTouches, which would look up one empty name.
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
            // An end pointer still at the start means no digits were read, and one short of the
            // terminator means trailing text, as in "2x". Numbers too large for a long are clamped
            // by strtol and fail the range test.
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
            // A lone "-" and an empty argument land here as well. The number of arguments isn't
            // limited here; the caller checks it.
            options.arguments.push_back(option);
        }
    }
    return true;
}

std::string TexteAide(const std::string& programme, const std::string& argument) {
    // The limits printed come from the constants that the checks use, so the help follows when one
    // changes.
    const std::string touches = std::to_string(MaxTouches), montages = std::to_string(MaxMontagesDonnes),
                      chemin = std::to_string(pc::LongueurCheminHote - 1);
    return "usage: " + programme + " [OPTIONS] " + argument +
           "\n"
           "  -h, --help             print this help and exit\n"
           "  --version              print the version and exit\n"
           "  --headless             no window; the screen lives in memory only\n"
           "  --keys LIST            comma-separated keys fed to the keyboard, at most " +
           touches +
           "\n"
           "  --snapshots DIR        the screen in DIR before each key read and at the end (path up to " +
           chemin +
           " bytes)\n"
           "  --trace FILE           append one line per interrupt, far call and port access (path up to " +
           chemin +
           " bytes)\n"
           "  --card NAME|FILE       the video card: default, gran4k, split, vbe12, no320, badlist, nogran, or a card "
           "file\n"
           "  --start-mode MODE      the starting screen mode: 3, 0x13, a VBE mode number or WIDTHxHEIGHTxBITS\n"
           "  --no-lfn               DOS without long-file-name functions\n"
           "  --no-xms               no XMS driver\n"
           "  --mount DOS=HOST       show host directory HOST as DOS drive or directory DOS; repeatable, at most " +
           montages +
           "\n"
           "  --scale N              the window at N times the mode's size (1 to 16)\n"
           "  --fullscreen           the window covers the screen\n";
}

std::string TexteVersion(const std::string& programme) { return programme + " " VIZLOT_VERSION "\n"; }

// Makes the paths independent of later changes of the current directory: with /tmp current, "out"
// becomes /tmp/out. The files need not exist. erreur must be empty on entry, since the result is
// read from it. The card's name or file is left as given.
bool RendAbsolus(Options& options, std::string& erreur) {
    auto absolu = [&](std::string& chemin) {
        // An empty path means the option wasn't given, and must stay empty to keep that meaning.
        if (chemin.empty()) return;
        std::error_code e;
        const std::filesystem::path p = std::filesystem::absolute(chemin, e);
        if (!e) chemin = p.string();
        else if (erreur.empty()) erreur = chemin + ": " + e.message();
    };
    for (std::string& argument : options.arguments) absolu(argument);
    absolu(options.instantanes);
    absolu(options.trace);
    // Only the host side is converted; the DOS side isn't a host path.
    for (auto& montage : options.montages) absolu(montage.second);
    return erreur.empty();
}

}  // namespace frontal
