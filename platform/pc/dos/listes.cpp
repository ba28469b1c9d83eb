#include "listes.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "lecture_noms.h"
#include "noms_dos.h"
#include "parallele.h"

namespace pc {

namespace {

constexpr std::size_t MaxListesGardees = 64;
constexpr std::size_t MaxPasGardes = 256;
constexpr std::size_t EntreesParFil = 1024;   // below this, a run costs more than it saves
constexpr std::size_t EntreesRendues = 8192;  // from this, a listing gives back the pages it freed
// A stat costs about a microsecond, a wake-up of the pool's threads some
// tens: facts are read in parallel from far fewer entries than names are
// made.
constexpr std::size_t FaitsParFil = 128;
constexpr std::size_t FaitsEnParallele = 4 * FaitsParFil;
// ext4 takes some 34 bytes a directory entry: from a directory's size, the
// threads that will read its facts start before its names are read.
constexpr off_t OctetsParEntree = 34;
// From this many entries, the start directory is read ahead, while the
// machine starts.
constexpr off_t EntreesEnAvance = 128;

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
    const timespec m = Avant(id.modification, id.changement) ? id.changement : id.modification;
    if (m.tv_sec < lecture.tv_sec - 3) return true;
    if (m.tv_sec > lecture.tv_sec) return false;
    const int64_t marge = m.tv_nsec == 0 ? 2'000'000'000 : 50'000'000;
    const int64_t ecart = (lecture.tv_sec - m.tv_sec) * 1'000'000'000 + (lecture.tv_nsec - m.tv_nsec);
    return ecart > marge;
}

constexpr unsigned MasqueFaits =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_MNT_ID;

uint64_t EnTemps(const statx_timestamp& t) {
    timespec r{};
    r.tv_sec = t.tv_sec;
    r.tv_nsec = t.tv_nsec;
    return EnTempsFichier(r);
}

uint8_t Attributs(bool repertoire, bool cache) {
    const uint8_t genre = repertoire ? attribut::Repertoire : attribut::Archive;
    return static_cast<uint8_t>(genre | (cache ? attribut::Cache : 0));
}

// An entry with what its dirent type tells; links and unknown types tell
// nothing of what the entry is.
EntreeListe NouvelleEntree(std::string_view hote, unsigned char type) {
    EntreeListe e;
    e.longueurHote = static_cast<uint16_t>(hote.size());
    e.typeConnu = type != DT_LNK && type != DT_UNKNOWN;
    e.faits.present = type == DT_REG || type == DT_DIR;
    e.faits.attributs = Attributs(type == DT_DIR, hote.front() == '.');
    return e;
}

// The names of a block, each followed by a zero.
std::vector<std::string_view> Vues(const std::string& bloc, std::size_t nombre) {
    std::vector<std::string_view> vues;
    vues.reserve(nombre);
    for (std::size_t debut = 0; debut < bloc.size();) {
        const std::size_t fin = bloc.find('\0', debut);
        vues.emplace_back(bloc.data() + debut, fin - debut);
        debut = fin + 1;
    }
    return vues;
}

bool Ascii(std::string_view nom) {
    return std::all_of(nom.begin(), nom.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Of the names of a block (each followed by a zero) whose DOS form DOS
// takes as nom, the one that keeps that form, as AttribueNoms gives it: an
// intact name before one that had to change, then the first in byte order.
// nom holds no '~', so that no numbered form is nom.
bool Designe(const std::string& bloc, std::string_view nom, std::string& hote, std::string& dos) {
    std::string_view choisi;
    bool intact = false;
    for (std::size_t debut = 0; debut < bloc.size();) {
        const std::size_t fin = bloc.find('\0', debut);
        const std::string_view h(bloc.data() + debut, fin - debut);
        debut = fin + 1;
        // A DOS form is never longer than its host name, and has the length
        // of an ASCII one that DOS's bound does not cut.
        if (h.size() < nom.size() || (h.size() > nom.size() && h.size() <= LongueurNomDos && Ascii(h))) continue;
        NomNettoye forme = NettoieNom(h);
        if (!MemeNomDos(forme.nom, nom)) continue;
        if (!choisi.empty() && (intact > forme.intact || (intact == forme.intact && choisi < h))) continue;
        choisi = h;
        intact = forme.intact;
        dos = std::move(forme.nom);
    }
    if (!choisi.empty()) hote = choisi;
    return !choisi.empty();
}

// Element k takes the place of element ordre[k].
template <typename T>
void Permute(std::vector<T>& elements, std::vector<uint32_t> ordre) {
    for (uint32_t k = 0; k < ordre.size(); ++k) {
        if (ordre[k] == k) continue;
        T premier = std::move(elements[k]);
        uint32_t j = k;
        for (uint32_t suivant = ordre[j]; suivant != k; suivant = ordre[j]) {
            elements[j] = std::move(elements[suivant]);
            ordre[j] = j;
            j = suivant;
        }
        elements[j] = std::move(premier);
        ordre[j] = j;
    }
}

// A long listing gives the pages that its freed temporaries held back to
// the system, so that they do not add up with the next ones; a short one
// leaves them for the next allocations.
void RendMemoire(std::size_t entrees) {
    if (entrees >= EntreesRendues) malloc_trim(0);
}

// The file of handed listings: this head, then each listing as its head,
// its path, its entries, its aliases and its block of names; then each
// step of a walk as its head, its key, its host and its DOS name.
constexpr uint32_t MagieTransmises = 0x4C5A5632;  // "2VZL"

struct EnTeteTransmises {
    uint32_t magie = MagieTransmises;
    uint32_t tailleEntree = sizeof(EntreeListe);
    uint32_t tailleAlias = sizeof(pc::Alias);
    uint32_t nombre = 0;
    uint32_t nombrePas = 0;
};

struct EnTetePas {
    uint32_t cle = 0, hote = 0, dos = 0;
    IdentiteRepertoire identite;
};

struct EnTeteTransmise {
    uint64_t chemin = 0, entrees = 0, noms = 0;
    uint64_t toutRenseigne = 0;
    IdentiteRepertoire identite;
};

static_assert(sizeof(EntreeListe) == 40);  // its small fields share one word
static_assert(std::is_trivially_copyable_v<EntreeListe> && std::is_trivially_copyable_v<Alias> &&
              std::is_trivially_copyable_v<EnTeteTransmise> && std::is_trivially_copyable_v<EnTetePas>);

bool EcritTout(int fichier, const void* octets, std::size_t taille) {
    const auto* p = static_cast<const char*>(octets);
    while (taille > 0) {
        const ssize_t n = write(fichier, p, taille);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        taille -= static_cast<std::size_t>(n);
    }
    return true;
}

bool LitA(int fichier, void* octets, std::size_t taille, uint64_t position) {
    auto* p = static_cast<char*>(octets);
    while (taille > 0) {
        const ssize_t n = pread(fichier, p, taille, static_cast<off_t>(position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        taille -= static_cast<std::size_t>(n);
        position += static_cast<uint64_t>(n);
    }
    return true;
}

// The bytes a listing takes in the file after its head, or 0 when they
// would pass taille.
uint64_t Etendue(const EnTeteTransmise& t, uint64_t taille) {
    const uint64_t parEntree = sizeof(EntreeListe) + sizeof(pc::Alias);
    if (t.chemin > taille || t.noms > taille || t.entrees > taille / parEntree) return 0;
    const uint64_t etendue = t.chemin + t.entrees * parEntree + t.noms;
    return etendue <= taille ? etendue : 0;
}

// The directory repertoire is chemin or lies below it.
bool Contient(const std::string& chemin, const std::string& repertoire) {
    if (repertoire.compare(0, chemin.size(), chemin) != 0) return false;
    return repertoire.size() == chemin.size() || chemin.back() == '/' || repertoire[chemin.size()] == '/';
}

// A name that a directory may hold: a walk joins it to a path.
bool NomDEntree(std::string_view nom) {
    return !nom.empty() && nom != "." && nom != ".." && nom.find_first_of(std::string_view("/\0", 2)) == nom.npos;
}

uint16_t ErreurListe(int erreur) {
    if (erreur == EACCES || erreur == EPERM) return 0x05;
    if (erreur == EMFILE || erreur == ENFILE) return 0x04;
    return 0x03;
}

}  // namespace

bool IdentiteRepertoire::operator==(const IdentiteRepertoire& autre) const {
    return peripherique == autre.peripherique && inode == autre.inode && liens == autre.liens &&
           taille == autre.taille && Egaux(modification, autre.modification) && Egaux(changement, autre.changement);
}

uint64_t EnTempsFichier(const timespec& t) {
    constexpr int64_t Depuis1601 = 11'644'473'600;
    constexpr uint64_t ParSeconde = 10'000'000;
    if (t.tv_sec < -Depuis1601) return 0;
    const auto secondes = static_cast<uint64_t>(t.tv_sec + Depuis1601);
    if (secondes >= std::numeric_limits<uint64_t>::max() / ParSeconde) return std::numeric_limits<uint64_t>::max();
    return secondes * ParSeconde + static_cast<uint64_t>(t.tv_nsec) / 100;
}

namespace {

// The threads for the facts of a directory of st_size bytes, and for its
// names where they are made in parallel too.
void PrepareFaits(const struct stat& st) {
    const auto entrees = static_cast<std::size_t>(st.st_size / OctetsParEntree);
    if (entrees >= 2 * EntreesParFil) PrepareParallele();
    else if (entrees >= FaitsEnParallele) PrepareParallele(entrees, FaitsParFil);
}

// The directory read now; nullptr with a DOS error when it cannot be.
std::shared_ptr<Liste> LitListe(const std::string& chemin, uint16_t& erreur, bool recherche) {
    timespec lecture{};
    clock_gettime(CLOCK_REALTIME_COARSE, &lecture);
    const int descripteur = open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat ouvert;
    const bool identifie = descripteur >= 0 && fstat(descripteur, &ouvert) == 0;
    std::string noms;
    std::vector<unsigned char> types;
    const bool lus = descripteur >= 0 && LitNoms(descripteur, identifie ? ouvert.st_size : 0, noms, types);
    // Offsets in the block are 32-bit: it holds each host name with its
    // zero and at most one DOS name, of at most 11 bytes more.
    if (!lus || 2 * noms.size() + 16 * types.size() > std::numeric_limits<uint32_t>::max()) {
        erreur = lus ? 0x08 : ErreurListe(errno);
        if (descripteur >= 0) close(descripteur);
        return nullptr;
    }
    auto liste = std::make_shared<Liste>(chemin, descripteur, std::move(noms), types, recherche);
    if (identifie) {
        liste->identite = IdentiteDe(ouvert);
        liste->sure = Sure(liste->identite, lecture);
    }
    return liste;
}

// A listing read on the pool ahead of its first use; liste is set once
// lecture is waited for.
struct ListeEnAvance {
    std::string chemin;
    std::shared_ptr<Liste> liste;
    std::optional<Tranches> lecture;
};

ListeEnAvance* enAvance = nullptr;  // never freed: the pool may still read it as the process ends

// The listing read ahead for chemin while the directory is as it was read.
// The first search elsewhere lets it go.
std::shared_ptr<Liste> PrendEnAvance(const std::string& chemin, const IdentiteRepertoire& identite, bool recherche) {
    if (enAvance == nullptr || !enAvance->lecture || (enAvance->chemin != chemin && !recherche)) return nullptr;
    enAvance->lecture.reset();
    if (enAvance->chemin != chemin) {
        enAvance->liste = nullptr;
        return nullptr;
    }
    std::shared_ptr<Liste> liste = std::move(enAvance->liste);
    return liste && liste->identite == identite ? liste : nullptr;
}

}  // namespace

// By its real path, as the drives reach it.
void PrepareListe(const std::string& chemin) {
    struct stat st;
    char* const vrai = realpath(chemin.c_str(), nullptr);
    const std::string reel = vrai != nullptr ? vrai : "";
    std::free(vrai);
    if (reel.empty() || stat(reel.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    PrepareFaits(st);
    if (st.st_size < OctetsParEntree * EntreesEnAvance) return;
    if (enAvance == nullptr) enAvance = new ListeEnAvance;
    ListeEnAvance& a = *enAvance;
    a.lecture.reset();
    a.liste = nullptr;
    a.chemin = reel;
    a.lecture.emplace(
        1, 1,
        [&a](std::size_t, std::size_t) {
            uint16_t erreur = 0;
            a.liste = LitListe(a.chemin, erreur, true);
        },
        true);
}

std::string JointHote(const std::string& repertoire, std::string_view nom) {
    std::string chemin = repertoire;
    if (chemin.empty() || chemin.back() != '/') chemin += '/';
    chemin += nom;
    return chemin;
}

// The entries first stand in the order of the host listing, where the
// facts are read for a search while the DOS names, their order and the
// aliases are made; then they take the natural order.
Liste::Liste(std::string chemin, int descripteur, std::string hotes, const std::vector<unsigned char>& types,
             bool recherche)
    : chemin_(std::move(chemin)), descripteur_(descripteur), utilisateur_(getuid()), noms_(std::move(hotes)) {
    LitMontage();
    std::vector<std::string_view> vues = Vues(noms_, types.size());
    entrees_.resize(vues.size());
    ParTranches(vues.size(), EntreesParFil, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) {
            entrees_[i] = NouvelleEntree(vues[i], types[i]);
            entrees_[i].hote = static_cast<uint32_t>(vues[i].data() - noms_.data());
        }
    });
    std::optional<Tranches> lecture;
    if (recherche && entrees_.size() >= FaitsEnParallele) {
        toutRenseigne_ = true;
        lecture.emplace(entrees_.size(), FaitsParFil,
                        [this](std::size_t debut, std::size_t fin) { Renseigne(debut, fin); });
    }
    NomsDos dos = AttribueNoms(vues);
    std::vector<std::string_view>().swap(vues);  // its room given back before the sort
    RendMemoire(entrees_.size());
    std::vector<uint32_t> ordre = OrdreNaturel(dos.noms);
    RendMemoire(entrees_.size());
    std::vector<std::string_view>& rangees = dos.noms;  // put in the natural order
    Permute(rangees, ordre);
    alias_ = AttribueAlias(rangees);
    if (lecture) lecture->Attend();
    Permute(entrees_, std::move(ordre));
    const std::vector<NomDistinct> distincts = Distincts(rangees);
    std::vector<std::string_view>().swap(rangees);
    RendMemoire(entrees_.size());
    Range(distincts);
}

// Each entry's DOS name length, and whether it is not its host name: those
// DOS names, in the order of the block they stand in now.
std::vector<Liste::NomDistinct> Liste::Distincts(const std::vector<std::string_view>& dos) {
    std::vector<NomDistinct> distincts;
    for (std::size_t i = 0; i < entrees_.size(); ++i) {
        EntreeListe& e = entrees_[i];
        e.longueurDos = static_cast<uint8_t>(dos[i].size());
        e.dosAPart = dos[i].data() != noms_.data() + e.hote;
        if (e.dosAPart) distincts.push_back({e.hote, dos[i]});
    }
    std::sort(distincts.begin(), distincts.end(),
              [](const NomDistinct& a, const NomDistinct& b) { return a.hote < b.hote; });
    return distincts;
}

// The names in a new block in the natural order of the entries (so that a
// search walks it straight): each host name with its zero, then the DOS
// name where it is not the host name, taken from distincts.
void Liste::Range(const std::vector<NomDistinct>& distincts) {
    uint32_t place = 0;
    std::vector<uint32_t> debuts(entrees_.size());
    for (std::size_t k = 0; k < entrees_.size(); ++k) {
        const EntreeListe& e = entrees_[k];
        debuts[k] = std::exchange(place, place + e.longueurHote + 1 + (e.dosAPart ? e.longueurDos : 0));
    }
    std::string bloc(place, '\0');
    ParTranches(entrees_.size(), EntreesParFil, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t k = debut; k < fin; ++k) {
            EntreeListe& e = entrees_[k];
            noms_.copy(bloc.data() + debuts[k], e.longueurHote, e.hote);
            if (e.dosAPart) {
                const auto d = std::lower_bound(distincts.begin(), distincts.end(), e.hote,
                                                [](const NomDistinct& n, uint32_t hote) { return n.hote < hote; });
                d->dos.copy(bloc.data() + debuts[k] + e.longueurHote + 1, d->dos.size());
            }
            e.hote = debuts[k];
        }
    });
    noms_ = std::move(bloc);
}

Liste::Liste(std::string chemin, int descripteur)
    : chemin_(std::move(chemin)), descripteur_(descripteur), utilisateur_(getuid()) {}

Liste::~Liste() { close(descripteur_); }

bool Liste::Ecrit(int fichier) const {
    EnTeteTransmise t;
    t.chemin = chemin_.size();
    t.entrees = entrees_.size();
    t.noms = noms_.size();
    t.toutRenseigne = toutRenseigne_;
    t.identite = identite;
    return EcritTout(fichier, &t, sizeof t) && EcritTout(fichier, chemin_.data(), chemin_.size()) &&
           EcritTout(fichier, entrees_.data(), entrees_.size() * sizeof(EntreeListe)) &&
           EcritTout(fichier, alias_.data(), alias_.size() * sizeof(pc::Alias)) &&
           EcritTout(fichier, noms_.data(), noms_.size());
}

// Every name lies in the block, each host name not empty and followed by
// its zero, each alias in its room. The facts that the parent has read
// come too: they hold while the directory does, as in the parent's cache.
std::shared_ptr<Liste> Liste::Relit(std::string chemin, int descripteur, int fichier, uint64_t position,
                                    uint64_t taille) {
    std::shared_ptr<Liste> liste(new Liste(std::move(chemin), descripteur));
    EnTeteTransmise t;
    if (position > taille || taille - position < sizeof t || !LitA(fichier, &t, sizeof t, position)) return nullptr;
    position += sizeof t;
    if (Etendue(t, taille - position) == 0) return nullptr;
    position += t.chemin;
    liste->entrees_.resize(t.entrees);
    liste->alias_.resize(t.entrees);
    liste->noms_.resize(t.noms);
    const uint64_t octetsEntrees = t.entrees * sizeof(EntreeListe), octetsAlias = t.entrees * sizeof(pc::Alias);
    if (!LitA(fichier, liste->entrees_.data(), octetsEntrees, position) ||
        !LitA(fichier, liste->alias_.data(), octetsAlias, position + octetsEntrees) ||
        !LitA(fichier, liste->noms_.data(), t.noms, position + octetsEntrees + octetsAlias)) {
        return nullptr;
    }
    const std::string& noms = liste->noms_;
    for (std::size_t k = 0; k < liste->entrees_.size(); ++k) {
        const EntreeListe& e = liste->entrees_[k];
        const bool valide = e.longueurHote > 0 && uint64_t{e.hote} + e.longueurHote < noms.size() &&
                            noms[e.hote + e.longueurHote] == '\0' && e.Dos() + e.longueurDos <= noms.size() &&
                            liste->alias_[k].longueur <= sizeof liste->alias_[k].texte;
        if (!valide) return nullptr;
    }
    liste->LitMontage();
    liste->toutRenseigne_ = t.toutRenseigne != 0;
    liste->identite = t.identite;
    liste->sure = true;
    return liste;
}

// The mount of the directory, and whether it may be written at all.
void Liste::LitMontage() {
    struct statx st;
    if (statx(descripteur_, "", AT_EMPTY_PATH, STATX_MNT_ID, &st) == 0 && (st.stx_mask & STATX_MNT_ID) != 0) {
        montage_ = st.stx_mnt_id;
    }
    struct statvfs vfs;
    montageEcrivable_ = fstatvfs(descripteur_, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) == 0;
}

uint32_t FinPliee(std::string_view nom) {
    uint32_t fin = 0;
    for (std::size_t j = 0; j < std::min<std::size_t>(4, nom.size()); ++j)
        fin |= uint32_t{Plie(static_cast<uint8_t>(nom[nom.size() - 1 - j]))} << (8 * (3 - j));
    return fin;
}

uint32_t Liste::Fin(std::size_t i) {
    if (fins_.size() != entrees_.size()) {
        fins_.resize(entrees_.size());
        for (std::size_t k = 0; k < entrees_.size(); ++k) fins_[k] = FinPliee(Dos(k));
    }
    return fins_[i];
}

const FaitsEntree& Liste::Apercu(std::size_t i) { return entrees_[i].typeConnu ? entrees_[i].faits : Faits(i); }

const FaitsEntree& Liste::Faits(std::size_t i) { return Renseigne(i, descripteur_); }

const FaitsEntree& Liste::Renseigne(std::size_t i, int repertoire) {
    EntreeListe& e = entrees_[i];
    if (!e.renseignee) {
        e.faits = FaitsDe(Hote(i).data(), Hote(i).front() == '.', repertoire);
        e.typeConnu = e.renseignee = true;
    }
    return e.faits;
}

void Liste::PrepareRecherche() {
    if (toutRenseigne_ || entrees_.size() < FaitsEnParallele) return;
    toutRenseigne_ = true;
    ParTranches(entrees_.size(), FaitsParFil, [this](std::size_t debut, std::size_t fin) { Renseigne(debut, fin); });
}

// Each thread reads through a descriptor of its own: threads that share
// one contend for its reference count in the kernel.
void Liste::Renseigne(std::size_t debut, std::size_t fin) {
    const int propre = openat(descripteur_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = debut; i < fin; ++i) Renseigne(i, propre >= 0 ? propre : descripteur_);
    if (propre >= 0) close(propre);
}

FaitsEntree Liste::FaitsDe(const char* nom, bool cache) const { return FaitsDe(nom, cache, descripteur_); }

// Links followed; not present when the entry is gone or is neither a file
// nor a directory.
FaitsEntree Liste::FaitsDe(const char* nom, bool cache, int repertoire) const {
    FaitsEntree f;
    struct statx st;
    if (statx(repertoire, nom, AT_NO_AUTOMOUNT, MasqueFaits, &st) != 0 ||
        !(S_ISREG(st.stx_mode) || S_ISDIR(st.stx_mode))) {
        return f;
    }
    f.present = true;
    f.attributs = Attributs(S_ISDIR(st.stx_mode), cache);
    if (!Ecrivable(nom, st, repertoire)) f.attributs |= attribut::LectureSeule;
    f.taille = S_ISREG(st.stx_mode) ? st.stx_size : 0;
    f.ecriture = EnTemps(st.stx_mtime);
    f.acces = EnTemps(st.stx_atime);
    return f;
}

// Whether the user may write the entry. The owner's write bit answers alone
// where nothing else may refuse (the directory's own writable mount, not
// immutable); otherwise the kernel answers.
bool Liste::Ecrivable(const char* nom, const struct statx& st, int repertoire) const {
    const bool memeMontage = montage_ != 0 && (st.stx_mask & STATX_MNT_ID) != 0 && st.stx_mnt_id == montage_;
    const bool immuable = (st.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
    if (montageEcrivable_ && memeMontage && !immuable && st.stx_uid == utilisateur_ && (st.stx_mode & S_IWUSR) != 0) {
        return true;
    }
    return faccessat(repertoire, nom, W_OK, 0) == 0;
}

// Entries are in the order of their natural keys; names that DOS takes
// as the same have the same key.
std::size_t Liste::ParNomDos(std::string_view nom) const {
    const std::string cle = CleNaturelle(nom);
    std::size_t debut = 0, fin = entrees_.size();
    while (debut < fin) {
        const std::size_t milieu = debut + (fin - debut) / 2;
        if (CleNaturelle(Dos(milieu)) < cle) debut = milieu + 1;
        else fin = milieu;
    }
    for (std::size_t k = debut; k < entrees_.size() && CleNaturelle(Dos(k)) == cle; ++k) {
        if (MemeNomDos(Dos(k), nom)) return k;
    }
    return PasDEntree;
}

std::size_t Liste::ParAlias(std::string_view nom) const {
    for (std::size_t k = 0; k < entrees_.size(); ++k) {
        if (MemeNomDos(Alias(k), nom)) return k;
    }
    return PasDEntree;
}

std::size_t Liste::ParNomHote(std::string_view nom) const {
    for (std::size_t k = 0; k < entrees_.size(); ++k) {
        if (Hote(k) == nom) return k;
    }
    return PasDEntree;
}

std::shared_ptr<Liste> CacheListes::Lit(const std::string& chemin, uint16_t& erreur, bool recherche) {
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0) {
        erreur = ErreurListe(errno);
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        erreur = 0x03;
        return nullptr;
    }
    if (auto gardee = Servable(chemin, st)) return gardee;
    return Nouvelle(chemin, st, erreur, recherche);
}

std::shared_ptr<Liste> CacheListes::Nouvelle(const std::string& chemin, const struct stat& st, uint16_t& erreur,
                                             bool recherche) {
    if (auto transmise = Reprend(chemin, IdentiteDe(st))) {
        Garde(chemin, transmise);
        return transmise;
    }
    // A listing that can no longer serve goes before the new one is made,
    // so that the two are not held at once (unless a search still uses it).
    listes_.erase(chemin);
    auto liste = PrendEnAvance(chemin, IdentiteDe(st), recherche);
    if (!liste) {
        if (recherche) PrepareFaits(st);
        liste = LitListe(chemin, erreur, recherche);
    }
    if (liste) Garde(chemin, liste);
    return liste;
}

std::shared_ptr<Liste> CacheListes::Servable(const std::string& chemin, const struct stat& st) {
    const auto gardee = listes_.find(chemin);
    if (gardee == listes_.end() || !gardee->second.liste->sure || !(gardee->second.liste->identite == IdentiteDe(st))) {
        return nullptr;
    }
    gardee->second.usage = ++horloge_;
    return gardee->second.liste;
}

// A walk needs one name: the names are read, and only the candidates for
// nom get their DOS form.
std::shared_ptr<Liste> CacheListes::Traverse(const std::string& chemin, std::string_view nom, uint16_t& erreur,
                                             std::string& hote, std::string& dos) {
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Lit(chemin, erreur);
    if (auto gardee = Servable(chemin, st)) return gardee;
    if (nom.empty() || nom.find('~') != std::string_view::npos || offertes_.count(chemin) != 0) {
        return Nouvelle(chemin, st, erreur, false);
    }
    listes_.erase(chemin);  // one kept can no longer serve
    std::string cle = chemin;
    cle.append(1, '\0').append(nom);
    erreur = 0;
    if (PasGarde(cle, st, hote, dos)) return nullptr;
    timespec lecture{};
    clock_gettime(CLOCK_REALTIME_COARSE, &lecture);
    const int descripteur = open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string noms;
    std::vector<unsigned char> types;
    const bool lus = descripteur >= 0 && LitNoms(descripteur, st.st_size, noms, types);
    if (descripteur >= 0) close(descripteur);
    if (!lus || !Designe(noms, nom, hote, dos)) return Nouvelle(chemin, st, erreur, false);
    if (Sure(IdentiteDe(st), lecture)) GardePas(std::move(cle), IdentiteDe(st), hote, dos);
    return nullptr;
}

bool CacheListes::PasGarde(const std::string& cle, const struct stat& st, std::string& hote, std::string& dos) const {
    const auto pas = pas_.find(cle);
    if (pas == pas_.end() || !(pas->second.identite == IdentiteDe(st))) return false;
    hote = pas->second.hote;
    dos = pas->second.dos;
    return true;
}

void CacheListes::GardePas(std::string cle, const IdentiteRepertoire& identite, const std::string& hote,
                           const std::string& dos) {
    if (pas_.size() >= MaxPasGardes) pas_.clear();
    pas_[std::move(cle)] = {identite, hote, dos};
}

CacheListes::~CacheListes() {
    if (transmises_ >= 0) close(transmises_);
}

int CacheListes::Transmet(const std::string& repertoire) const {
    std::vector<const Liste*> choisies;
    for (const auto& [chemin, gardee] : listes_) {
        if (gardee.liste->sure && Contient(chemin, repertoire)) choisies.push_back(gardee.liste.get());
    }
    std::vector<std::pair<const std::string*, const Pas*>> pas;
    for (const auto& [cle, p] : pas_) {
        if (Contient(cle.substr(0, cle.find('\0')), repertoire)) pas.emplace_back(&cle, &p);
    }
    if (choisies.empty() && pas.empty()) return -1;
    // Above the descriptors that a child's are moved to.
    const int cree = memfd_create("vizlot-listes", MFD_CLOEXEC);
    const int fichier = cree < 0 ? -1 : fcntl(cree, F_DUPFD_CLOEXEC, 10);
    if (cree >= 0) close(cree);
    if (fichier < 0) return -1;
    EnTeteTransmises t;
    t.nombre = static_cast<uint32_t>(choisies.size());
    t.nombrePas = static_cast<uint32_t>(pas.size());
    bool ecrit = EcritTout(fichier, &t, sizeof t);
    for (const Liste* liste : choisies) ecrit = ecrit && liste->Ecrit(fichier);
    for (const auto& [cle, p] : pas) {
        EnTetePas e;
        e.cle = static_cast<uint32_t>(cle->size());
        e.hote = static_cast<uint32_t>(p->hote.size());
        e.dos = static_cast<uint32_t>(p->dos.size());
        e.identite = p->identite;
        ecrit = ecrit && EcritTout(fichier, &e, sizeof e) && EcritTout(fichier, cle->data(), cle->size()) &&
                EcritTout(fichier, p->hote.data(), p->hote.size()) && EcritTout(fichier, p->dos.data(), p->dos.size());
    }
    if (!ecrit) {
        close(fichier);
        return -1;
    }
    return fichier;
}

// Only the paths are read now; a file of another kind is left alone.
void CacheListes::Recoit(int fichier) {
    struct stat st;
    EnTeteTransmises t;
    if (transmises_ >= 0 || fstat(fichier, &st) != 0 || !LitA(fichier, &t, sizeof t, 0)) return;
    const EnTeteTransmises attendu;
    if (t.magie != attendu.magie || t.tailleEntree != attendu.tailleEntree || t.tailleAlias != attendu.tailleAlias) {
        return;
    }
    fcntl(fichier, F_SETFD, FD_CLOEXEC);
    transmises_ = fichier;
    tailleTransmises_ = static_cast<uint64_t>(st.st_size);
    uint64_t position = sizeof t;
    for (uint32_t i = 0; i < t.nombre; ++i) {
        EnTeteTransmise l;
        if (tailleTransmises_ - position < sizeof l || !LitA(fichier, &l, sizeof l, position)) return;
        const uint64_t etendue = Etendue(l, tailleTransmises_ - position - sizeof l);
        std::string chemin(etendue > 0 ? l.chemin : 0, '\0');
        if (chemin.empty() || !LitA(fichier, chemin.data(), chemin.size(), position + sizeof l)) return;
        offertes_[chemin] = {l.identite, position};
        position += sizeof l + etendue;
    }
    for (uint32_t i = 0; i < t.nombrePas && i < MaxPasGardes; ++i) {
        EnTetePas e;
        if (tailleTransmises_ - position < sizeof e || !LitA(fichier, &e, sizeof e, position)) return;
        position += sizeof e;
        const uint64_t octets = uint64_t{e.cle} + e.hote + e.dos;
        if (tailleTransmises_ - position < octets) return;
        std::string texte(octets, '\0');
        if (!LitA(fichier, texte.data(), texte.size(), position)) return;
        position += octets;
        std::string hote = texte.substr(e.cle, e.hote), dos = texte.substr(e.cle + e.hote);
        if (NomDEntree(hote) && NomDEntree(dos)) pas_[texte.substr(0, e.cle)] = {e.identite, hote, dos};
    }
}

// A handed listing serves once, through a descriptor of the directory
// still as the parent saw it; the file goes with the last one.
std::shared_ptr<Liste> CacheListes::Reprend(const std::string& chemin, const IdentiteRepertoire& identite) {
    const auto offerte = offertes_.find(chemin);
    if (offerte == offertes_.end()) return nullptr;
    const Transmise transmise = offerte->second;
    offertes_.erase(offerte);
    std::shared_ptr<Liste> liste;
    const int descripteur =
        transmise.identite == identite ? open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    struct stat ouvert;
    if (descripteur >= 0 && fstat(descripteur, &ouvert) == 0 && IdentiteDe(ouvert) == identite) {
        liste = Liste::Relit(chemin, descripteur, transmises_, transmise.position, tailleTransmises_);
    } else if (descripteur >= 0) {
        close(descripteur);
    }
    if (offertes_.empty()) {
        close(transmises_);
        transmises_ = -1;
    }
    return liste;
}

void CacheListes::Garde(const std::string& chemin, std::shared_ptr<Liste> liste) {
    if (listes_.size() >= MaxListesGardees && listes_.find(chemin) == listes_.end()) {
        const auto ancienne = std::min_element(listes_.begin(), listes_.end(), [](const auto& a, const auto& b) {
            return a.second.usage < b.second.usage;
        });
        listes_.erase(ancienne);
    }
    listes_[chemin] = {std::move(liste), ++horloge_};
}

}  // namespace pc
