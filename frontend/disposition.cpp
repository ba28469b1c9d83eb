#include "disposition.h"

#include <algorithm>
#include <cstdint>

namespace frontal {

namespace {

Rectangle Centre(Taille image, Taille sortie) {
    return {(sortie.largeur - image.largeur) / 2, (sortie.hauteur - image.hauteur) / 2, image.largeur, image.hauteur};
}

// The largest picture of the view's shape that the window holds.
Taille Remplit(Taille vue, Taille sortie) {
    const int64_t large = int64_t{sortie.largeur} * vue.hauteur, haut = int64_t{sortie.hauteur} * vue.largeur;
    if (large <= haut) {
        return {sortie.largeur, std::max(1, static_cast<int>((large + vue.largeur / 2) / vue.largeur))};
    }
    return {std::max(1, static_cast<int>((haut + vue.hauteur / 2) / vue.hauteur)), sortie.hauteur};
}

// The whole factor that brings n to just at or above cible (1 at least).
int FacteurEntier(int n, int cible) { return std::max(1, (cible + n - 1) / n); }

}  // namespace

Taille TailleAffichee(Taille trame) {
    if (trame.largeur * 5 == trame.hauteur * 8) return {trame.largeur, trame.hauteur * 6 / 5};
    return trame;
}

// Where the picture is a whole multiple of the frame, each pixel is an
// exact block. Otherwise the frame is first repeated a whole number of
// times in each direction, to just above the picture's size, and the last
// copy scales linearly: edges stay sharp, and every pixel keeps its size
// give or take one blended line.
Disposition Dispose(Taille trame, Taille sortie, int echelle) {
    const Taille vue = TailleAffichee(trame);
    if (vue.largeur <= 0 || vue.hauteur <= 0 || sortie.largeur <= 0 || sortie.hauteur <= 0) return {};
    Taille image = Remplit(vue, sortie);
    const int facteur = std::min({echelle, sortie.largeur / vue.largeur, sortie.hauteur / vue.hauteur});
    if (facteur > 0) image = {vue.largeur * facteur, vue.hauteur * facteur};
    Disposition d;
    d.cible = Centre(image, sortie);
    if (image.largeur % trame.largeur == 0 && image.hauteur % trame.hauteur == 0) return d;
    d.lisse = true;
    const Taille etape{trame.largeur * FacteurEntier(trame.largeur, image.largeur),
                       trame.hauteur * FacteurEntier(trame.hauteur, image.hauteur)};
    if (etape.largeur != trame.largeur || etape.hauteur != trame.hauteur) d.etape = etape;
    return d;
}

}  // namespace frontal
