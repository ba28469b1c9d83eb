// Where the screen's picture goes in the window, as on a 4:3 monitor:
// modes of 8:5 (320x200, 640x400, the text screen) get pixels 6/5 taller
// than wide; the picture fills the window at that shape, centred, with
// black around it.
#pragma once

namespace frontal {

struct Taille {
    int largeur = 0;
    int hauteur = 0;
};

struct Rectangle {
    int x = 0, y = 0, largeur = 0, hauteur = 0;
};

struct Disposition {
    // The frame is first copied pixel for pixel, whole blocks of this size
    // (largeur 0: straight to the window).
    Taille etape;
    Rectangle cible;     // in the window's pixels
    bool lisse = false;  // the last copy filters linearly (not pixel-exact)
};

// The size of a frame on a 4:3 monitor, one frame pixel wide per pixel.
Taille TailleAffichee(Taille trame);

// echelle 0: as large as the window holds; otherwise that whole factor,
// or less when the window is smaller. When even factor 1 does not fit,
// the picture is shrunk to fit.
Disposition Dispose(Taille trame, Taille sortie, int echelle);

}  // namespace frontal
