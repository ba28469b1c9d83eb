#include "noms_dos.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "cp437.h"
#include "parallele.h"

namespace pc {

std::string Plie(std::string_view nom) {
    std::string plie(nom);
    for (char& c : plie) c = static_cast<char>(Plie(static_cast<uint8_t>(c)));
    return plie;
}

namespace {

// Hash and equality of names as DOS compares them.
uint32_t HachePlie(std::string_view nom) {
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (char c : nom) h = (h ^ Plie(static_cast<uint8_t>(c))) * 1099511628211u;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

struct EgalPlie {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return Plie(static_cast<uint8_t>(x)) == Plie(static_cast<uint8_t>(y));
               });
    }
};

constexpr bool Chiffre(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Octet(std::string_view s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

// The upper-case base letter of CP437's accented letters (80h to A5h: Ç to
// Ñ, with the ligatures Æ and æ beside A), ß beside S; other codes folded
// as DOS folds them.
uint8_t Base(uint8_t c) {
    static constexpr char Accentuees[] = "CUEAAAACEEEIIIAAEAAOOOUUYOU\0\0\0\0FAIOUNN";
    if (c >= 0x80 && c <= 0xA5 && Accentuees[c - 0x80] != '\0') return static_cast<uint8_t>(Accentuees[c - 0x80]);
    return c == 0xE1 ? 'S' : Plie(c);
}

// The natural key of a name, a byte at a time: letters folded, accented
// ones to their base letter; a run of digits becomes '0', the count of its
// digits after the leading zeros, those digits and the run's length
// (counts in two bytes), so that runs order as numbers, the shorter run
// first on a tie, and as a digit against any other character.
class FluxCle {
public:
    explicit FluxCle(std::string_view nom) : nom_(nom) {}

    // The next byte of the key, or -1 past its end.
    int Suivant() {
        if (!attente_.empty()) return Premier(attente_);
        if (!chiffres_.empty()) return Premier(chiffres_);
        if (!queue_.empty()) return Premier(queue_);
        if (i_ == nom_.size()) return -1;
        if (!Chiffre(Octet(nom_, i_))) return Base(Octet(nom_, i_++));
        LitChiffres();
        return Premier(attente_);
    }

private:
    static int Premier(std::string_view& s) {
        const int c = static_cast<uint8_t>(s.front());
        s.remove_prefix(1);
        return c;
    }

    void LitChiffres() {
        const std::size_t debut = i_;
        while (i_ < nom_.size() && nom_[i_] == '0') ++i_;
        const std::size_t significatif = i_;
        while (i_ < nom_.size() && Chiffre(Octet(nom_, i_))) ++i_;
        const std::size_t compte = i_ - significatif, longueur = i_ - debut;
        octets_ = {'0', static_cast<char>(compte >> 8), static_cast<char>(compte), static_cast<char>(longueur >> 8),
                   static_cast<char>(longueur)};
        attente_ = {octets_.data(), 3};
        chiffres_ = nom_.substr(significatif, compte);
        queue_ = {octets_.data() + 3, 2};
    }

    std::string_view nom_;
    std::size_t i_ = 0;  // the next character of nom_ to read
    std::array<char, 5> octets_{};
    std::string_view attente_, chiffres_, queue_;  // what the last run of digits still gives
};

// The order of the natural keys of a and b (negative, zero or positive).
int CompareCles(std::string_view a, std::string_view b) {
    FluxCle fa(a), fb(b);
    for (;;) {
        const int x = fa.Suivant(), y = fb.Suivant();
        if (x != y || x < 0) return x - y;
    }
}

}  // namespace

std::string CleNaturelle(std::string_view nom) {
    std::string cle;
    FluxCle flux(nom);
    for (int c = flux.Suivant(); c >= 0; c = flux.Suivant()) cle += static_cast<char>(c);
    return cle;
}

int CompareNaturel(std::string_view a, std::string_view b) {
    const int n = CompareCles(a, b);
    return n != 0 ? n : a.compare(b);
}

bool MemeNomDos(std::string_view a, std::string_view b) { return EgalPlie{}(a, b); }

namespace {

constexpr std::size_t NomsParTri = 1024;  // names for each thread; below this, work is not split

constexpr std::size_t MorceauxParNiveau = 8;  // pieces a level of merges is cut into

// How many of a's elements the first d elements of std::merge(a, b) hold:
// an element of a goes before an equal one of b.
template <typename Avant>
std::size_t PrisDeA(std::span<const uint32_t> a, std::span<const uint32_t> b, std::size_t d, Avant avant) {
    std::size_t bas = d > b.size() ? d - b.size() : 0, haut = std::min(d, a.size());
    while (bas < haut) {
        const std::size_t milieu = bas + (haut - bas) / 2;
        if (!avant(b[d - milieu - 1], a[milieu])) bas = milieu + 1;
        else haut = milieu;
    }
    return bas;
}

// Piece j of morceaux of std::merge(a, b) into sortie: cut where the whole
// merge would put those elements, so that the pieces make the same merge.
template <typename Avant>
void FusionneMorceau(std::span<const uint32_t> a, std::span<const uint32_t> b, uint32_t* sortie, std::size_t j,
                     std::size_t morceaux, Avant avant) {
    const std::size_t total = a.size() + b.size();
    const std::size_t debut = total * j / morceaux, fin = total * (j + 1) / morceaux;
    const std::size_t ia = PrisDeA(a, b, debut, avant), ja = PrisDeA(a, b, fin, avant);
    std::merge(a.begin() + static_cast<std::ptrdiff_t>(ia), a.begin() + static_cast<std::ptrdiff_t>(ja),
               b.begin() + static_cast<std::ptrdiff_t>(debut - ia), b.begin() + static_cast<std::ptrdiff_t>(fin - ja),
               sortie + debut, avant);
}

// Sorts runs of ordre in parallel, then merges pairs of runs until one is
// left, from ordre to a buffer and back: each level of merges cut into
// pieces done in parallel, the last one too.
template <typename Avant>
void TriParallele(std::vector<uint32_t>& ordre, Avant avant) {
    std::vector<std::size_t> bornes = {ordre.size()};
    std::mutex garde;
    ParTranches(ordre.size(), NomsParTri, [&](std::size_t debut, std::size_t fin) {
        std::sort(ordre.begin() + static_cast<std::ptrdiff_t>(debut), ordre.begin() + static_cast<std::ptrdiff_t>(fin),
                  avant);
        const std::lock_guard<std::mutex> verrou(garde);
        bornes.push_back(debut);
    });
    std::sort(bornes.begin(), bornes.end());
    std::vector<uint32_t> tampon(bornes.size() > 2 ? ordre.size() : 0);
    while (bornes.size() > 2) {
        const std::size_t paires = bornes.size() / 2;
        const std::size_t morceaux = std::max<std::size_t>(1, MorceauxParNiveau / paires);
        ParTranches(paires * morceaux, 1, [&](std::size_t debut, std::size_t fin) {
            for (std::size_t t = debut; t < fin; ++t) {
                const std::size_t k = 2 * (t / morceaux), bout = bornes[std::min(k + 2, bornes.size() - 1)];
                const std::span<const uint32_t> o(ordre);
                FusionneMorceau(o.subspan(bornes[k], bornes[k + 1] - bornes[k]),
                                o.subspan(bornes[k + 1], bout - bornes[k + 1]), tampon.data() + bornes[k], t % morceaux,
                                morceaux, avant);
            }
        });
        std::vector<std::size_t> restantes;
        for (std::size_t k = 0; k + 1 < bornes.size(); k += 2) restantes.push_back(bornes[k]);
        restantes.push_back(ordre.size());
        ordre.swap(tampon);
        bornes = std::move(restantes);
    }
}

// Sixteen bytes of a key, big-endian, zeros past its end: compared as two
// numbers, they order as the bytes do.
struct Tete {
    uint64_t haut = 0, bas = 0;
    bool operator==(const Tete&) const = default;
    bool operator<(const Tete& autre) const { return haut != autre.haut ? haut < autre.haut : bas < autre.bas; }
};

// How many first bytes the keys of all noms share, found in parallel.
std::size_t PrefixeCommun(std::span<const std::string_view> noms) {
    if (noms.empty()) return 0;
    const std::string premiere = CleNaturelle(noms[0]);
    std::atomic<std::size_t> commun = premiere.size();
    ParTranches(noms.size(), NomsParTri, [&](std::size_t debut, std::size_t fin) {
        std::size_t local = commun.load(std::memory_order_relaxed);
        for (std::size_t i = debut; i < fin && local > 0; ++i) {
            FluxCle flux(noms[i]);
            std::size_t j = 0;
            while (j < local && flux.Suivant() == static_cast<uint8_t>(premiere[j])) ++j;
            local = j;
        }
        std::size_t vu = commun.load(std::memory_order_relaxed);
        while (local < vu && !commun.compare_exchange_weak(vu, local, std::memory_order_relaxed)) {
        }
    });
    return commun.load();
}

// Sixteen bytes of each name's key, from the first where the keys are not
// all the same: most comparisons of a sort need nothing more, and read
// them from one place.
std::vector<Tete> Tetes(std::span<const std::string_view> noms) {
    const std::size_t commun = PrefixeCommun(noms);
    std::vector<Tete> tetes(noms.size());
    ParTranches(noms.size(), NomsParTri, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) {
            FluxCle flux(noms[i]);
            for (std::size_t j = 0; j < commun; ++j) flux.Suivant();
            const auto huit = [&flux] {
                uint64_t v = 0;
                for (int j = 0; j < 8; ++j) v = v << 8 | static_cast<uint8_t>(std::max(flux.Suivant(), 0));
                return v;
            };
            tetes[i].haut = huit();
            tetes[i].bas = huit();
        }
    });
    return tetes;
}

}  // namespace

