#include "noms_dos.h"

#include <algorithm>
#include <charconv>
#include <memory_resource>
#include <numeric>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "cp437.h"

namespace pc {

std::string Plie(std::string_view nom) {
    std::string plie(nom);
    for (char& c : plie) c = static_cast<char>(Plie(static_cast<uint8_t>(c)));
    return plie;
}

namespace {

// Hash and equality of names as DOS compares them.
struct HachePlie {
    std::size_t operator()(std::string_view nom) const {
        uint64_t h = 14695981039346656037u;  // FNV-1a
        for (char c : nom) h = (h ^ Plie(static_cast<uint8_t>(c))) * 1099511628211u;
        return static_cast<std::size_t>(h);
    }
};

struct EgalPlie {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return Plie(static_cast<uint8_t>(x)) == Plie(static_cast<uint8_t>(y));
               });
    }
};

bool Chiffre(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Octet(std::string_view s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

void AjouteCompte(std::string& cle, std::size_t compte) {
    cle += static_cast<char>(compte >> 8);
    cle += static_cast<char>(compte);
}

// Letters folded; a run of digits becomes '0', the count of its digits
// after the leading zeros, those digits and the run's length (counts in
// two bytes), so that runs order as numbers, the shorter run first on a
// tie, and as a digit against any other character.
void AjouteCle(std::string& cle, std::string_view nom) {
    for (std::size_t i = 0; i < nom.size();) {
        if (!Chiffre(Octet(nom, i))) {
            cle += static_cast<char>(Plie(Octet(nom, i++)));
            continue;
        }
        const std::size_t debut = i;
        while (i < nom.size() && nom[i] == '0') ++i;
        const std::size_t significatif = i;
        while (i < nom.size() && Chiffre(Octet(nom, i))) ++i;
        cle += '0';
        AjouteCompte(cle, i - significatif);
        cle.append(nom.substr(significatif, i - significatif));
        AjouteCompte(cle, i - debut);
    }
}

}  // namespace

std::string CleNaturelle(std::string_view nom) {
    std::string cle;
    AjouteCle(cle, nom);
    return cle;
}

int CompareNaturel(std::string_view a, std::string_view b) {
    const int n = CleNaturelle(a).compare(CleNaturelle(b));
    return n != 0 ? n : a.compare(b);
}

std::vector<std::size_t> OrdreNaturel(const std::vector<std::string>& noms) {
    std::string cles;  // every key, one after the other
    std::vector<std::size_t> bornes = {0};
    bornes.reserve(noms.size() + 1);
    for (const std::string& nom : noms) {
        AjouteCle(cles, nom);
        bornes.push_back(cles.size());
    }
    const auto cle = [&](std::size_t i) { return std::string_view(cles).substr(bornes[i], bornes[i + 1] - bornes[i]); };
    std::vector<std::size_t> ordre(noms.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {  // as CompareNaturel
        const int n = cle(a).compare(cle(b));
        return n != 0 ? n < 0 : noms[a] < noms[b];
    });
    return ordre;
}

namespace {

bool Suite(std::string_view s, std::size_t i, uint8_t min = 0x80, uint8_t max = 0xBF) {
    return i < s.size() && Octet(s, i) >= min && Octet(s, i) <= max;
}

// The length of the well-formed UTF-8 character at i (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 if there is none.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
    const uint8_t b = Octet(s, i);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF && Suite(s, i + 1)) {
        c = static_cast<char32_t>(((b & 0x1F) << 6) | (Octet(s, i + 1) & 0x3F));
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        const uint8_t min = b == 0xE0 ? 0xA0 : 0x80, max = b == 0xED ? 0x9F : 0xBF;
        if (!Suite(s, i + 1, min, max) || !Suite(s, i + 2)) return 0;
        c = static_cast<char32_t>(((b & 0x0F) << 12) | ((Octet(s, i + 1) & 0x3F) << 6) | (Octet(s, i + 2) & 0x3F));
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const uint8_t min = b == 0xF0 ? 0x90 : 0x80, max = b == 0xF4 ? 0x8F : 0xBF;
        if (!Suite(s, i + 1, min, max) || !Suite(s, i + 2) || !Suite(s, i + 3)) return 0;
        c = static_cast<char32_t>(((b & 0x07) << 18) | ((Octet(s, i + 1) & 0x3F) << 12) |
                                  ((Octet(s, i + 2) & 0x3F) << 6) | (Octet(s, i + 3) & 0x3F));
        return 4;
    }
    return 0;
}

