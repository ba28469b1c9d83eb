#include "Tga.h"

#include "Lecteur.h"

namespace visionneuse {

namespace {

// A packet of 2 bytes gives at most 128 pixels.
constexpr uint64_t ExpansionRle = 64;

struct EnTete {
    unsigned type = 0;
    bool rle = false;
    unsigned premierIndex = 0, longueurCarte = 0, bitsCarte = 0;
    int64_t largeur = 0, hauteur = 0;
    unsigned bits = 0;
    bool deDroite = false, deHaut = false;
};

bool BitsCouleur(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

EnTete LitEnTete(Lecteur& lecteur) {
    const uint8_t longueurId = lecteur.Octet();
    const uint8_t typeCarte = lecteur.Octet();
    EnTete e;
    const uint8_t type = lecteur.Octet();
    e.type = type & 7;
    e.rle = type & 8;
    e.premierIndex = lecteur.MotLe();
    e.longueurCarte = lecteur.MotLe();
    e.bitsCarte = lecteur.Octet();
    lecteur.Saute(4);
    e.largeur = lecteur.MotLe();
    e.hauteur = lecteur.MotLe();
    e.bits = lecteur.Octet();
    const uint8_t descripteur = lecteur.Octet();
    e.deDroite = descripteur & 0x10;
    e.deHaut = descripteur & 0x20;
    const bool carteValide = typeCarte == 0 || (typeCarte == 1 && (e.longueurCarte == 0 || BitsCouleur(e.bitsCarte)));
    bool valide = carteValide && (type & 0xF0) == 0;
    switch (e.type) {
        case 1: valide = valide && typeCarte == 1 && e.bits == 8; break;
        case 2: valide = valide && BitsCouleur(e.bits); break;
        case 3: valide = valide && e.bits == 8; break;
        default: valide = false;
    }
    if (!valide) Echoue(FormatNonReconnu);
    if (descripteur & 0xC0) Echoue(VarianteNonPriseEnCharge);
    lecteur.Saute(longueurId);
    if (typeCarte == 0) e.longueurCarte = 0;
    return e;
}

Couleur LitCouleur(const uint8_t* p, unsigned bits) {
    if (bits <= 16) {
        const unsigned v = p[0] | p[1] << 8;
        return {Etend(v >> 10 & 31, 31), Etend(v >> 5 & 31, 31), Etend(v & 31, 31)};
    }
    return {p[2], p[1], p[0]};
}

unsigned Octets(unsigned bits) { return (bits + 7) / 8; }

// 256 entries: index i shows colour-map entry i - first, black outside the map.
std::vector<Couleur> LitCarte(Lecteur& lecteur, const EnTete& e) {
    const auto carte = lecteur.Bloc(size_t{e.longueurCarte} * Octets(e.bitsCarte));
    std::vector<Couleur> palette(256);
    for (unsigned i = 0; i < e.longueurCarte; ++i) {
        if (e.premierIndex + i < 256)
            palette[e.premierIndex + i] = LitCouleur(carte.data() + i * Octets(e.bitsCarte), e.bitsCarte);
    }
    return palette;
}

// The pixels in stored order, unpacked: `octets` bytes each.
std::vector<uint8_t> LitValeurs(Lecteur& lecteur, const EnTete& e, unsigned octets) {
    const uint64_t pixels = static_cast<uint64_t>(e.largeur) * e.hauteur;
    if (!e.rle) {
        const auto bloc = lecteur.Bloc(pixels * octets);
        return {bloc.begin(), bloc.end()};
    }
    VerifieExpansion(pixels, lecteur.Reste(), ExpansionRle);
    std::vector<uint8_t> valeurs(pixels * octets);
    for (size_t o = 0; o < valeurs.size();) {
        const uint8_t paquet = lecteur.Octet();
        const size_t n = std::min<size_t>((paquet & 0x7F) + 1, (valeurs.size() - o) / octets);
        if (paquet & 0x80) {
            const auto valeur = lecteur.Bloc(octets);
            for (size_t k = 0; k < n; ++k, o += octets) std::copy(valeur.begin(), valeur.end(), valeurs.begin() + o);
        } else {
            const auto bloc = lecteur.Bloc(n * octets);
            std::copy(bloc.begin(), bloc.end(), valeurs.begin() + o);
            o += bloc.size();
        }
    }
    return valeurs;
}

Image LitTga(std::span<const uint8_t> octets) {
    Lecteur lecteur(octets);
    const EnTete e = LitEnTete(lecteur);
    VerifieDimensions(e.largeur, e.hauteur);
    std::vector<Couleur> palette = LitCarte(lecteur, e);
    const int largeur = static_cast<int>(e.largeur), hauteur = static_cast<int>(e.hauteur);
    const unsigned octetsPixel = Octets(e.bits);
    const std::vector<uint8_t> valeurs = LitValeurs(lecteur, e, octetsPixel);
    if (e.type == 3) palette = PaletteGrise(256);
    Image image = e.type == 2 ? ImageRvb(largeur, hauteur) : ImageIndexee(largeur, hauteur, std::move(palette));
    for (int i = 0; i < hauteur; ++i) {
        const int y = e.deHaut ? i : hauteur - 1 - i;
        for (int j = 0; j < largeur; ++j) {
            const int x = e.deDroite ? largeur - 1 - j : j;
            const uint8_t* v = valeurs.data() + (size_t{static_cast<unsigned>(i)} * largeur + j) * octetsPixel;
            if (e.type == 2) {
                image.PoseRvb(x, y, LitCouleur(v, e.bits));
            } else {
                image.Ligne(y)[x] = v[0];
            }
        }
    }
    return image;
}

}  // namespace

Decodage DecodeTga(std::span<const uint8_t> octets) {
    return Protege([&] { return LitTga(octets); });
}

}  // namespace visionneuse