// No key is kept whole: two names whose heads tie are compared from their
// names.
std::vector<uint32_t> OrdreNaturel(std::span<const std::string_view> noms) {
    const std::vector<Tete> tetes = Tetes(noms);
    std::vector<uint32_t> ordre(noms.size());
    std::iota(ordre.begin(), ordre.end(), 0u);
    TriParallele(ordre, [&](uint32_t a, uint32_t b) {
        if (tetes[a] != tetes[b]) return tetes[a] < tetes[b];
        return CompareNaturel(noms[a], noms[b]) < 0;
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
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
        case 0x7F: return false;
        default: return c >= 0x20;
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

constexpr std::size_t Prevus = 16;  // how far ahead a table is brought into the cache

// The folded forms that names hold, each with the index of its holder:
// an open-addressing table sized once for all the names it will hold, so
// that each name is hashed once (the hash may come from HachePlie made
// beforehand). nomDe(i) is the name that i holds now.
template <typename NomDe>
class TableNoms {
public:
    static constexpr uint32_t Libre = UINT32_MAX;

    TableNoms(std::size_t nombre, NomDe nomDe)
        : nomDe_(nomDe), cases_(std::bit_ceil(2 * nombre + 16)), masque_(cases_.size() - 1) {}

    // The holder of nom's form: i when nom takes it now.
    uint32_t& Porteur(std::string_view nom, uint32_t i, uint32_t hache) {
        Case& c = Trouve(nom, hache);
        if (c.porteur == Libre) c.porteur = i;
        return c.porteur;
    }
    uint32_t& Porteur(std::string_view nom, uint32_t i) { return Porteur(nom, i, HachePlie(nom)); }
    bool Pris(std::string_view nom) { return Trouve(nom, HachePlie(nom)).porteur != Libre; }
    // Brings the first case of a hash into the cache.
    void Prevoit(uint32_t hache) const { __builtin_prefetch(&cases_[hache & masque_]); }

private:
    struct Case {
        uint32_t hache = 0;
        uint32_t porteur = Libre;
    };
    // nom's case, or the free case where it would go.
    Case& Trouve(std::string_view nom, uint32_t hache) {
        for (std::size_t k = hache & masque_;; k = (k + 1) & masque_) {
            Case& c = cases_[k];
            if (c.porteur == Libre) {
                c.hache = hache;
                return c;
            }
            if (c.hache == hache && EgalPlie{}(nomDe_(c.porteur), nom)) return c;
        }
    }

    NomDe nomDe_;
    std::vector<Case> cases_;
    std::size_t masque_;
};

template <typename NomDe>
TableNoms<NomDe> NouvelleTable(std::size_t nombre, NomDe nomDe) {
    return TableNoms<NomDe>(nombre, nomDe);
}

// The DOS forms of the host names before clashes, and which of them came
// unchanged. Names that are their own DOS form are found in parallel.
void Nettoie(std::span<const std::string_view> hotes, NomsDos& resultat, std::vector<uint8_t>& intacts) {
    resultat.noms.assign(hotes.size(), {});
    intacts.assign(hotes.size(), 0);
    ParTranches(hotes.size(), NomsParTri, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) {
            if (!DejaDos(hotes[i])) continue;
            resultat.noms[i] = hotes[i];
            intacts[i] = 1;
        }
    });
    for (std::size_t i = 0; i < hotes.size(); ++i) {
        if (intacts[i] != 0) continue;
        NomNettoye n = NettoieNom(hotes[i]);
        intacts[i] = n.intact ? 1 : 0;
        resultat.noms[i] = resultat.autres.emplace_back(std::move(n.nom));
    }
}

// The hashes of the names, made in parallel.
std::vector<uint32_t> Haches(std::span<const std::string_view> noms) {
    std::vector<uint32_t> haches(noms.size());
    ParTranches(noms.size(), NomsParTri, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) haches[i] = HachePlie(noms[i]);
    });
    return haches;
}

}  // namespace

