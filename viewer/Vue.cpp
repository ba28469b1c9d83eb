#include "Vue.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace visionneuse {

namespace {

using namespace touche;

// An arrow moves the picture by an eighth of the screen, a page key by a
// whole screen.
constexpr uint32_t PasFleche = 8;

// The zoom steps of + and -, from 1/8 to 16 times, with the fitted zoom
// between them.
struct Fraction {
    uint64_t num, den;
};
constexpr Fraction Paliers[] = {{1, 8}, {1, 4}, {1, 2}, {3, 4}, {1, 1}, {3, 2}, {2, 1}, {4, 1}, {8, 1}, {16, 1}};

// a < b, a = b or a > b as -1, 0, 1.
int Compare(uint64_t an, uint64_t ad, uint64_t bn, uint64_t bd) {
    const uint64_t a = an * bd, b = bn * ad;
    return a < b ? -1 : a > b ? 1 : 0;
}

bool Car(uint16_t touche, char c) {
    const auto caractere = static_cast<char>(touche & 0xFF);
    return caractere == c || caractere == static_cast<char>(c - 'a' + 'A');
}

}  // namespace

int Pas(uint16_t touche, bool fleches) {
    const auto caractere = static_cast<uint8_t>(touche), scan = static_cast<uint8_t>(touche >> 8);
    if (caractere == ' ' || Car(touche, 'n') || (fleches && caractere == 0 && scan == Droite)) return 1;
    if (caractere == '\b' || Car(touche, 'p') || (fleches && caractere == 0 && scan == Gauche)) return -1;
    return 0;
}

// A picture side of zero becomes 1, since Ajuste divides by both.
Vue::Vue(uint32_t largeurImage, uint32_t hauteurImage, uint32_t largeurEcran, uint32_t hauteurEcran)
    : largeurImage_(std::max<uint32_t>(1, largeurImage)),
      hauteurImage_(std::max<uint32_t>(1, hauteurImage)),
      largeurEcran_(largeurEcran),
      hauteurEcran_(hauteurEcran) {}

// The whole picture: scaled down with its aspect when it is larger than
// the screen, else enlarged by the largest whole factor that fits.
Vue::Zoom Vue::ZoomAjuste() const {
    const uint64_t w = largeurImage_, h = hauteurImage_, W = largeurEcran_, H = hauteurEcran_;
    if (w > W || h > H) return w * H > h * W ? Zoom{W, w} : Zoom{H, h};
    return {std::min(W / w, H / h), 1};
}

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

Vue::Zoom Vue::Actuel() const { return ajuste_ ? ZoomAjuste() : zoom_; }

uint32_t Vue::Pourcentage() const {
    const Zoom z = Actuel();
    return static_cast<uint32_t>((z.num * 100 + z.den / 2) / z.den);
}

// The image pixels that a screen length shows at the zoom, at most the
// picture's.
uint64_t Vue::Visible(uint32_t ecran, uint32_t image) const {
    return std::min<uint64_t>(image, uint64_t{ecran} * zoom_.den / zoom_.num);
}

// The part shown has its centre as near the wanted point as the picture
// allows; the rectangle is the part at the zoom, at least a pixel.
Cadre Vue::Place() const {
    if (ajuste_) return Ajuste();
    const uint64_t ex = Visible(largeurEcran_, largeurImage_), ey = Visible(hauteurEcran_, hauteurImage_);
    const auto taille = [&](uint64_t e, uint32_t ecran) {
        return static_cast<uint32_t>(std::clamp<uint64_t>(e * zoom_.num / zoom_.den, 1, ecran));
    };
    const auto origine = [](double centre, uint64_t e, uint32_t image) {
        const double o = std::floor(centre - static_cast<double>(e) / 2);
        return static_cast<uint32_t>(std::clamp<double>(o, 0, static_cast<double>(image - e)));
    };
    const uint32_t l = taille(ex, largeurEcran_), t = taille(ey, hauteurEcran_);
    return {(largeurEcran_ - l) / 2,
            (hauteurEcran_ - t) / 2,
            l,
            t,
            origine(centreX_, ex, largeurImage_),
            origine(centreY_, ey, hauteurImage_),
            static_cast<uint32_t>(ex),
            static_cast<uint32_t>(ey)};
}

