/*
 * Copies bytes of the mapped machine state by reading the file behind the mapping, and takes from
 * the mapping whatever those reads did not deliver.
 */
#include "lecture_etat.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc {

namespace {

// Below a page the mapping is as cheap.
constexpr std::size_t Seuil = 4096;

}  // namespace

void LitEtat(int fichier, const void* base, const uint8_t* source, uint8_t* destination, std::size_t n) {
    std::size_t lus = 0;
    if (n >= Seuil) {
        const off_t position = source - static_cast<const uint8_t*>(base);
        while (lus < n) {
            const ssize_t r = pread(fichier, destination + lus, n - lus, position + static_cast<off_t>(lus));
            if (r < 0 && errno == EINTR) continue;
            // End of file or an error ends the reads; the bytes already read are kept.
            if (r <= 0) break;
            lus += static_cast<std::size_t>(r);
        }
    }
    if (lus < n) std::memcpy(destination + lus, source + lus, n - lus);
}

}  // namespace pc