// Names that need no change are served first: of those that clash, the
// first in the byte order of the host names keeps its form. Then the
// others, in the byte order of the host names, each its form or the first
// free "~N" form.
NomsDos AttribueNoms(std::span<const std::string_view> hotes) {
    NomsDos resultat;
    std::vector<uint8_t> intacts;
    Nettoie(hotes, resultat, intacts);
    std::vector<std::string_view>& noms = resultat.noms;
    auto pris = NouvelleTable(hotes.size(), [&noms](uint32_t i) { return noms[i]; });
    const std::vector<uint32_t> haches = Haches(noms);
    std::vector<uint32_t> autres;
    for (uint32_t i = 0; i < hotes.size(); ++i) {
        if (i + Prevus < hotes.size()) pris.Prevoit(haches[i + Prevus]);
        if (intacts[i] == 0) {
            autres.push_back(i);
            continue;
        }
        uint32_t& porteur = pris.Porteur(noms[i], i, haches[i]);
        if (porteur != i) autres.push_back(hotes[i] < hotes[porteur] ? std::exchange(porteur, i) : i);
    }
    std::sort(autres.begin(), autres.end(), [&](uint32_t a, uint32_t b) { return hotes[a] < hotes[b]; });
    std::unordered_map<std::string, unsigned> suivants;  // the last number of each folded form
    for (const uint32_t i : autres) {
        if (pris.Porteur(noms[i], i) == i) continue;
        const std::string forme(noms[i]);
        unsigned& numero = suivants[Plie(forme)];
        std::string variante;
        do variante = AvecNumero(forme, ++numero);
        while (pris.Pris(variante));
        noms[i] = resultat.autres.emplace_back(std::move(variante));
        pris.Porteur(noms[i], i);
    }
    return resultat;
}

