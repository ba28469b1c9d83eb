// Long-file-name searches (714Eh, 714Fh, 71A1h): wildcards, the attribute
// mask, the find record, and a small table of open searches that walk a
// listing lazily.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "listes.h"

namespace pc {

// The find record as DOS writes it.
inline constexpr std::size_t TailleFicheTrouvee = 318;
using FicheTrouvee = std::array<uint8_t, TailleFicheTrouvee>;
namespace fiche {
inline constexpr std::size_t Attributs = 0x00;
inline constexpr std::size_t Creation = 0x04;
inline constexpr std::size_t Acces = 0x0C;
inline constexpr std::size_t Ecriture = 0x14;
inline constexpr std::size_t TailleHaute = 0x1C;
inline constexpr std::size_t TailleBasse = 0x20;
inline constexpr std::size_t NomLong = 0x2C;    // 260 bytes
inline constexpr std::size_t NomCourt = 0x130;  // 14 bytes
}  // namespace fiche

inline constexpr int MaxRecherches = 64;

// '*' any run, '?' one character, letter case ignored; a final ".*" may
// also match nothing, so "*.*" matches every name.
bool CorrespondMotif(std::string_view motif, std::string_view nom);

// A pattern read once, to be matched against many names.
class Motif {
public:
    explicit Motif(std::string_view motif);
    Motif(const Motif&) = delete;
    Motif& operator=(const Motif&) = delete;
    bool Correspond(std::string_view nom) const;
    // Whether the pattern takes exactly the names that end with some text
    // of at most four characters; then CorrespondFin decides from a name's
    // FinPliee alone.
    bool ParFin() const { return parFin_; }
    bool CorrespondFin(uint32_t finPliee) const { return (finPliee & masqueFin_) == finPliee_; }

private:
    // A pattern without its final ".*" rule: what precedes and follows
    // its last '*'.
    struct Glob {
        explicit Glob(std::string_view motif);
        bool Correspond(std::string_view nom) const;
        std::string_view debut, fin;
        std::size_t etoile;
        bool libre;  // no '*' or only stars before the last one
    };
    void TrouveFin();

    std::string texte_;
    bool pointEtoile_;
    Glob entier_, sansPointEtoile_;
    bool parFin_ = false;
    uint32_t finPliee_ = 0, masqueFin_ = 0;  // the ending, and the mask of its bytes
};

// Mask low byte: the hidden, system, volume and directory bits an entry may
// have; high byte: the bits it must have.
bool AttributsAdmis(uint8_t attributs, uint16_t masque);

void RemplitFiche(FicheTrouvee& f, const FaitsEntree& faits, std::string_view nom, std::string_view alias);

class Recherches {
public:
    // Opens a search in a listing ("." and ".." first when points): 0 with
    // the first match and a handle from 1, or 04h (no free search), 12h.
    uint16_t Premiere(std::shared_ptr<Liste> liste, bool points, std::string_view motif, uint16_t masque,
                      FicheTrouvee& f, uint16_t& poignee);
    // 0 with the next match, 06h (bad handle) or 12h (no more).
    uint16_t Suivante(uint16_t poignee, FicheTrouvee& f);
    uint16_t Ferme(uint16_t poignee);

private:
    struct Recherche {
        std::shared_ptr<Liste> liste;  // null: free
        std::unique_ptr<Motif> motif;
        uint16_t masque = 0;
        std::size_t position = 0;  // 0 ".", 1 "..", then the listing
    };
    Recherche* Ouverte(uint16_t poignee);
    static uint16_t Avance(Recherche& r, FicheTrouvee& f);

    std::array<Recherche, MaxRecherches> table_;
};

}  // namespace pc
