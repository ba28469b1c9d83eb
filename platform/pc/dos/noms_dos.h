// DOS names of host entries. A host name becomes a DOS name of at most 255
// CP437 characters: each UTF-8 character that CP437 holds maps to it, any
// other byte or character becomes '_' (bytes that are not UTF-8, characters
// CP437 lacks, control characters, < > : " / \ | ? * and 7Fh, spaces and
// dots at the end). Names that clash as DOS compares them get "~N" before
// their extension. The names of a directory depend only on its listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr std::size_t LongueurNomDos = 255;

// ASCII letters folded to upper case, as DOS compares names.
inline uint8_t Plie(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }
std::string Plie(std::string_view nom);

// Natural order of DOS names (negative, zero or positive): the byte order
// of their keys, equal keys for names that DOS takes as the same; names of
// equal keys compare by their bytes.
std::string CleNaturelle(std::string_view nom);
int CompareNaturel(std::string_view a, std::string_view b);
// The indices of noms in the order of CompareNaturel.
std::vector<std::size_t> OrdreNaturel(const std::vector<std::string>& noms);

struct NomNettoye {
    std::string nom;
    bool intact = true;  // no character replaced, nothing cut
};

// The DOS form of one host name (UTF-8 expected), before clashes.
NomNettoye NettoieNom(std::string_view hote);

// The DOS names of a directory's host names, in the same order: valid,
// unique as DOS compares them, and the same for the same set of names.
std::vector<std::string> AttribueNoms(const std::vector<std::string>& hotes);

// Short 8.3 aliases of a directory's DOS names, unique in the directory.
std::vector<std::string> AttribueAlias(const std::vector<std::string>& noms);

}  // namespace pc