namespace {

constexpr bool AdmisDansAlias(uint8_t c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || Chiffre(c)) return true;
    switch (c) {
        case '$':
        case '%':
        case '\'':
        case '-':
        case '@':
        case '{':
        case '}':
        case '~':
        case '!':
        case '#':
        case '(':
        case ')':
        case '&':
        case '_':
        case '^':
        case '`': return true;
        default: return false;
    }
}

bool EstCourt(std::string_view nom) {
    const std::size_t point = nom.find('.');
    const std::size_t base = std::min(point, nom.size());
    if (base == 0 || base > 8) return false;
    if (point != std::string::npos && (nom.size() - point - 1 > 3 || nom.size() - point - 1 == 0)) return false;
    for (std::size_t i = 0; i < nom.size(); ++i) {
        if (i != point && !AdmisDansAlias(static_cast<uint8_t>(nom[i]))) return false;
    }
    return true;
}

// A part of an alias, in place: at most N characters.
template <std::size_t N>
struct PartieAlias {
    char texte[N] = {};
    std::size_t longueur = 0;
    std::string_view Vue() const { return {texte, longueur}; }
};

// What each byte becomes in an alias: folded, '_' when unfit, or nothing
// (0) for spaces and dots.
constexpr std::array<char, 256> FormesAlias = [] {
    std::array<char, 256> formes{};
    for (unsigned o = 0; o < 256; ++o) {
        const auto c = static_cast<uint8_t>(o);
        if (c != ' ' && c != '.') formes[o] = AdmisDansAlias(c) ? static_cast<char>(Plie(c)) : '_';
    }
    return formes;
}();

