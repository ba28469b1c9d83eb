#include "lecture_noms.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "parallele.h"

namespace pc {

namespace {

constexpr off_t OctetsParEntree = 34;              // ext4's, about, a directory entry
constexpr std::size_t EntreesParPlage = 2048;      // below this, a thread costs more than it saves
constexpr std::size_t MaxPlages = 4;               // more cost the kernel more CPU time than they save
constexpr std::size_t OctetsEntreeMin = 12;        // of an ext4 directory entry: its head and 4 bytes of name
constexpr uint64_t FinHaches = uint64_t{1} << 63;  // positions of an indexed directory lie below

void Ajoute(const dirent& e, std::string& noms, std::vector<unsigned char>& types) {
    if (std::strcmp(e.d_name, ".") == 0 || std::strcmp(e.d_name, "..") == 0) return;
    noms.append(e.d_name, std::strlen(e.d_name) + 1);
    types.push_back(e.d_type);
}

// The range of positions [debut, fin), from a stream of its own: an entry's
// position is the one its predecessor gives as the next.
bool LitPlage(int descripteur, uint64_t debut, uint64_t fin, std::string& noms, std::vector<unsigned char>& types) {
    const int copie = openat(descripteur, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copie < 0) return false;
    DIR* flux =
        lseek(copie, static_cast<off_t>(debut), SEEK_SET) == static_cast<off_t>(debut) ? fdopendir(copie) : nullptr;
    if (flux == nullptr) {
        close(copie);
        return false;
    }
    for (uint64_t position = debut; position < fin;) {
        const dirent* e = readdir(flux);
        if (e == nullptr) break;
        Ajoute(*e, noms, types);
        position = static_cast<uint64_t>(e->d_off);
    }
    closedir(flux);
    return true;
}

bool Indexe(int descripteur) {
    struct statfs fs;
    int drapeaux = 0;
    return fstatfs(descripteur, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC &&
           ioctl(descripteur, FS_IOC_GETFLAGS, &drapeaux) == 0 && (drapeaux & FS_INDEX_FL) != 0;
}

struct Plage {
    std::string noms;
    std::vector<unsigned char> types;
};

}  // namespace

bool LitNomsParPlages(int descripteur, std::size_t plages, std::string& noms, std::vector<unsigned char>& types) {
    struct stat st;
    if (plages < 2 || !Indexe(descripteur) || fstat(descripteur, &st) != 0) return false;
    // Room for each range's share of the directory's bytes, taken here:
    // its names take less, unless the hashes are far from even, so that the
    // threads add to it without growing it, and the caller's next
    // allocations take it back.
    std::vector<Plage> lues(plages);
    const auto part = static_cast<std::size_t>(st.st_size) / plages;
    for (Plage& p : lues) {
        p.noms.reserve(part);
        p.types.reserve(part / OctetsEntreeMin);
    }
    std::atomic<bool> lu{true};
    ParTranches(plages, 1, [&](std::size_t debut, std::size_t fin) {
        for (std::size_t k = debut; k < fin; ++k) {
            const uint64_t depuis = FinHaches / plages * k;
            const uint64_t jusqua = k + 1 == plages ? UINT64_MAX : FinHaches / plages * (k + 1);
            if (!LitPlage(descripteur, depuis, jusqua, lues[k].noms, lues[k].types)) lu = false;
        }
    });
    if (!lu) return false;
    // Each range is let go once it is copied: the names are held about once.
    std::size_t octets = 0, entrees = 0;
    for (const Plage& p : lues) octets += p.noms.size(), entrees += p.types.size();
    noms.reserve(noms.size() + octets);
    types.reserve(types.size() + entrees);
    for (Plage& p : lues) {
        noms += p.noms;
        types.insert(types.end(), p.types.begin(), p.types.end());
        p = Plage{};
    }
    return true;
}

bool LitNoms(int descripteur, off_t taille, std::string& noms, std::vector<unsigned char>& types) {
    const auto entrees = static_cast<std::size_t>(std::max<off_t>(taille, 0) / OctetsParEntree);
    if (LitNomsParPlages(descripteur, std::min(entrees / EntreesParPlage, MaxPlages), noms, types)) return true;
    const int copie = fcntl(descripteur, F_DUPFD_CLOEXEC, 0);
    DIR* flux = copie < 0 ? nullptr : fdopendir(copie);
    if (flux == nullptr) {
        const int erreur = errno;
        if (copie >= 0) close(copie);
        errno = erreur;
        return false;
    }
    while (const dirent* e = readdir(flux)) Ajoute(*e, noms, types);
    closedir(flux);
    return true;
}

}  // namespace pc
