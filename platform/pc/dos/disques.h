// The host drives: mounts of DOS drives and directories on host
// directories, the current drive and directories, DOS paths to host
// entries through the DOS names of each directory, and the long-file-name
// search. Nothing is ever renamed or written on the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listes.h"
#include "recherche.h"

namespace pc {

inline constexpr int MaxMontages = 32;
inline constexpr int NombreLecteurs = 26;
inline constexpr int LongueurCheminHote = 4096;  // zero included
inline constexpr int LongueurCheminDos = 260;    // DOS's limit: drive, path and zero
inline constexpr int LongueurRepertoire = 4096;  // room for a current directory, zero included

// A DOS drive ("C:") or directory ("C:\Util\Wk\Exe_Wku") shown from a host
// directory. Left uninitialised: it lives in the machine's state, whose
// fresh memory file holds zeros, and the pages of unused mounts stay unmapped.
struct Montage {
    uint8_t lecteur;              // 0 = A:
    char dos[LongueurCheminDos];  // CP437, below the root, no leading backslash
    char hote[LongueurCheminHote];
};

// Kept in the machine's state, so that a child program sees the same.
struct EtatDisques {
    int32_t nbMontages = 0;
    Montage montages[MaxMontages];
    uint8_t lecteurCourant = 2;
    // Current directory of each drive, CP437, without drive letter and
    // leading backslash ("" at the root).
    char repertoires[NombreLecteurs][LongueurRepertoire];  // zeros of the fresh state
};

// An absolute DOS path: a drive and its components.
struct CheminDos {
    uint8_t lecteur = 0;
    std::vector<std::string> composants;
    std::string Texte() const;  // the components joined by backslashes
};

// Where a DOS path leads on the host.
struct Destination {
    std::string hote;
    CheminDos dos;        // spelt as the directories list the names, or by the short names given
    CheminDos court;      // the short names, when asked for
    bool racine = false;  // the root of a mount
};

class Disques {
public:
    explicit Disques(EtatDisques& etat) : etat_(etat) {}

    // Sets up the mounts (DOS side, host directory; later mounts win) and
    // makes the host directory current ("" = the host's current directory).
    // Throws std::invalid_argument for a mount it cannot take and for a
    // start directory whose DOS path would be longer than DOS allows.
    void Monte(const std::vector<std::pair<std::string, std::string>>& montages, const std::string& repertoire);

    uint8_t LecteurCourant() const;
    bool LecteurExiste(uint8_t lecteur) const;
    uint8_t NombreDeLecteurs() const;
    uint16_t ChoisitLecteur(uint8_t lecteur);  // 0 or 0Fh

    // Current directory of a drive (0 current, 1 A:): 0, 0Fh (no such
    // drive) or 03h (longer than DOS allows).
    uint16_t RepertoireCourant(uint8_t lecteur, std::string& chemin) const;
    uint16_t ChangeRepertoire(std::string_view chemin);  // 0, 03h, or 05h (may not be searched)
    // The host entry of a DOS path: 0, 02h, 03h or 05h. A component may be
    // a long name or a short alias.
    uint16_t Resout(std::string_view chemin, Destination& destination, bool avecCourt = false);
    // The short form of a path, with drive (7160h CL=01h): 0, 02h or 03h.
    uint16_t CheminCourt(std::string_view chemin, std::string& court);
    // The host directory of the current directory, or "".
    std::string RepertoireHoteCourant();
    // The DOS name of an entry of the current directory, by its host name;
    // "" when there is none.
    std::string NomDosCourant(const std::string& nomHote);

    // Find first: a pattern, with or without a directory before it.
    uint16_t CherchePremier(std::string_view motifComplet, uint16_t masque, FicheTrouvee& f, uint16_t& poignee);
    uint16_t ChercheSuivant(uint16_t poignee, FicheTrouvee& f) { return recherches_.Suivante(poignee, f); }
    uint16_t FermeRecherche(uint16_t poignee) { return recherches_.Ferme(poignee); }

    // The listings that a child started in the host directory repertoire
    // may take (a file's descriptor, or -1), and those that a parent gave.
    int TransmetListes(const std::string& repertoire) const { return listes_.Transmet(repertoire); }
    void RecoitListes(int fichier) { listes_.Recoit(fichier); }

private:
    void AjouteMontage(const std::string& dos, const std::string& hote);
    void PlaceDepart(const std::string& repertoire);
    bool NomDosDe(const std::string& repertoire, const std::string& nom, std::string& dos);
    bool CourtDepart(const Montage& m, const std::vector<std::string>& cible, std::size_t profondeur,
                     std::string& texte);
    CheminDos Courant(uint8_t lecteur) const;
    uint16_t Analyse(std::string_view chemin, CheminDos& resultat) const;
    uint16_t Atteint(const CheminDos& chemin, Destination& destination, bool avecCourt = false);
    int MontageDe(const CheminDos& chemin, std::size_t& profondeur) const;

    EtatDisques& etat_;
    CacheListes listes_;
    Recherches recherches_;
};

}  // namespace pc
