// Listings of host directories: every entry with its DOS name and short
// alias, in natural order of the DOS names. Listings are kept in process
// memory by host path and read again when the directory changes. The type
// of an entry comes with the listing (links and unknown types aside); its
// other facts (size, times, read-only) are read on first use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "noms_dos.h"

namespace pc {

// DOS attribute bits.
namespace attribut {
inline constexpr uint8_t LectureSeule = 0x01;
inline constexpr uint8_t Cache = 0x02;
inline constexpr uint8_t Systeme = 0x04;
inline constexpr uint8_t Volume = 0x08;
inline constexpr uint8_t Repertoire = 0x10;
inline constexpr uint8_t Archive = 0x20;
}  // namespace attribut

// What a search shows of an entry; times in 100 ns units since 1601.
struct FaitsEntree {
    bool present = false;  // a file or a directory (links followed)
    uint8_t attributs = 0;
    uint64_t taille = 0;
    uint64_t ecriture = 0;
    uint64_t acces = 0;
};

// 100 ns units since 1601-01-01.
uint64_t EnTempsFichier(const timespec& t);

// An entry of a listing; its host and DOS names stand in the listing's
// block of names.
struct EntreeListe {
    uint32_t hote = 0;  // offset in the block
    uint16_t longueurHote = 0;
    uint8_t longueurDos = 0;
    bool dosAPart : 1 = false;    // the DOS name follows the host name's zero; else it is the host name
    bool typeConnu : 1 = false;   // faits holds present and the directory and hidden bits
    bool renseignee : 1 = false;  // faits holds everything
    FaitsEntree faits;

    std::size_t Dos() const { return dosAPart ? std::size_t{hote} + longueurHote + 1 : hote; }
};

inline constexpr std::size_t PasDEntree = SIZE_MAX;

struct IdentiteRepertoire {
    dev_t peripherique = 0;
    ino_t inode = 0;
    nlink_t liens = 0;
    off_t taille = 0;
    timespec modification{};
    timespec changement{};
    bool operator==(const IdentiteRepertoire& autre) const;
};

class Liste {
public:
    // The listing of the directory open as descripteur, which it keeps:
    // its names, each followed by a zero, and their dirent types. For a
    // search, the facts are read while the DOS names are made.
    Liste(std::string chemin, int descripteur, std::string hotes, const std::vector<unsigned char>& types,
          bool recherche);
    // A listing that a parent program wrote with Ecrit, read from its file
    // at position: the same names, order, aliases and facts. nullptr when
    // the file does not hold a whole listing.
    static std::shared_ptr<Liste> Relit(std::string chemin, int descripteur, int fichier, uint64_t position,
                                        uint64_t taille);
    ~Liste();
    Liste(const Liste&) = delete;
    Liste& operator=(const Liste&) = delete;

    const std::string& Chemin() const { return chemin_; }
    std::size_t Taille() const { return entrees_.size(); }
    // The names of entry i; the host name is followed by a zero.
    std::string_view Hote(std::size_t i) const { return {noms_.data() + entrees_[i].hote, entrees_[i].longueurHote}; }
    std::string_view Dos(std::size_t i) const { return {noms_.data() + entrees_[i].Dos(), entrees_[i].longueurDos}; }
    std::string_view Alias(std::size_t i) const { return alias_[i].Vue(); }
    // FinPliee of entry i's DOS name.
    uint32_t Fin(std::size_t i);
    // What the listing tells of entry i: whether it is present and its
    // directory and hidden bits (links and unknown types read now).
    const FaitsEntree& Apercu(std::size_t i);
    // The facts of entry i, read now if never read.
    const FaitsEntree& Faits(std::size_t i);
    // Before a search: a long listing reads the facts of all its entries
    // now, in parallel; a short one reads each as a search reaches it, so
    // that an entry gone meanwhile is left out.
    void PrepareRecherche();
    // The facts of a name of the directory, "." and ".." included, read
    // now; hidden when cache.
    FaitsEntree FaitsDe(const char* nom, bool cache) const;
    // The entry whose DOS name is nom as DOS compares names, or PasDEntree.
    std::size_t ParNomDos(std::string_view nom) const;
    std::size_t ParNomHote(std::string_view nom) const;
    std::size_t ParAlias(std::string_view nom) const;

    // Appends the listing to a file, for Relit; false when it failed.
    bool Ecrit(int fichier) const;

