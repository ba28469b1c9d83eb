#include "Animation.h"

#include "Attente.h"

namespace visionneuse {

namespace {

// A wait is cut into slices, with a look at the keyboard after each.
constexpr uint32_t TrancheMs = 100;
constexpr int DelaiMinMs = 20;
constexpr uint32_t DelaiParDefautMs = 100;

// A look at the keyboard.
bool ToucheVenue() {
    uint16_t touche = 0;
    return ToucheEnAttente(touche);
}

std::size_t Octets(const Image& i) { return static_cast<std::size_t>(i.largeur) * static_cast<std::size_t>(i.hauteur); }

// The planes hold what the size says, so that drawing stays inside them.
bool Entiere(const Image& i) {
    return i.largeur > 0 && i.hauteur > 0 &&
           i.pixels.size() == Octets(i) * static_cast<std::size_t>(i.OctetsParPixel()) &&
           (i.alpha.empty() || i.alpha.size() == Octets(i));
}

}  // namespace

uint32_t Animation::Delai(int delaiMs) {
    return delaiMs < DelaiMinMs ? DelaiParDefautMs : static_cast<uint32_t>(delaiMs);
}

Animation::Animation(Decodage decodage) : lectures_(decodage.lectures) {
    const Image& premiere = *decodage.image;
    for (Trame& t : decodage.trames) {
        if (t.image.largeur != premiere.largeur || t.image.hauteur != premiere.hauteur || !Entiere(t.image)) continue;
        VersRvb(t.image);
        images_.push_back(std::move(t.image));
        delais_.push_back(Delai(t.delaiMs));
    }
    if (images_.size() > 1) return;
    images_.clear();
    images_.push_back(std::move(*decodage.image));
    delais_.assign(1, 0);
    PrepareImage(images_[0]);
}

// One look at the keyboard a frame when the delay is no longer than a
// slice: a front-end that gives keys from a list sees one frame a key.
uint16_t Animation::JoueJusquaTouche(Ecran& ecran, const Vue& vue, const std::function<void()>& avantTrame) {
    for (;;) {
        if (!Animee() || (lectures_ != 0 && faites_ == lectures_)) return LitTouche();
        if (ToucheVenue()) return LitTouche();
        uint32_t reste = delais_[courante_];
        for (; reste > TrancheMs; reste -= TrancheMs) {
            Patiente(TrancheMs);
            if (ToucheVenue()) return LitTouche();
        }
        Patiente(reste);
        if (courante_ + 1 == images_.size() && lectures_ != 0 && ++faites_ == lectures_) continue;
        courante_ = (courante_ + 1) % images_.size();
        if (avantTrame) avantTrame();
        ecran.Dessine(images_[courante_], vue.Place());
    }
}

}  // namespace visionneuse