bool AdmisDansNom(int c) {
    switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': case 0x7F:
            return false;
        default:
            return c >= 0x20;
    }
}

// The CP437 code of c if a DOS name may hold it, else -1.
int CodeDansNom(char32_t c) {
    const int code = c < 0x80 ? static_cast<int>(c) : UnicodeVersCp437(c);
    return code >= 0 && AdmisDansNom(code) ? code : -1;
}

// Printable ASCII that DOS allows, no space or dot at the end: the host
// name is its own DOS form.
bool DejaDos(std::string_view hote) {
    if (hote.size() > LongueurNomDos || (!hote.empty() && (hote.back() == ' ' || hote.back() == '.'))) return false;
    return std::all_of(hote.begin(), hote.end(),
                       [](char c) { return static_cast<uint8_t>(c) < 0x80 && AdmisDansNom(c); });
}

}  // namespace

NomNettoye NettoieNom(std::string_view hote) {
    if (DejaDos(hote)) return {std::string(hote), true};
    NomNettoye n;
    n.nom.reserve(hote.size());
    for (std::size_t i = 0; i < hote.size();) {
        char32_t c = 0;
        const std::size_t longueur = DecodeUtf8(hote, i, c);
        const int code = longueur > 0 ? CodeDansNom(c) : -1;
        n.nom += code >= 0 ? static_cast<char>(code) : '_';
        n.intact = n.intact && code >= 0;
        i += longueur > 0 ? longueur : 1;
    }
    if (n.nom.size() > LongueurNomDos) {
        n.nom.resize(LongueurNomDos);
        n.intact = false;
    }
    for (std::size_t i = n.nom.size(); i > 0 && (n.nom[i - 1] == ' ' || n.nom[i - 1] == '.'); --i) {
        n.nom[i - 1] = '_';
        n.intact = false;
    }
    return n;
}

namespace {

// nom with "~N" before its extension, within 255 characters.
std::string AvecNumero(const std::string& nom, unsigned numero) {
    const std::string suffixe = '~' + std::to_string(numero);
    std::size_t point = nom.rfind('.');
    if (point == std::string::npos || point == 0 || nom.size() - point + suffixe.size() >= LongueurNomDos) {
        point = nom.size();
    }
    const std::string extension = nom.substr(point);
    const std::size_t place = LongueurNomDos - suffixe.size() - extension.size();
    return nom.substr(0, std::min(point, place)) + suffixe + extension;
}

// The folded forms that names hold, each with the index of its holder.
// A name stays in place, unchanged, while it holds its form.
class NomsPris {
public:
    explicit NomsPris(std::size_t nombre) : porteurs_(&arene_) { porteurs_.reserve(nombre); }

    // The holder of nom's form: i when nom takes it now.
    std::size_t& Porteur(std::string_view nom, std::size_t i) { return porteurs_.try_emplace(nom, i).first->second; }

    // Gives i the first free "~N" form of nom, kept in place.
    void Variante(const std::string& nom, std::size_t i, std::string& place) {
        unsigned& numero = suivants_[Plie(nom)];
        std::string variante;
        do variante = AvecNumero(nom, ++numero);
        while (porteurs_.contains(variante));
        place = std::move(variante);
        porteurs_.emplace(place, i);
    }

private:
    std::pmr::monotonic_buffer_resource arene_;  // nodes are never freed one by one
    std::pmr::unordered_map<std::string_view, std::size_t, HachePlie, EgalPlie> porteurs_;
    std::unordered_map<std::string, unsigned> suivants_;
};

}  // namespace

