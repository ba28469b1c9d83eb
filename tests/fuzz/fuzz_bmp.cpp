// libFuzzer target: the BMP decoder on any bytes, and the same bytes handed
// over to be built in, which must give the same picture or error.
#include "Bmp.h"
#include "fuzz_commun.h"

namespace {

bool MemeImage(const visionneuse::Image& a, const visionneuse::Image& b) {
    return a.largeur == b.largeur && a.hauteur == b.hauteur && a.palette == b.palette && a.pixels == b.pixels &&
           a.alpha == b.alpha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    const visionneuse::Decodage copie = visionneuse::DecodeBmp({donnees, taille});
    VerifieDecodage(copie);
    visionneuse::Octets octets(donnees, donnees + taille);
    const visionneuse::Decodage surPlace = visionneuse::DecodeBmpSurPlace(octets);
    if (surPlace.erreur != copie.erreur || surPlace.tronque != copie.tronque ||
        surPlace.image.has_value() != copie.image.has_value() ||
        (copie.image && !MemeImage(*surPlace.image, *copie.image)))
        std::abort();
    return 0;
}
