// libFuzzer target: the DOS names of a directory. The input, cut at NUL and
// '/', is a directory's host names; its listing must give each entry one
// DOS name (1 to 255 CP437 characters, none DOS forbids, no space or dot at
// the end) and one 8.3 alias, both unique as DOS compares names, in natural
// order, each leading back to its entry (in any letter case), and the same
// names whatever the order the host lists them in.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listes.h"
#include "noms_dos.h"

namespace {

constexpr std::size_t MaxNoms = 512;
constexpr std::size_t LongueurNomHote = 255;

// Distinct host names, in the order given: what a directory can hold.
std::vector<std::string> NomsHote(std::string_view donnees) {
    std::vector<std::string> noms;
    std::set<std::string> vus;
    std::string nom;
    for (std::size_t i = 0; i <= donnees.size(); ++i) {
        if (i < donnees.size() && donnees[i] != '\0' && donnees[i] != '/') {
            if (nom.size() < LongueurNomHote) nom += donnees[i];
            continue;
        }
        if (!nom.empty() && nom != "." && nom != ".." && noms.size() < MaxNoms && vus.insert(nom).second) {
            noms.push_back(nom);
        }
        nom.clear();
    }
    return noms;
}

pc::Liste Liste(const std::vector<std::string>& noms) {
    std::string bloc;
    for (const std::string& n : noms) bloc += n + '\0';
    return pc::Liste("/", open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), bloc,
                     std::vector<unsigned char>(noms.size(), DT_REG), false);
}

bool NomDosValide(std::string_view nom) {
    if (nom.empty() || nom.size() > pc::LongueurNomDos || nom.back() == ' ' || nom.back() == '.') return false;
    return std::none_of(nom.begin(), nom.end(), [](char c) {
        const auto o = static_cast<uint8_t>(c);
        return o < 0x20 || o == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr;
    });
}

std::string Plie(std::string_view nom) {
    std::string plie(nom);
    for (char& c : plie) c = static_cast<char>(pc::Plie(static_cast<uint8_t>(c)));
    return plie;
}

// Host name to DOS name and alias.
std::map<std::string, std::pair<std::string, std::string>> Correspondance(const pc::Liste& liste) {
    std::map<std::string, std::pair<std::string, std::string>> c;
    for (std::size_t k = 0; k < liste.Taille(); ++k)
        c[std::string(liste.Hote(k))] = {std::string(liste.Dos(k)), std::string(liste.Alias(k))};
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    std::vector<std::string> noms = NomsHote({reinterpret_cast<const char*>(donnees), taille});
    const pc::Liste liste = Liste(noms);
    if (liste.Taille() != noms.size()) std::abort();
    std::set<std::string> dos, alias;
    for (std::size_t k = 0; k < liste.Taille(); ++k) {
        if (!NomDosValide(liste.Dos(k)) || liste.Alias(k).empty() || liste.Alias(k).size() > 12) std::abort();
        if (!dos.insert(Plie(liste.Dos(k))).second || !alias.insert(Plie(liste.Alias(k))).second) std::abort();
        if (k > 0 && pc::CompareNaturel(liste.Dos(k - 1), liste.Dos(k)) > 0) std::abort();
        if (liste.ParNomHote(liste.Hote(k)) != k || liste.ParNomDos(liste.Dos(k)) != k) std::abort();
        if (liste.ParNomDos(Plie(liste.Dos(k))) != k || liste.ParAlias(liste.Alias(k)) != k) std::abort();
    }
    std::reverse(noms.begin(), noms.end());
    if (Correspondance(Liste(noms)) != Correspondance(liste)) std::abort();
    return 0;
}
