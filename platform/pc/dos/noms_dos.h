// DOS names of host entries. A host name becomes a DOS name of at most 255
// CP437 characters: each UTF-8 character that CP437 holds maps to it, any
// other byte or character becomes '_' (bytes that are not UTF-8, characters
// CP437 lacks, control characters, < > : " / \ | ? * and 7Fh, spaces and
// dots at the end). Names that clash as DOS compares them get "~N" before
// their extension. The names of a directory depend only on its listing.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr std::size_t LongueurNomDos = 255;

// ASCII letters folded to upper case, as DOS compares names.
constexpr uint8_t Plie(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }
std::string Plie(std::string_view nom);

// Natural order of DOS names (negative, zero or positive): the byte order
// of their keys, equal keys for names that DOS takes as the same and for
// names that differ only in accents; names of equal keys compare by their
// bytes.
std::string CleNaturelle(std::string_view nom);
int CompareNaturel(std::string_view a, std::string_view b);
// The indices of noms in the order of CompareNaturel.
std::vector<uint32_t> OrdreNaturel(std::span<const std::string_view> noms);

struct NomNettoye {
    std::string nom;
    bool intact = true;  // no character replaced, nothing cut
};

// The DOS form of one host name (UTF-8 expected), before clashes.
NomNettoye NettoieNom(std::string_view hote);

// Names as DOS compares them: equal when equal with ASCII letters folded.
bool MemeNomDos(std::string_view a, std::string_view b);

// The DOS names of a directory's host names, in the same order: valid,
// unique as DOS compares them, and the same for the same set of names. A
// host name that is its own DOS form is seen in place; the other names
// stand in autres.
struct NomsDos {
    std::vector<std::string_view> noms;
    std::deque<std::string> autres;
};
NomsDos AttribueNoms(std::span<const std::string_view> hotes);

// A short 8.3 alias: 12 characters at most, but for counts past 9,999,999.
struct Alias {
    char texte[15] = {};
    uint8_t longueur = 0;
    std::string_view Vue() const { return {texte, longueur}; }
};

// Short aliases of a directory's DOS names, unique in the directory.
std::vector<Alias> AttribueAlias(std::span<const std::string_view> noms);

}  // namespace pc
