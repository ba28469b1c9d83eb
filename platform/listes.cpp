/*
 * Reads host directories into sorted listings and reuses them while stat reports the same
 * identity. CacheListes::Lit compares a fresh stat with the identity in the kept listing; on a
 * mismatch, or when the earlier read came too close to a change, it reads again and passes the
 * result to Garde. The Liste constructor settles names, order and aliases once, and Faits fills in
 * the facts later, entry by entry. Listings are shared pointers, so one dropped from the cache
 * lives on with its holders.
 */
#include "listes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <numeric>

#include "noms_dos.h"

namespace pc {

namespace {

constexpr std::size_t MaxListesGardees = 64;

bool Egaux(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Avant(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

IdentiteRepertoire IdentiteDe(const struct stat& st) {
    IdentiteRepertoire id;
    id.peripherique = st.st_dev;
    id.inode = st.st_ino;
    id.liens = st.st_nlink;
    id.taille = st.st_size;
    id.modification = st.st_mtim;
    id.changement = st.st_ctim;
    return id;
}

// A listing read while the directory could still change within the same
// timestamp cannot be trusted later. Whole-second timestamps (FAT and the
// like) need a wider margin than nanosecond ones.
bool Sure(const IdentiteRepertoire& id, const timespec& lecture) {
    // The later of the two times counts, since either kind of change alters the identity.
    const timespec m = Avant(id.modification, id.changement) ? id.changement : id.modification;
    // Four or more whole seconds apart exceeds both margins; a time ahead of the clock is refused
    // next.
    if (m.tv_sec < lecture.tv_sec - 3) return true;
    if (m.tv_sec > lecture.tv_sec) return false;
    // Changed at 10.0 s and read at 11.9 s: 1.9 s is within the 2 s margin, so false. Changed at
    // 10.5 s and read at 10.6 s: 100 ms exceeds 50 ms, so true.
    const int64_t marge = m.tv_nsec == 0 ? 2'000'000'000 : 50'000'000;
    const int64_t ecart = (lecture.tv_sec - m.tv_sec) * 1'000'000'000 + (lecture.tv_nsec - m.tv_nsec);
    return ecart > marge;
}

// Besides 03h and 05h, running out of file descriptors gives 04h.
uint16_t ErreurListe(int erreur) {
    if (erreur == EACCES || erreur == EPERM) return 0x05;
    if (erreur == EMFILE || erreur == ENFILE) return 0x04;
    return 0x03;
}

}  // namespace

bool IdentiteRepertoire::operator==(const IdentiteRepertoire& autre) const {
    return peripherique == autre.peripherique && inode == autre.inode && liens == autre.liens &&
           taille == autre.taille && Egaux(modification, autre.modification) &&
           Egaux(changement, autre.changement);
}

// cache sets the hidden attribute; Faits passes true for names that begin with a dot.
FaitsEntree LitFaits(const std::string& chemin, bool cache) {
    FaitsEntree f;
    struct stat st;
    // stat follows links, so a dangling link also returns with present false.
    if (stat(chemin.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return f;
    f.present = true;
    f.attributs = S_ISDIR(st.st_mode) ? attribut::Repertoire : attribut::Archive;
    if (cache) f.attributs |= attribut::Cache;
    if (access(chemin.c_str(), W_OK) != 0) f.attributs |= attribut::LectureSeule;
    f.taille = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    f.ecriture = st.st_mtim;
    f.acces = st.st_atim;
    return f;
}

std::string JointHote(const std::string& repertoire, std::string_view nom) {
    std::string chemin = repertoire;
    if (chemin.empty() || chemin.back() != '/') chemin += '/';
    chemin += nom;
    return chemin;
}

Liste::Liste(std::string chemin, const std::vector<std::string>& hotes) : chemin_(std::move(chemin)) {
    std::vector<std::string> dos = AttribueNoms(hotes);
    // Sorting indices instead of names keeps the link to hotes: ordre[k] is the host index of the
    // k-th entry.
    std::vector<std::size_t> ordre(hotes.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    std::sort(ordre.begin(), ordre.end(),
              [&](std::size_t a, std::size_t b) { return CompareNaturel(dos[a], dos[b]) < 0; });
    std::vector<std::string> tries;
    tries.reserve(ordre.size());
    for (std::size_t i : ordre) tries.push_back(std::move(dos[i]));
    // Aliases are assigned on the sorted names, so alias[k] belongs to tries[k], not to hotes[k].
    std::vector<std::string> alias = AttribueAlias(tries);
    entrees_.reserve(ordre.size());
    parNomPlie_.reserve(ordre.size());
    for (std::size_t k = 0; k < ordre.size(); ++k) {
        // The key must be made before the next line moves tries[k] away. If two names fold alike,
        // emplace keeps the first.
        parNomPlie_.emplace(Plie(tries[k]), k);
        entrees_.push_back({hotes[ordre[k]], std::move(tries[k]), std::move(alias[k]), false, {}});
    }
}

const FaitsEntree& Liste::Faits(std::size_t i) {
    EntreeListe& e = entrees_[i];
    if (!e.renseignee) {
        // front() needs a non-empty host name; those from readdir are.
        e.faits = LitFaits(JointHote(chemin_, e.hote), e.hote.front() == '.');
        e.renseignee = true;
    }
    return e.faits;
}

// nom is folded like the stored keys, so the lookup is by equality. The pointer stays valid while
// the Liste lives, because entrees_ does not grow after construction.
const EntreeListe* Liste::ParNomDos(std::string_view nom) const {
    const auto it = parNomPlie_.find(Plie(nom));
    return it == parNomPlie_.end() ? nullptr : &entrees_[it->second];
}

const EntreeListe* Liste::ParNomHote(std::string_view nom) const {
    // A linear search with an exact, case-sensitive comparison.
    for (const EntreeListe& e : entrees_) {
        if (e.hote == nom) return &e;
    }
    return nullptr;
}

std::shared_ptr<Liste> CacheListes::Lit(const std::string& chemin, uint16_t& erreur) {
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0) {
        erreur = ErreurListe(errno);
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        erreur = 0x03;
        return nullptr;
    }
    const auto gardee = listes_.find(chemin);
    // Both conditions are needed: an equal identity proves nothing if a change could have shared
    // the timestamp of the read.
    if (gardee != listes_.end() && gardee->second.liste->sure && gardee->second.liste->identite == IdentiteDe(st)) {
        gardee->second.usage = ++horloge_;
        return gardee->second.liste;
    }
    timespec lecture{};
    // Taken before the directory is opened, so a change made during the read is not mistaken for
    // an old one.
    clock_gettime(CLOCK_REALTIME_COARSE, &lecture);
    DIR* d = opendir(chemin.c_str());
    if (d == nullptr) {
        erreur = ErreurListe(errno);
        return nullptr;
    }
    struct stat ouvert;
    // Identity comes from the open directory, before any entry is read; a later change then shows
    // up as a difference at the next stat.
    const bool identifie = fstat(dirfd(d), &ouvert) == 0;
    std::vector<std::string> noms;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) noms.emplace_back(e->d_name);
    }
    closedir(d);
    auto liste = std::make_shared<Liste>(chemin, noms);
    // If fstat failed, sure stays false: the listing is returned but not reused.
    if (identifie) {
        liste->identite = IdentiteDe(ouvert);
        liste->sure = Sure(liste->identite, lecture);
    }
    Garde(chemin, liste);
    return liste;
}

void CacheListes::Garde(const std::string& chemin, std::shared_ptr<Liste> liste) {
    // Replacing a path already kept does not raise the count, so nothing is evicted then.
    if (listes_.size() >= MaxListesGardees && listes_.find(chemin) == listes_.end()) {
        // The smallest usage is the least recently used, as each hit or store takes a new value of
        // horloge_.
        const auto ancienne = std::min_element(listes_.begin(), listes_.end(), [](const auto& a, const auto& b) {
            return a.second.usage < b.second.usage;
        });
        listes_.erase(ancienne);
    }
    listes_[chemin] = {std::move(liste), ++horloge_};
}

}  // namespace pc
