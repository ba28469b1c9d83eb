#include "fichier_etat.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace pc {

namespace {

// Below a page the mapping is as cheap.
constexpr std::size_t Seuil = 4096;

std::size_t TaillePage() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

off_t Position(const void* base, const uint8_t* adresse) { return adresse - static_cast<const uint8_t*>(base); }

// The bytes that `appel` (a pread or a pwrite of the bytes from the count
// given on) moves of n, as far as the file lets it; none below the bound.
template <typename Appel>
std::size_t ParLeFichier(std::size_t n, Appel appel) {
    std::size_t faits = 0;
    while (n >= Seuil && faits < n) {
        const ssize_t r = appel(faits);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        faits += static_cast<std::size_t>(r);
    }
    return faits;
}

void Ecrit(int fichier, off_t position, uint8_t* destination, const uint8_t* source, std::size_t n) {
    const std::size_t ecrits = ParLeFichier(n, [&](std::size_t fait) {
        return pwrite(fichier, source + fait, n - fait, position + static_cast<off_t>(fait));
    });
    if (ecrits < n) std::memcpy(destination + ecrits, source + ecrits, n - ecrits);
}

bool Nuls(const uint8_t* octets, std::size_t n) {
    return octets[0] == 0 && std::memcmp(octets, octets + 1, n - 1) == 0;
}

// Which pages the file holds, as its seeks tell, a stretch at a time.
class Tenues {
public:
    explicit Tenues(int fichier) : fichier_(fichier) {}
    bool Tenue(off_t position) {
        if (position < debut_ || position >= fin_) Apprend(position);
        return tenue_;
    }

private:
    // The stretch from `position`; one the file cannot tell of is held.
    void Apprend(off_t position) {
        const auto page = static_cast<off_t>(TaillePage());
        debut_ = position;
        const off_t donnee = lseek(fichier_, position, SEEK_DATA);
        if (donnee < 0) {
            tenue_ = errno != ENXIO;
            fin_ = tenue_ ? position + page : std::numeric_limits<off_t>::max();
        } else if (donnee > position) {
            tenue_ = false;
            fin_ = donnee;
        } else {
            tenue_ = true;
            const off_t trou = lseek(fichier_, position, SEEK_HOLE);
            fin_ = trou > position ? trou : position + page;
        }
    }

    int fichier_;
    off_t debut_ = 0, fin_ = 0;
    bool tenue_ = true;
};

}  // namespace

void LitEtat(int fichier, const void* base, const uint8_t* source, uint8_t* destination, std::size_t n) {
    const off_t position = Position(base, source);
    const std::size_t lus = ParLeFichier(n, [&](std::size_t fait) {
        return pread(fichier, destination + fait, n - fait, position + static_cast<off_t>(fait));
    });
    if (lus < n) std::memcpy(destination + lus, source + lus, n - lus);
}

// Page by page of the file, in runs of pages written; a whole page of
// zeros over a page the file does not hold is left out.
void EcritEtat(int fichier, const void* base, uint8_t* destination, const uint8_t* source, std::size_t n) {
    const off_t position = Position(base, destination);
    if (n < Seuil) return Ecrit(fichier, position, destination, source, n);
    const std::size_t page = TaillePage();
    Tenues tenues(fichier);
    std::size_t run = 0;  // where the run of bytes to write starts
    for (std::size_t fait = 0; fait < n;) {
        const auto dans = static_cast<std::size_t>(position + static_cast<off_t>(fait)) % page;
        const std::size_t morceau = std::min(n - fait, page - dans);
        const bool laisse =
            morceau == page && Nuls(source + fait, page) && !tenues.Tenue(position + static_cast<off_t>(fait));
        if (laisse) {
            Ecrit(fichier, position + static_cast<off_t>(run), destination + run, source + run, fait - run);
            run = fait + morceau;
        }
        fait += morceau;
    }
    Ecrit(fichier, position + static_cast<off_t>(run), destination + run, source + run, n - run);
}

std::vector<Partie> PartiesTenues(int fichier, const void* base, const uint8_t* debut, std::size_t n) {
    const off_t depart = Position(base, debut), fin = depart + static_cast<off_t>(n);
    std::vector<Partie> parties;
    for (off_t position = depart; position < fin;) {
        const off_t donnee = lseek(fichier, position, SEEK_DATA);
        if (donnee < 0 && errno == ENXIO) break;  // nothing held from here on
        if (donnee < 0) return {{0, n}};
        if (donnee >= fin) break;
        const off_t trou = lseek(fichier, donnee, SEEK_HOLE);
        if (trou < 0) return {{0, n}};
        parties.push_back(
            {static_cast<std::size_t>(donnee - depart), static_cast<std::size_t>(std::min(trou, fin) - donnee)});
        position = trou;
    }
    return parties;
}

}  // namespace pc