template <std::size_t N>
PartieAlias<N> Partie(std::string_view texte) {
    PartieAlias<N> partie;
    for (std::size_t i = 0; i < texte.size() && partie.longueur < N; ++i) {
        const char forme = FormesAlias[static_cast<uint8_t>(texte[i])];
        if (forme != 0) partie.texte[partie.longueur++] = forme;
    }
    return partie;
}

struct PartiesAlias {
    PartieAlias<8> base;
    PartieAlias<3> extension;
};

PartiesAlias DecoupeAlias(std::string_view nom) {
    const std::size_t point = nom.rfind('.');
    const bool avecExtension = point != std::string::npos && point > 0;
    PartiesAlias p{Partie<8>(nom.substr(0, avecExtension ? point : nom.size())), {}};
    if (p.base.longueur == 0) p.base = {{'_'}, 1};
    if (avecExtension) p.extension = Partie<3>(nom.substr(point + 1));
    return p;
}

// The first two characters of the base and the extension, with their
// lengths, in one number.
uint64_t Famille(const PartiesAlias& p) {
    const std::string_view base = p.base.Vue().substr(0, 2), extension = p.extension.Vue();
    uint64_t famille = base.size() << 8 | extension.size();
    for (const char c : base) famille = famille << 8 | static_cast<uint8_t>(c);
    for (const char c : extension) famille = famille << 8 | static_cast<uint8_t>(c);
    return famille;
}

std::string AliasNumerote(const PartiesAlias& p, unsigned numero) {
    char chiffres[16];
    char* fin = std::to_chars(chiffres, chiffres + sizeof chiffres, numero).ptr;
    const auto suffixe = static_cast<std::size_t>(fin - chiffres) + 1;  // with '~'
    std::string alias(p.base.Vue().substr(0, suffixe < 8 ? 8 - suffixe : 0));
    alias += '~';
    alias.append(chiffres, fin);
    if (p.extension.longueur != 0) alias.append(".").append(p.extension.Vue());
    return alias;
}

}  // namespace

