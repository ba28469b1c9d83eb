#include "fichier_etat.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

namespace {

// Below a page the mapping is as cheap.
constexpr std::size_t Seuil = 4096;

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

}  // namespace

void LitEtat(int fichier, const void* base, const uint8_t* source, uint8_t* destination, std::size_t n) {
    const off_t position = Position(base, source);
    const std::size_t lus = ParLeFichier(n, [&](std::size_t fait) {
        return pread(fichier, destination + fait, n - fait, position + static_cast<off_t>(fait));
    });
    if (lus < n) std::memcpy(destination + lus, source + lus, n - lus);
}

void EcritEtat(int fichier, const void* base, uint8_t* destination, const uint8_t* source, std::size_t n) {
    const off_t position = Position(base, destination);
    const std::size_t ecrits = ParLeFichier(n, [&](std::size_t fait) {
        return pwrite(fichier, source + fait, n - fait, position + static_cast<off_t>(fait));
    });
    if (ecrits < n) std::memcpy(destination + ecrits, source + ecrits, n - ecrits);
}

}  // namespace pc
