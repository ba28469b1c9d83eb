#include "noms_dos.h"

#include <algorithm>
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

std::size_t HachePlie::operator()(std::string_view nom) const {
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (char c : nom) h = (h ^ Plie(static_cast<uint8_t>(c))) * 1099511628211u;
    return static_cast<std::size_t>(h);
}

bool EgalPlie::operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Plie(static_cast<uint8_t>(x)) == Plie(static_cast<uint8_t>(y));
           });
}

namespace {

bool Chiffre(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Octet(std::string_view s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

// Compares the runs of digits a[i..fa) and b[j..fb) as numbers, leading
// zeros ignored; equal numbers: the shorter run first.
int CompareNombres(std::string_view a, std::size_t i, std::size_t fa, std::string_view b, std::size_t j,
                   std::size_t fb) {
    std::size_t ia = i, jb = j;
    while (ia < fa && a[ia] == '0') ++ia;
    while (jb < fb && b[jb] == '0') ++jb;
    if (fa - ia != fb - jb) return fa - ia < fb - jb ? -1 : 1;
    const int chiffres = a.substr(ia, fa - ia).compare(b.substr(jb, fb - jb));
    if (chiffres != 0) return chiffres;
    if (fa - i != fb - j) return fa - i < fb - j ? -1 : 1;
    return 0;
}

std::size_t FinChiffres(std::string_view s, std::size_t i) {
    while (i < s.size() && Chiffre(Octet(s, i))) ++i;
    return i;
}

// Bytes that both names share compare equal: the walk may start where
// they part, moved back to the start of the digits it falls among.
std::size_t Depart(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t p = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
    while (p > 0 && Chiffre(Octet(a, p - 1))) --p;
    return p;
}

}  // namespace

int ComparePlie(std::string_view a, std::string_view b) {
    std::size_t i = Depart(a, b), j = i;
    while (i < a.size() && j < b.size()) {
        if (Chiffre(Octet(a, i)) && Chiffre(Octet(b, j))) {
            const std::size_t fa = FinChiffres(a, i), fb = FinChiffres(b, j);
            const int n = CompareNombres(a, i, fa, b, j, fb);
            if (n != 0) return n;
            i = fa;
            j = fb;
            continue;
        }
        const uint8_t ca = Plie(Octet(a, i)), cb = Plie(Octet(b, j));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j ? -1 : 1;
    return 0;
}

int CompareNaturel(std::string_view a, std::string_view b) {
    const int n = ComparePlie(a, b);
    return n != 0 ? n : a.compare(b);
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
    return std::all_of(hote.begin(), hote.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80 && AdmisDansNom(c); });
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
    const std::string suffixe = "~" + std::to_string(numero);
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
    explicit NomsPris(std::size_t nombre) { porteurs_.reserve(nombre); }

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
    std::unordered_map<std::string_view, std::size_t, HachePlie, EgalPlie> porteurs_;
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
    return std::string_view("$%'-@{}~!#()&_^`").find(static_cast<char>(c)) != std::string_view::npos;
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
    if (p.base.empty()) p.base = "_";
    if (avecExtension) p.extension = PartieAlias(std::string_view(nom).substr(point + 1), 3);
    return p;
}

std::string AliasNumerote(const PartiesAlias& p, unsigned numero) {
    const std::string suffixe = "~" + std::to_string(numero);
    const std::string base = p.base.substr(0, suffixe.size() < 8 ? 8 - suffixe.size() : 0);
    return base + suffixe + (p.extension.empty() ? "" : "." + p.extension);
}

}  // namespace

std::vector<std::string> AttribueAlias(const std::vector<std::string>& noms) {
    std::vector<std::string> alias(noms.size());
    std::unordered_set<std::string_view> pris;  // the aliases given, in place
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
        while (pris.contains(alias[i]));
        pris.insert(alias[i]);
    }
    return alias;
}

}  // namespace pc