namespace {

constexpr std::size_t AliasParFil = 1024;

void Pose(Alias& alias, std::string_view texte) {
    std::copy(texte.begin(), texte.end(), alias.texte);
    alias.longueur = static_cast<uint8_t>(texte.size());
}

// A short name's folded form.
void PoseCourt(Alias& alias, std::string_view nom) {
    std::transform(nom.begin(), nom.end(), alias.texte,
                   [](char c) { return static_cast<char>(Plie(static_cast<uint8_t>(c))); });
    alias.longueur = static_cast<uint8_t>(nom.size());
}

// The parts of a name that takes a count, kept in its alias (of no length
// yet) until the count is known, so that the name is read once.
constexpr std::size_t PlaceExtension = 8, PlaceLongueurs = 11;
static_assert(sizeof(Alias::texte) >= PlaceLongueurs + 2);

void GardeParties(Alias& alias, const PartiesAlias& p) {
    std::copy_n(p.base.texte, p.base.longueur, alias.texte);
    std::copy_n(p.extension.texte, p.extension.longueur, alias.texte + PlaceExtension);
    alias.texte[PlaceLongueurs] = static_cast<char>(p.base.longueur);
    alias.texte[PlaceLongueurs + 1] = static_cast<char>(p.extension.longueur);
}

PartiesAlias PartiesGardees(const Alias& alias) {
    PartiesAlias p;
    p.base.longueur = static_cast<uint8_t>(alias.texte[PlaceLongueurs]);
    p.extension.longueur = static_cast<uint8_t>(alias.texte[PlaceLongueurs + 1]);
    std::copy_n(alias.texte, p.base.longueur, p.base.texte);
    std::copy_n(alias.texte + PlaceExtension, p.extension.longueur, p.extension.texte);
    return p;
}

// The short names take their folded form, the first of those that clash
// in the order of noms.
template <typename Table>
void DonneCourts(std::span<const std::string_view> noms, std::vector<Alias>& alias, Table& pris) {
    for (uint32_t i = 0; i < noms.size(); ++i) {
        if (!EstCourt(noms[i])) continue;
        PoseCourt(alias[i], noms[i]);
        if (pris.Porteur(alias[i].Vue(), i) != i) alias[i].longueur = 0;
    }
}

// The other names, in order, each the next free count of its family: one
// count for the bases that share their first two characters (all that a
// long count leaves of them) and their extension.
template <typename Table>
void Numerote(std::span<const std::string_view> noms, std::vector<Alias>& alias, Table& pris) {
    std::unordered_map<uint64_t, unsigned> suivants;
    for (uint32_t i = 0; i < noms.size(); ++i) {
        if (alias[i].longueur != 0) continue;
        const PartiesAlias parties = DecoupeAlias(noms[i]);
        unsigned& numero = suivants[Famille(parties)];
        do Pose(alias[i], AliasNumerote(parties, ++numero));
        while (pris.Porteur(alias[i].Vue(), i) != i);
    }
}

// DonneCourts then Numerote where no alias clashes with another, as is
// most often the case: each short name takes its folded form and each
// other name the next count of its family, made and hashed in parallel,
// then checked in order. False when some alias was taken.
template <typename Table>
bool SansConflit(std::span<const std::string_view> noms, std::vector<Alias>& alias, Table& pris) {
    // The family of each name, then its count, then the hash of its alias.
    std::vector<uint64_t> valeurs(noms.size());
    ParTranches(noms.size(), AliasParFil, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) {
            if (EstCourt(noms[i])) {
                PoseCourt(alias[i], noms[i]);
                continue;
            }
            const PartiesAlias parties = DecoupeAlias(noms[i]);
            valeurs[i] = Famille(parties);
            GardeParties(alias[i], parties);
        }
    });
    std::unordered_map<uint64_t, unsigned> suivants;
    uint64_t famille = 0;
    unsigned* compte = nullptr;  // of famille: neighbours often share theirs
    for (uint32_t i = 0; i < noms.size(); ++i) {
        if (alias[i].longueur != 0) continue;
        if (compte == nullptr || valeurs[i] != famille) compte = &suivants[famille = valeurs[i]];
        valeurs[i] = ++*compte;
    }
    ParTranches(noms.size(), AliasParFil, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) {
            if (alias[i].longueur == 0) {
                const PartiesAlias parties = PartiesGardees(alias[i]);
                alias[i] = Alias{};
                Pose(alias[i], AliasNumerote(parties, static_cast<unsigned>(valeurs[i])));
            }
            valeurs[i] = HachePlie(alias[i].Vue());
        }
    });
    for (uint32_t i = 0; i < noms.size(); ++i) {
        if (i + Prevus < noms.size()) pris.Prevoit(static_cast<uint32_t>(valeurs[i + Prevus]));
        if (pris.Porteur(alias[i].Vue(), i, static_cast<uint32_t>(valeurs[i])) != i) return false;
    }
    return true;
}

}  // namespace

std::vector<Alias> AttribueAlias(std::span<const std::string_view> noms) {
    std::vector<Alias> alias(noms.size());
    {
        auto pris = NouvelleTable(noms.size(), [&alias](uint32_t i) { return alias[i].Vue(); });
        if (SansConflit(noms, alias, pris)) return alias;
    }
    std::fill(alias.begin(), alias.end(), Alias{});
    auto pris = NouvelleTable(noms.size(), [&alias](uint32_t i) { return alias[i].Vue(); });
    DonneCourts(noms, alias, pris);
    Numerote(noms, alias, pris);
    return alias;
}

}  // namespace pc
