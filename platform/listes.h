// Listings of host directories: every entry with its DOS name and short
// alias, in natural order of the DOS names. Listings are kept in process
// memory by host path and read again when the directory changes; the facts
// of an entry (type, size, times, attributes) are read on first use.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// What a search shows of an entry.
struct FaitsEntree {
    bool present = false;  // a file or a directory (links followed)
    uint8_t attributs = 0;
    uint64_t taille = 0;
    timespec ecriture{};
    timespec acces{};
};

// The facts of a host path; not present when it is gone or is neither a
// file nor a directory. point: "." or "..", never hidden.
FaitsEntree LitFaits(const std::string& chemin, bool point);

struct EntreeListe {
    std::string hote;
    std::string dos;
    std::string alias;
    bool renseignee = false;
    FaitsEntree faits;
};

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
    Liste(std::string chemin, const std::vector<std::string>& hotes);

    const std::string& Chemin() const { return chemin_; }
    std::size_t Taille() const { return entrees_.size(); }
    const EntreeListe& Entree(std::size_t i) const { return entrees_[i]; }
    // The facts of entry i, read now if never read.
    const FaitsEntree& Faits(std::size_t i);
    // The entry whose DOS name is nom as DOS compares names, or nullptr.
    const EntreeListe* ParNomDos(std::string_view nom) const;
    const EntreeListe* ParNomHote(std::string_view nom) const;

    IdentiteRepertoire identite;
    bool sure = false;  // the directory changed before it was read

private:
    std::string chemin_;
    std::vector<EntreeListe> entrees_;
    std::unordered_map<std::string, std::size_t> parNomPlie_;
};

// Joins a host directory and a name.
std::string JointHote(const std::string& repertoire, std::string_view nom);

class CacheListes {
public:
    // The listing of a host directory, or nullptr with a DOS error code
    // (03h, or 05h when it may not be read).
    std::shared_ptr<Liste> Lit(const std::string& chemin, uint16_t& erreur);

private:
    struct Gardee {
        std::shared_ptr<Liste> liste;
        uint64_t usage = 0;
    };
    void Garde(const std::string& chemin, std::shared_ptr<Liste> liste);

    std::unordered_map<std::string, Gardee> listes_;
    uint64_t horloge_ = 0;
};

}  // namespace pc