bool Vue::Defile(bool horizontal) const {
    return !ajuste_ && (horizontal ? Visible(largeurEcran_, largeurImage_) < largeurImage_
                                   : Visible(hauteurEcran_, hauteurImage_) < hauteurImage_);
}

// The centre kept where the part shown stays inside the picture.
void Vue::Borne() {
    const auto borne = [](double& centre, uint64_t e, uint32_t image) {
        centre = std::clamp(centre, static_cast<double>(e) / 2, image - static_cast<double>(e) / 2);
    };
    borne(centreX_, Visible(largeurEcran_, largeurImage_), largeurImage_);
    borne(centreY_, Visible(hauteurEcran_, hauteurImage_), hauteurImage_);
}

// A zoom, the fitted one when it is the same; the centre stays.
Vue::Suite Vue::Pose(Zoom zoom) {
    const Zoom ajuste = ZoomAjuste();
    const Cadre avant = Place();
    if (ajuste_) centreX_ = largeurImage_ / 2.0, centreY_ = hauteurImage_ / 2.0;
    ajuste_ = Compare(zoom.num, zoom.den, ajuste.num, ajuste.den) == 0;
    zoom_ = zoom;
    if (!ajuste_) Borne();
    return Place() == avant ? Suite::Rien : Suite::Redessine;
}

// The nearest step above (sens 1) or below (-1) the zoom shown, the fitted
// zoom among the steps.
Vue::Suite Vue::Zoome(int sens) {
    const Zoom z = Actuel(), ajuste = ZoomAjuste();
    std::optional<Zoom> voisin;
    auto essaie = [&](Zoom c) {
        if (Compare(c.num, c.den, z.num, z.den) != sens) return;
        if (!voisin || Compare(c.num, c.den, voisin->num, voisin->den) == -sens) voisin = c;
    };
    for (const Fraction& f : Paliers) essaie({f.num, f.den});
    essaie(ajuste);
    return voisin ? Pose(*voisin) : Suite::Rien;
}

// The picture moved by screen pixels; at an edge it stays.
Vue::Suite Vue::Deplace(int64_t dx, int64_t dy) {
    const Cadre avant = Place();
    centreX_ += static_cast<double>(dx) * zoom_.den / zoom_.num;
    centreY_ += static_cast<double>(dy) * zoom_.den / zoom_.num;
    Borne();
    return Place() == avant ? Suite::Rien : Suite::Redessine;
}

Vue::Suite Vue::Touche(uint16_t touche) {
    const auto caractere = static_cast<uint8_t>(touche), scan = static_cast<uint8_t>(touche >> 8);
    if (const int pas = Pas(touche, false); pas != 0) return pas > 0 ? Suite::Suivante : Suite::Precedente;
    if (Car(touche, 'i')) return Suite::Info;
    if (caractere == '?' || (caractere == 0 && scan == F1)) return Suite::Aide;
    if (caractere == '+') return Zoome(1);
    if (caractere == '-') return Zoome(-1);
    if (caractere == '=') return Pose({1, 1});
    if (Car(touche, 'z')) return ajuste_ ? Pose({1, 1}) : Pose(ZoomAjuste());
    if (caractere != 0) return Suite::Termine;
    const int64_t pasX = std::max<uint32_t>(1, largeurEcran_ / PasFleche),
                  pasY = std::max<uint32_t>(1, hauteurEcran_ / PasFleche);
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
    // Right or Left with nothing to move that way: the next or previous picture.
    if (dy == 0) {
        if (Defile(true) && Deplace(dx, 0) == Suite::Redessine) return Suite::Redessine;
        return dx > 0 ? Suite::Suivante : Suite::Precedente;
    }
    const bool utile = (dx != 0 && Defile(true)) || (dy != 0 && Defile(false));
    if (!utile) return Suite::Termine;
    return Deplace(Defile(true) ? dx : 0, Defile(false) ? dy : 0);
}

}  // namespace visionneuse
