/*
 * Moves blocks between memory and a frame larger than the 64 KB segment it is seen through.
 * Parcourt cuts a range into pieces that fit one window position, has Positionne select it, and
 * gives each piece to the caller's copy function; Ecrit, Lit and Remplit differ just in that
 * function.
 */
#include "Fenetre.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace visionneuse {

namespace {

constexpr uint32_t TailleSegment = 0x10000;
constexpr uint16_t SegmentFenetres = 0xA000;  // both windows, on every card of this PC

uint8_t Attributs(const BlocMode& m, uint8_t fenetre) {
    return fenetre == 0 ? m.attributsFenetreA : m.attributsFenetreB;
}

}  // namespace

Fenetre::Fenetre(const BlocMode& mode, Acces acces) : fonction_(mode.fonctionFenetre) {
    const uint8_t voulu = acces == Acces::Lecture ? FenetreLisible : FenetreEcrivable;
    // Window A is taken if it allows the access wanted, otherwise window B.
    numero_ = (Attributs(mode, 0) & voulu) != 0 ? 0 : 1;
    pas_ = std::max<uint32_t>(1, mode.granulariteKo) * 1024u;
    const uint32_t taille = static_cast<uint32_t>(mode.tailleFenetreKo) * 1024u;
    // The size is kept within 64 KB so that an offset inside the window fits the 16 bits of a far
    // pointer.
    taille_ = taille == 0 || taille > TailleSegment ? TailleSegment : taille;
}

// Each step places the window on the position below the offset and moves
// what it shows from there, or passes over what no position reaches.
template <typename Copie>
void Fenetre::Parcourt(uint32_t offset, uint32_t taille, Copie copie) {
    uint32_t fait = 0;
    while (fait < taille) {
        // With 4 KB steps and a 64 KB window, offset 70000 is position 17, 368 bytes in, and up to
        // 65168 bytes move at once. With 64 KB steps and a 32 KB window, offset 40000 is out of
        // reach, and 25536 bytes are passed over to the next position.
        const uint32_t position = offset / pas_, dans = offset - position * pas_;
        const bool atteint = position <= 0xFFFF && dans < taille_;
        const uint32_t n = std::min(taille - fait, atteint ? taille_ - dans : pas_ - dans);
        if (atteint) {
            Positionne(static_cast<uint16_t>(position));
            copie(plateforme::Lointain{SegmentFenetres, static_cast<uint16_t>(dans)}, fait, n, true);
        } else {
            copie(plateforme::Lointain{}, fait, n, false);
        }
        offset += n;
        fait += n;
    }
}

void Fenetre::Ecrit(uint32_t offset, const uint8_t* octets, uint32_t taille) {
    Parcourt(offset, taille, [&](plateforme::Lointain a, uint32_t depuis, uint32_t n, bool atteint) {
        if (atteint) plateforme::CopieVersLointain(a, octets + depuis, n);
    });
}

void Fenetre::Remplit(uint32_t offset, uint32_t taille, const Remplissage& remplit) {
    // One window's worth is enough, since a reached piece is never longer than taille_.
    std::vector<uint8_t> morceau(taille_);
    Parcourt(offset, taille, [&](plateforme::Lointain a, uint32_t depuis, uint32_t n, bool atteint) {
        if (!atteint) return;
        remplit(depuis, morceau.data(), n);
        plateforme::CopieVersLointain(a, morceau.data(), n);
    });
}

void Fenetre::Lit(uint32_t offset, uint8_t* octets, uint32_t taille) {
    Parcourt(offset, taille, [&](plateforme::Lointain a, uint32_t depuis, uint32_t n, bool atteint) {
        if (atteint) plateforme::CopieDepuisLointain(a, octets + depuis, n);
        else std::memset(octets + depuis, 0, n);
    });
}

void Fenetre::Positionne(uint16_t position) {
    // Skips the slow call when the window is already there. The position is remembered by this
    // object alone, so a move made elsewhere goes unnoticed.
    if (positionnee_ && position == position_) return;
    plateforme::Registres r;
    r.bx(numero_);
    r.dx(position);
    if (!fonction_.Nul()) {
        plateforme::AppelLointain(fonction_.EnLointain(), r);
    } else {
        r.ax(0x4F05);
        plateforme::Interruption(0x10, r);
    }
    position_ = position;
    positionnee_ = true;
}

}  // namespace visionneuse
