#include "disposition.h"

#include <algorithm>
#include <cmath>

namespace frontal {

namespace {

Rectangle Centre(Taille image, Taille sortie) {
    return {(sortie.largeur - image.largeur) / 2, (sortie.hauteur - image.hauteur) / 2, image.largeur,
            image.hauteur};
}

// A picture larger than the window: shrunk to fit, its shape kept.
Disposition Reduite(Taille vue, Taille sortie) {
    const double facteur = std::min(static_cast<double>(sortie.largeur) / vue.largeur,
                                    static_cast<double>(sortie.hauteur) / vue.hauteur);
    const Taille image{std::max(1, static_cast<int>(std::lround(vue.largeur * facteur))),
                       std::max(1, static_cast<int>(std::lround(vue.hauteur * facteur)))};
    Disposition d;
    d.cible = Centre(image, sortie);
    d.lisse = true;
    return d;
}

}  // namespace

Taille TailleAffichee(Taille trame) {
    if (trame.largeur * 5 == trame.hauteur * 8) return {trame.largeur, trame.hauteur * 6 / 5};
    return trame;
}

// Square pixels scale by whole factors. Pixels 6/5 tall do so only at
// factors that are multiples of 5; otherwise each row is first repeated a
// whole number of times, to just above the target height, and the last
// copy shrinks linearly: every row keeps its height give or take one
// blended line.
Disposition Dispose(Taille trame, Taille sortie, int echelle) {
    const Taille vue = TailleAffichee(trame);
    if (vue.largeur <= 0 || vue.hauteur <= 0 || sortie.largeur <= 0 || sortie.hauteur <= 0) return {};
    int facteur = std::min(sortie.largeur / vue.largeur, sortie.hauteur / vue.hauteur);
    if (echelle > 0) facteur = std::min(facteur, echelle);
    if (facteur == 0) return Reduite(vue, sortie);
    const Taille image{vue.largeur * facteur, vue.hauteur * facteur};
    Disposition d;
    d.cible = Centre(image, sortie);
    if (image.hauteur % trame.hauteur != 0) {
        d.etape = {image.largeur, trame.hauteur * (image.hauteur / trame.hauteur + 1)};
        d.lisse = true;
    }
    return d;
}

}  // namespace frontal