// Names that need no change are served first: of those that clash, the
// first in the byte order of the host names keeps its form. Then the
// others, in the byte order of the host names.
std::vector<std::string> AttribueNoms(const std::vector<std::string>& hotes) {
    std::vector<NomNettoye> candidats;
    candidats.reserve(hotes.size());
    for (const std::string& h : hotes) candidats.push_back(NettoieNom(h));
    NomsPris pris(hotes.size());
    std::vector<std::size_t> autres;
    for (std::size_t i = 0; i < hotes.size(); ++i) {
        if (!candidats[i].intact) {
            autres.push_back(i);
            continue;
        }
        std::size_t& porteur = pris.Porteur(candidats[i].nom, i);
        if (porteur != i) autres.push_back(hotes[i] < hotes[porteur] ? std::exchange(porteur, i) : i);
    }
    std::sort(autres.begin(), autres.end(), [&](std::size_t a, std::size_t b) { return hotes[a] < hotes[b]; });
    std::vector<std::string> noms(hotes.size());
    for (std::size_t i : autres) {
        if (pris.Porteur(candidats[i].nom, i) != i) pris.Variante(candidats[i].nom, i, noms[i]);
    }
    for (std::size_t i = 0; i < hotes.size(); ++i) {
        if (noms[i].empty()) noms[i] = std::move(candidats[i].nom);
    }
    return noms;
}

namespace {

bool AdmisDansAlias(uint8_t c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || Chiffre(c)) return true;
    switch (c) {
        case '$': case '%': case '\'': case '-': case '@': case '{': case '}': case '~':
        case '!': case '#': case '(': case ')': case '&': case '_': case '^': case '`':
            return true;
        default:
            return false;
    }
}

bool EstCourt(const std::string& nom) {
    const std::size_t point = nom.find('.');
    const std::size_t base = std::min(point, nom.size());
    if (base == 0 || base > 8) return false;
    if (point != std::string::npos && (nom.size() - point - 1 > 3 || nom.size() - point - 1 == 0)) return false;
    for (std::size_t i = 0; i < nom.size(); ++i) {
        if (i != point && !AdmisDansAlias(static_cast<uint8_t>(nom[i]))) return false;
    }
    return true;
}

// A part of an alias: spaces and dots dropped, other unfit characters '_'.
std::string PartieAlias(std::string_view texte, std::size_t longueur) {
    std::string partie;
    for (char c : texte) {
        if (partie.size() == longueur) break;
        const auto o = static_cast<uint8_t>(c);
        if (o == ' ' || o == '.') continue;
        partie += AdmisDansAlias(o) ? static_cast<char>(Plie(o)) : '_';
    }
    return partie;
}

struct PartiesAlias {
    std::string base, extension;
};

PartiesAlias DecoupeAlias(const std::string& nom) {
    const std::size_t point = nom.rfind('.');
    const bool avecExtension = point != std::string::npos && point > 0;
    PartiesAlias p{PartieAlias(std::string_view(nom).substr(0, avecExtension ? point : nom.size()), 8), ""};
    if (p.base.empty()) p.base.push_back('_');
    if (avecExtension) p.extension = PartieAlias(std::string_view(nom).substr(point + 1), 3);
    return p;
}

std::string AliasNumerote(const PartiesAlias& p, unsigned numero) {
    char chiffres[16];
    char* fin = std::to_chars(chiffres, chiffres + sizeof chiffres, numero).ptr;
    const auto suffixe = static_cast<std::size_t>(fin - chiffres) + 1;  // with '~'
    std::string alias(p.base, 0, suffixe < 8 ? 8 - suffixe : 0);
    alias += '~';
    alias.append(chiffres, fin);
    if (!p.extension.empty()) alias.append(".").append(p.extension);
    return alias;
}

}  // namespace

std::vector<std::string> AttribueAlias(const std::vector<std::string>& noms) {
    std::vector<std::string> alias(noms.size());
    std::pmr::monotonic_buffer_resource arene;
    std::pmr::unordered_set<std::string_view> pris(&arene);  // the aliases given, in place
    pris.reserve(noms.size());
    for (std::size_t i = 0; i < noms.size(); ++i) {
        if (!EstCourt(noms[i])) continue;
        alias[i] = Plie(noms[i]);
        if (!pris.insert(alias[i]).second) alias[i].clear();
    }
    // One count for the bases that share their first two characters (all
    // that a long count leaves of them) and their extension.
    std::unordered_map<std::string, unsigned> suivants;
    for (std::size_t i = 0; i < noms.size(); ++i) {
        if (!alias[i].empty()) continue;
        const PartiesAlias parties = DecoupeAlias(noms[i]);
        unsigned& numero = suivants[parties.base.substr(0, 2) + "." + parties.extension];
        do alias[i] = AliasNumerote(parties, ++numero);
        while (!pris.insert(alias[i]).second);
    }
    return alias;
}

}  // namespace pc
