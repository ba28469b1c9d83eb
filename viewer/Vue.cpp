/*
 * Works out where the picture goes on screen and which part of it shows, and changes that in
 * answer to keys. Touche switches between the fitted and 1:1 views or moves the visible part, and
 * its result tells the caller to redraw, do nothing or end. After a redraw answer, Place gives the
 * new rectangle. The offset x_, y_ counts only at 1:1 and is kept within the picture by Deplace.
 */
#include "Vue.h"

#include <algorithm>

namespace visionneuse {

namespace {

// Scan codes of the keys that move the picture (AL = 0).
constexpr uint8_t Origine = 0x47, Haut = 0x48, PageHaut = 0x49, Gauche = 0x4B, Droite = 0x4D, Fin = 0x4F, Bas = 0x50,
                  PageBas = 0x51;

// An arrow moves the picture by an eighth of the screen, a page key by a
// whole screen.
constexpr uint32_t PasFleche = 8;

}  // namespace

// A picture side of zero becomes 1, since Ajuste divides by both.
Vue::Vue(uint32_t largeurImage, uint32_t hauteurImage, uint32_t largeurEcran, uint32_t hauteurEcran)
    : largeurImage_(std::max<uint32_t>(1, largeurImage)),
      hauteurImage_(std::max<uint32_t>(1, hauteurImage)),
      largeurEcran_(largeurEcran),
      hauteurEcran_(hauteurEcran) {}

// The whole picture: scaled down with its aspect when it is larger than
// the screen, else enlarged by the largest whole factor that fits.
Cadre Vue::Ajuste() const {
    // 64 bits keep the cross products from overflowing. A 640x200 picture on a 320x200 screen has
    // 128000 > 64000, so the width limits: 320x100, placed at y = 50. A 100x50 one gets min(3, 4)
    // = 3, so 300x150.
    const uint64_t w = largeurImage_, h = hauteurImage_, W = largeurEcran_, H = hauteurEcran_;
    uint64_t l = w, t = h;
    if (w > W || h > H) {
        if (w * H > h * W) l = W, t = std::max<uint64_t>(1, h * W / w);
        else t = H, l = std::max<uint64_t>(1, w * H / h);
    } else {
        const uint64_t facteur = std::min(W / w, H / h);
        l = w * facteur, t = h * facteur;
    }
    return {static_cast<uint32_t>((W - l) / 2),
            static_cast<uint32_t>((H - t) / 2),
            static_cast<uint32_t>(l),
            static_cast<uint32_t>(t),
            0,
            0,
            largeurImage_,
            hauteurImage_};
}

Cadre Vue::Place() const {
    if (!unePourUne_) return Ajuste();
    const uint32_t l = std::min(largeurImage_, largeurEcran_), t = std::min(hauteurImage_, hauteurEcran_);
    return {(largeurEcran_ - l) / 2,   (hauteurEcran_ - t) / 2,   l, t,
            static_cast<uint32_t>(x_), static_cast<uint32_t>(y_), l, t};
}

bool Vue::Defile(bool horizontal) const {
    return unePourUne_ && (horizontal ? largeurImage_ > largeurEcran_ : hauteurImage_ > hauteurEcran_);
}

// The shown part moved, kept inside the picture; false when it stays.
bool Vue::Deplace(int64_t dx, int64_t dy) {
    // Widened before subtracting, so a picture smaller than the screen gives a negative number,
    // then a limit of 0, rather than wrapping.
    const int64_t maxX = std::max<int64_t>(0, int64_t{largeurImage_} - largeurEcran_);
    const int64_t maxY = std::max<int64_t>(0, int64_t{hauteurImage_} - hauteurEcran_);
    const int64_t x = std::clamp<int64_t>(x_ + dx, 0, maxX), y = std::clamp<int64_t>(y_ + dy, 0, maxY);
    const bool bouge = x != x_ || y != y_;
    x_ = x, y_ = y;
    return bouge;
}

Vue::Suite Vue::Touche(uint16_t touche) {
    const auto caractere = static_cast<uint8_t>(touche), scan = static_cast<uint8_t>(touche >> 8);
    if (caractere == 'z' || caractere == 'Z') {
        const Cadre ajuste = Ajuste();
        // The fitted view is already at 1:1, so there is nothing to switch and the key ends the
        // view like any other.
        if (ajuste.largeur == largeurImage_ && ajuste.hauteur == hauteurImage_) return Suite::Termine;
        unePourUne_ = !unePourUne_;
        // The 1:1 view opens on the picture's centre; an axis that fits the screen gets 0.
        x_ = (largeurImage_ - std::min(largeurImage_, largeurEcran_)) / 2;
        y_ = (hauteurImage_ - std::min(hauteurImage_, hauteurEcran_)) / 2;
        return Suite::Redessine;
    }
    if (caractere != 0) return Suite::Termine;
    const int64_t pasX = std::max<uint32_t>(1, largeurEcran_ / PasFleche),
                  pasY = std::max<uint32_t>(1, hauteurEcran_ / PasFleche);
    // Larger than any 32-bit picture side, so the clamp in Deplace stops at the corner.
    const int64_t tout = int64_t{1} << 40;
    int64_t dx = 0, dy = 0;
    switch (scan) {
        case Gauche: dx = -pasX; break;
        case Droite: dx = pasX; break;
        case Haut: dy = -pasY; break;
        case Bas: dy = pasY; break;
        case PageHaut: dy = -int64_t{hauteurEcran_}; break;
        case PageBas: dy = hauteurEcran_; break;
        case Origine: dx = dy = -tout; break;
        case Fin: dx = dy = tout; break;
        default: return Suite::Termine;
    }
    // A movement key ends the view when it has no axis to move along, which includes every such
    // key in the fitted view. A key that could move but is already at the edge gives Rien instead.
    const bool utile = (dx != 0 && Defile(true)) || (dy != 0 && Defile(false));
    if (!utile) return Suite::Termine;
    return Deplace(Defile(true) ? dx : 0, Defile(false) ? dy : 0) ? Suite::Redessine : Suite::Rien;
}

}  // namespace visionneuse
