/*
 * Maps DOS handles 5 to 36 onto host descriptors kept in a fixed table, where -1 marks a free
 * slot. Ouvre takes the first free slot and Ferme gives it back. The other calls go through
 * Descripteur, whose negative answer they turn into 06h or false. Descriptors still open are
 * closed by the destructor.
 */
#include "fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pc {

namespace {

uint16_t ErreurOuverture(int erreur) {
    switch (erreur) {
        case ENOENT: return 0x02;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return 0x03;
        case EMFILE:
        case ENFILE: return 0x04;
        default: return 0x05;
    }
}

bool FichierOrdinaire(int descripteur) {
    struct stat st;
    return fstat(descripteur, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Fichiers::Fichiers() { descripteurs_.fill(-1); }

Fichiers::~Fichiers() {
    for (int d : descripteurs_) {
        if (d >= 0) close(d);
    }
}

// A look at the entry first keeps devices and FIFOs from being opened at
// all; O_NONBLOCK and the check after the open cover an entry that changed
// in between.
uint16_t Fichiers::Ouvre(const std::string& hote, uint8_t acces, uint16_t& poignee) {
    static constexpr int Modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // Must precede the use of acces as an index into Modes.
    if (acces > 2) return 0x0C;
    struct stat st;
    if (stat(hote.c_str(), &st) != 0) return ErreurOuverture(errno);
    if (!S_ISREG(st.st_mode)) return 0x05;
    // The slot is found before the open, so a full table leaves no descriptor to close.
    const auto libre = std::find(descripteurs_.begin(), descripteurs_.end(), -1);
    if (libre == descripteurs_.end()) return 0x04;
    const int d = open(hote.c_str(), Modes[acces] | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (d < 0) return ErreurOuverture(errno);
    if (!FichierOrdinaire(d)) {
        close(d);
        return 0x05;
    }
    // O_NONBLOCK served only for the open; reads then go through an ordinary descriptor.
    fcntl(d, F_SETFL, fcntl(d, F_GETFL) & ~O_NONBLOCK);
    *libre = d;
    // Slot 0 gives handle 5, slot 2 handle 7.
    poignee = static_cast<uint16_t>(PremierePoignee + (libre - descripteurs_.begin()));
    return 0;
}

uint16_t Fichiers::Ferme(uint16_t poignee) {
    const int d = Descripteur(poignee);
    if (d < 0) return 0x06;
    close(d);
    // Without this, a second close of the handle could hit a host descriptor since reused for
    // something else.
    descripteurs_[poignee - PremierePoignee] = -1;
    return 0;
}

uint16_t Fichiers::Lit(uint16_t poignee, uint8_t* octets, uint16_t nombre, uint16_t& lus) {
    const int d = Descripteur(poignee);
    if (d < 0) return 0x06;
    lus = 0;
    // Goes on after short reads, so lus falls below nombre with a 0 result only at the end of the
    // file.
    while (lus < nombre) {
        const ssize_t n = read(d, octets + lus, nombre - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0x05;
        if (n == 0) break;
        lus = static_cast<uint16_t>(lus + n);
    }
    return 0;
}

uint16_t Fichiers::Deplace(uint16_t poignee, uint8_t origine, int64_t decalage, uint32_t& position) {
    static constexpr int Origines[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const int d = Descripteur(poignee);
    if (d < 0) return 0x06;
    if (origine > 2) return 0x01;
    const off_t actuelle = lseek(d, 0, SEEK_CUR);
    const off_t nouvelle = lseek(d, decalage, Origines[origine]);
    // A move before the start fails in lseek, but one beyond FFFFFFFFh succeeds there, so the old
    // position is put back before answering 19h.
    if (nouvelle < 0 || nouvelle > 0xFFFFFFFF) {
        lseek(d, actuelle, SEEK_SET);
        return 0x19;
    }
    position = static_cast<uint32_t>(nouvelle);
    return 0;
}

bool Fichiers::Ouvert(uint16_t poignee) const { return Descripteur(poignee) >= 0; }

int Fichiers::Descripteur(uint16_t poignee) const {
    // Handles 0 to 4 and those from 37 up have no slot; the test also keeps the index below within
    // the table.
    if (poignee < PremierePoignee || poignee >= PremierePoignee + MaxFichiers) return -1;
    return descripteurs_[poignee - PremierePoignee];
}

}  // namespace pc
