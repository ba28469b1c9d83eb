/*
 * Parses the command line into Options and prints the help from the same table, so an option that
 * is accepted is also listed. Each row holds the names, the help text and a function that stores
 * the value; the parser finds the row by name, takes the next word if the row wants one, and calls
 * the function. Parsing stops at the first bad word, with the reason in the caller's string and
 * the earlier options already stored. Paths stay as typed until a separate call makes them
 * absolute.
 */
#include "options.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "disques.h"
#include "machine.h"
#include "profil_carte.h"
#include "touches.h"

namespace frontal {

namespace {

// The drives every machine has: C: and the viewer's folder.
constexpr std::size_t MaxMontagesDonnes = pc::MaxMontages - 2;
constexpr std::size_t MaxTouches = pc::EtatFrontalPartage::MaxTouches;
// Help lines: the names and argument, then the text from this column on.
constexpr std::size_t ColonneAide = 23;
// Two more than the longest entry, "arrows, PgUp, PgDn, Home, End", which has 29 characters.
constexpr std::size_t ColonneTouches = 31;

// Appends to the keys already there, so a second --keys continues the first and the limit covers
// both together.
bool AnalyseTouches(const std::string& liste, std::vector<uint16_t>& touches, std::string& erreur) {
    std::size_t debut = 0;
    // With <= an empty name after a trailing comma is looked up too: for "A," the second pass
    // starts at 2, the size, and checks "".
    while (debut <= liste.size()) {
        std::size_t fin = liste.find(',', debut);
        if (fin == std::string::npos) fin = liste.size();
        const std::string nom = liste.substr(debut, fin - debut);
        const auto code = CodeTouche(nom);
        if (!code) {
            erreur = "unknown key '" + nom + "' in --keys";
            return false;
        }
        if (touches.size() == MaxTouches) {
            erreur = "--keys takes at most " + std::to_string(MaxTouches) + " keys";
            return false;
        }
        touches.push_back(*code);
        debut = fin + 1;
    }
    return true;
}

// Splits at the first '=', so the host path may hold others: "C:=/a=b" gives "C:" and "/a=b".
// Neither side may be empty; whether the host directory exists is checked later, by
// VerifieChemins.
bool AnalyseMontage(Options& options, const std::string& texte, std::string& erreur) {
    const std::size_t egal = texte.find('=');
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

bool AnalyseEchelle(Options& options, const std::string& texte, std::string& erreur) {
    char* fin = nullptr;
    const long n = std::strtol(texte.c_str(), &fin, 10);
    // The first test catches text with no number, the second anything left after it, as in "2x". A
    // number too large for long comes back as LONG_MAX or LONG_MIN and fails the range test.
    if (fin == texte.c_str() || *fin != '\0' || n < 1 || n > 16) {
        erreur = "--scale takes a whole number from 1 to 16";
        return false;
    }
    options.echelle = static_cast<int>(n);
    return true;
}

using Effet = std::function<bool(Options&, const std::string& valeur, std::string& erreur)>;

// An option that sets a flag.
Effet Drapeau(bool Options::*drapeau) {
    // The assignment yields true, which is also the success result.
    return [drapeau](Options& options, const std::string&, std::string&) { return options.*drapeau = true; };
}

// An option whose value is kept as it is.
Effet Valeur(std::string Options::*cible) {
    // A repeated option replaces the earlier value.
    return [cible](Options& options, const std::string& valeur, std::string&) {
        options.*cible = valeur;
        return true;
    };
}

// An option: its help line's left column, split in names and argument,
// its text, and what it does to Options with its value.
struct Option {
    std::string noms;      // "--keys", or "-h, --help"
    std::string argument;  // "LIST"; empty for a flag
    std::string aide;
    // Returns false with the reason in erreur, which ends the parse.
    Effet effet;
    // When true, "" is refused before effet runs; otherwise an empty value reaches effet, which
    // must cope with it.
    bool valeurNonVide = false;
};

std::string Liste(const std::vector<std::string>& noms) {
    std::string texte;
    for (const std::string& nom : noms) texte += (texte.empty() ? "" : ", ") + nom;
    return texte;
}

// The length is checked in VerifieChemins once the path is absolute, so a short relative path can
// still be too long.
std::string LimiteChemin() { return " (path up to " + std::to_string(pc::LongueurCheminHote - 1) + " bytes)"; }

// The options in the order of the help.
const std::vector<Option>& Table() {
    // Built once, at the first call, and never changed, so the pointers that Cherche returns stay
    // valid.
    static const std::vector<Option> table = {
        {"-h, --help", "", "print this help and exit", Drapeau(&Options::aide)},
        {"--version", "", "print the version and exit", Drapeau(&Options::version)},
        {"--headless", "", "no window; the screen lives in memory only", Drapeau(&Options::sansEcran)},
        {"--keys", "LIST", "comma-separated keys fed to the keyboard, at most " + std::to_string(MaxTouches),
         [](Options& options, const std::string& valeur, std::string& erreur) {
             return AnalyseTouches(valeur, options.touches, erreur);
         },
         true},
        {"--snapshots", "DIR", "the screen in DIR before each key read and at the end" + LimiteChemin(),
         Valeur(&Options::instantanes), true},
        {"--trace", "FILE", "append one line per interrupt, far call and port access" + LimiteChemin(),
         Valeur(&Options::trace), true},
        {"--card", "NAME|FILE", "the video card: " + Liste(pc::NomsCartesIntegrees()) + ", or a card file",
         Valeur(&Options::carte)},
        {"--start-mode", "MODE", "the starting screen mode: 3, 0x13, a VBE mode number or WIDTHxHEIGHTxBITS",
         Valeur(&Options::modeDepart)},
        {"--no-lfn", "", "DOS without long-file-name functions", Drapeau(&Options::sansNomsLongs)},
        {"--no-xms", "", "no XMS driver", Drapeau(&Options::sansXms)},
        {"--mount", "DOS=HOST",
         "show host directory HOST as DOS drive or directory DOS; repeatable, at most " +
             std::to_string(MaxMontagesDonnes),
         AnalyseMontage},
        {"--scale", "N", "the window at N times the mode's size (1 to 16)", AnalyseEchelle},
        {"--fullscreen", "", "the window covers the screen", Drapeau(&Options::pleinEcran)},
    };
    return table;
}

// For "-h, --help" the first name ends at 2 and the next starts at 4, past the comma and space;
// the last one runs to the end.
std::vector<std::string> Noms(const Option& option) {
    std::vector<std::string> noms;
    for (std::size_t debut = 0; debut < option.noms.size();) {
        std::size_t fin = option.noms.find(", ", debut);
        if (fin == std::string::npos) fin = option.noms.size();
        noms.push_back(option.noms.substr(debut, fin - debut));
        debut = fin + 2;
    }
    return noms;
}

// Only a whole name matches: neither an abbreviation nor "--keys=LIST" is found. Null when no row
// has the name.
const Option* Cherche(const std::string& nom) {
    for (const Option& option : Table()) {
        for (const std::string& n : Noms(option)) {
            if (n == nom) return &option;
        }
    }
    return nullptr;
}

// A line of the help's key lists, as in the README's key tables.
struct Touches {
    const char* touches;
    const char* effet;
};

constexpr Touches TouchesNavigateur[] = {
    {"Up, Down", "the previous or next entry"},
    {"Left, Right", "one column back or on"},
    {"PgUp, PgDn", "three entries back or on"},
    {"Home, End", "the first or the last entry"},
    {"Enter", "enters the highlighted directory, or shows the highlighted image with the viewer"},
    {"Esc", "ends, after a short credits screen"},
};

constexpr Touches TouchesVisionneuse[] = {
    {"Space, N, Right", "the next picture (Right when the picture cannot move right)"},
    {"Backspace, P, Left", "the previous picture (Left when the picture cannot move left)"},
    {"Z", "the picture fitted to the screen, or at 1:1"},
    {"+, -", "zoom in, zoom out"},
    {"=", "the picture at 1:1"},
    {"arrows, PgUp, PgDn, Home, End", "move a picture larger than the screen"},
    {"I", "the information line"},
    {"F1, ?", "help"},
    {"Esc, Enter, Q", "back to the list (any other key too)"},
};

// Pads gauche to the column: "--snapshots DIR" has 15 characters, so 8 spaces follow for column
// 23. A longer one still gets one space.
std::string Ligne(const std::string& gauche, const std::string& texte, std::size_t colonne) {
    return "  " + gauche + std::string(gauche.size() < colonne ? colonne - gauche.size() : 1, ' ') + texte + "\n";
}

template <std::size_t N>
std::string TexteTouches(const char* titre, const Touches (&touches)[N]) {
    std::string texte = std::string("\n") + titre + ":\n";
    for (const Touches& t : touches) texte += Ligne(t.touches, t.effet, ColonneTouches);
    return texte;
}

// The option named mot, with its value from argv[i + 1] when it takes one.
bool Applique(const Option& option, const std::string& mot, int argc, char** argv, int& i, Options& options,
              std::string& erreur) {
    std::string valeur;
    if (!option.argument.empty()) {
        if (i + 1 >= argc) {
            erreur = mot + " needs a value";
            return false;
        }
        // Moves the caller's index, so the parse loop does not read the value as an option. The
        // value is taken whatever it looks like, even with a leading dash.
        valeur = argv[++i];
        if (valeur.empty() && option.valeurNonVide) {
            erreur = mot + " takes a non-empty " + option.argument;
            return false;
        }
    }
    return option.effet(options, valeur, erreur);
}

}  // namespace

// Options and plain arguments may be mixed. The number of arguments is left to the caller, and
// --help does not stop the parse, so a bad option after it is still an error.
bool AnalyseOptions(int argc, char** argv, Options& options, std::string& erreur) {
    bool finDesOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string mot = argv[i];
        // A lone "-" and an empty word count as arguments, as does everything after "--".
        if (finDesOptions || mot.size() < 2 || mot[0] != '-') {
            options.arguments.push_back(mot);
            continue;
        }
        if (mot == "--") {
            finDesOptions = true;
            continue;
        }
        const Option* option = Cherche(mot);
        if (option == nullptr) {
            erreur = "unknown option " + mot;
            return false;
        }
        if (!Applique(*option, mot, argc, argv, i, options, erreur)) return false;
    }
    return true;
}

// The viewer's keys are printed for each program, the browser's only for Navigateur.
std::string TexteAide(const std::string& programme, const std::string& argument, Programme touches) {
    std::string texte = "usage: " + programme + " [OPTIONS] " + argument + "\n";
    for (const Option& option : Table()) {
        const std::string gauche = option.argument.empty() ? option.noms : option.noms + " " + option.argument;
        texte += Ligne(gauche, option.aide, ColonneAide);
    }
    if (touches == Programme::Navigateur) texte += TexteTouches("keys of the browser", TouchesNavigateur);
    return texte + TexteTouches("keys of the viewer, Monstra.exe", TouchesVisionneuse);
}

// VIZLOT_VERSION must be a string literal, as it is joined to its neighbours at compile time.
std::string TexteVersion(const std::string& programme) { return programme + " " VIZLOT_VERSION "\n"; }

// Works from the current directory, so it must run before that changes. erreur must come in empty,
// since the result is read from it; the first failure is kept while the other paths are still
// converted.
bool RendAbsolus(Options& options, std::string& erreur) {
    auto absolu = [&](std::string& chemin) {
        // An empty path means the option was not given and must stay empty.
        if (chemin.empty()) return;
        std::error_code e;
        const std::filesystem::path p = std::filesystem::absolute(chemin, e);
        if (!e) chemin = p.string();
        else if (erreur.empty()) erreur = chemin + ": " + e.message();
    };
    for (std::string& argument : options.arguments) absolu(argument);
    absolu(options.instantanes);
    absolu(options.trace);
    // Only the host side is a path here; the DOS name is left alone.
    for (auto& montage : options.montages) absolu(montage.second);
    return erreur.empty();
}

}  // namespace frontal