    IdentiteRepertoire identite;
    bool sure = false;  // the directory changed before it was read

private:
    Liste(std::string chemin, int descripteur);
    void LitMontage();
    struct NomDistinct {
        uint32_t hote;  // where its entry's host name begins
        std::string_view dos;
    };
    std::vector<NomDistinct> Distincts(const std::vector<std::string_view>& dos);
    void Range(const std::vector<NomDistinct>& distincts);
    // Through the directory open as repertoire.
    const FaitsEntree& Renseigne(std::size_t i, int repertoire);
    // The facts of entries [debut, fin), on the calling thread.
    void Renseigne(std::size_t debut, std::size_t fin);
    FaitsEntree FaitsDe(const char* nom, bool cache, int repertoire) const;
    bool Ecrivable(const char* nom, const struct statx& st, int repertoire) const;

    std::string chemin_;
    int descripteur_;
    uid_t utilisateur_;     // the real user, whom access() asks for
    uint64_t montage_ = 0;  // the directory's mount, 0 when unknown
    bool montageEcrivable_ = false;
    bool toutRenseigne_ = false;
    std::string noms_;  // the block of names
    std::vector<EntreeListe> entrees_;
    std::vector<pc::Alias> alias_;  // of each entry
    std::vector<uint32_t> fins_;    // of each entry, made at the first Fin
};

// The last four characters of a name as DOS folds them, the last one in
// the high byte; zeros before a shorter name.
uint32_t FinPliee(std::string_view nom);

// Joins a host directory and a name.
std::string JointHote(const std::string& repertoire, std::string_view nom);

// Starts reading the directory at chemin, with the facts a search wants,
// on the pool when it looks large enough: the first CacheListes that
// wants it as it still is takes it.
void PrepareListe(const std::string& chemin);

// Listings go from a program to the child it starts through a file: the
// child takes the listing of a directory from there, as long as the
// directory is as it was, instead of reading it again.
class CacheListes {
public:
    CacheListes() = default;
    ~CacheListes();
    CacheListes(const CacheListes&) = delete;
    CacheListes& operator=(const CacheListes&) = delete;

    // The listing of a host directory, or nullptr with a DOS error code
    // (03h, or 05h when it may not be read); read for a search or to walk
    // a path.
    std::shared_ptr<Liste> Lit(const std::string& chemin, uint16_t& erreur, bool recherche = false);
    // For a walk through a directory to its entry whose DOS name DOS takes
    // as nom: its listing, where one is kept or handed by the parent, or
    // where only a listing tells the entry (a numbered name or an alias);
    // otherwise nullptr with erreur 0 and that entry's host and DOS names,
    // from the names alone. Those are kept while the directory is as it was
    // read, unless it changed a moment before.
    std::shared_ptr<Liste> Traverse(const std::string& chemin, std::string_view nom, uint16_t& erreur,
                                    std::string& hote, std::string& dos);

    // A new file (its descriptor, or -1) that holds the listings of
    // repertoire and of the directories above it that can still serve.
    int Transmet(const std::string& repertoire) const;
    // Takes the listings of a file that Transmet made, which it keeps open.
    void Recoit(int fichier);

private:
    struct Transmise {
        IdentiteRepertoire identite;
        uint64_t position = 0;  // of the listing in the file
    };
    std::shared_ptr<Liste> Reprend(const std::string& chemin, const IdentiteRepertoire& identite);

    // The listing kept of a directory as stat shows it, while it can serve.
    std::shared_ptr<Liste> Servable(const std::string& chemin, const struct stat& st);
    // Lit for a directory that stat has shown, that none kept can serve.
    std::shared_ptr<Liste> Nouvelle(const std::string& chemin, const struct stat& st, uint16_t& erreur, bool recherche);

    struct Gardee {
        std::shared_ptr<Liste> liste;
        uint64_t usage = 0;
    };
    void Garde(const std::string& chemin, std::shared_ptr<Liste> liste);

    // A step of a walk, found from the names alone.
    struct Pas {
        IdentiteRepertoire identite;
        std::string hote, dos;
    };
    bool PasGarde(const std::string& cle, const struct stat& st, std::string& hote, std::string& dos) const;
    void GardePas(std::string cle, const IdentiteRepertoire& identite, const std::string& hote, const std::string& dos);

    std::unordered_map<std::string, Gardee> listes_;
    uint64_t horloge_ = 0;
    int transmises_ = -1;  // the file of the parent's listings
    uint64_t tailleTransmises_ = 0;
    std::unordered_map<std::string, Transmise> offertes_;
    std::unordered_map<std::string, Pas> pas_;  // by directory and name
};

}  // namespace pc
