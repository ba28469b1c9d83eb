// What part of the picture is on screen and how large: fitted (scaled down
// with its aspect kept, or enlarged by a whole factor), at 1:1, or at a
// zoom step, moved with the keys while it is larger than the screen; and
// what the viewer's other keys ask for.
#pragma once

#include <cstdint>

namespace visionneuse {

// The picture's place on screen: the rectangle it covers, and the part of
// the picture drawn into it (source origin and extent, in image pixels).
struct Cadre {
    uint32_t x = 0, y = 0, largeur = 0, hauteur = 0;
    uint32_t origineX = 0, origineY = 0, etendueX = 0, etendueY = 0;
    bool operator==(const Cadre&) const = default;
};

// Scan codes and characters of the keys (AH scan code, AL character).
namespace touche {
inline constexpr uint8_t Origine = 0x47, Haut = 0x48, PageHaut = 0x49, Gauche = 0x4B, Droite = 0x4D, Fin = 0x4F,
                         Bas = 0x50, PageBas = 0x51, F1 = 0x3B;
}

// The step that Space, N, Backspace or P ask for (+1 next, -1 previous),
// with the arrows when `fleches`; 0 for any other key.
int Pas(uint16_t touche, bool fleches);

class Vue {
public:
    Vue(uint32_t largeurImage, uint32_t hauteurImage, uint32_t largeurEcran, uint32_t hauteurEcran);

    enum class Suite { Rien, Redessine, Termine, Suivante, Precedente, Info, Aide };
    Suite Touche(uint16_t touche);

    Cadre Place() const;
    // The zoom in percent, rounded.
    uint32_t Pourcentage() const;

private:
    struct Zoom {
        uint64_t num = 1, den = 1;
    };
    Zoom Actuel() const;
    Zoom ZoomAjuste() const;
    Cadre Ajuste() const;
    Suite Zoome(int sens);
    Suite Pose(Zoom zoom);
    uint64_t Visible(uint32_t ecran, uint32_t image) const;
    bool Defile(bool horizontal) const;
    void Borne();
    Suite Deplace(int64_t dx, int64_t dy);

    uint32_t largeurImage_, hauteurImage_, largeurEcran_, hauteurEcran_;
    bool ajuste_ = true;
    Zoom zoom_;
    // The picture's point at the centre of the screen, in image pixels.
    double centreX_ = 0, centreY_ = 0;
};

}  // namespace visionneuse
