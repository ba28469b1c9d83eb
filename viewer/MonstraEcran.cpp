#include "MonstraEcran.h"

#include <algorithm>
#include <cstring>

#include "plateforme.h"

namespace visionneuse {

namespace {

using plateforme::Lointain;
using plateforme::Registres;

constexpr uint16_t LargeurMin = 640;
constexpr uint16_t HauteurMin = 480;
constexpr int MaxModesLus = 1024;

// The ModeInfoBlock fields Monstra reads.
struct InfoModeVbe {
    uint16_t attributs = 0;
    uint8_t fenetreA = 0, fenetreB = 0;
    uint16_t granularite = 0;
    Lointain fonctionFenetre;
    uint16_t octetsParLigne = 0;
    uint16_t largeur = 0, hauteur = 0;
    uint8_t bits = 0;
};

uint16_t Mot(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Vbe(Registres& r) {
    plateforme::Interruption(0x10, r);
    return r.ax() == 0x004F;
}

bool LitInfoModeVbe(uint16_t numero, InfoModeVbe& info) {
    const Lointain tampon = plateforme::TamponTransfert();
    Registres r;
    r.ax(0x4F01);
    r.cx(numero);
    r.es(tampon.segment);
    r.di(tampon.offset);
    if (!Vbe(r)) return false;
    uint8_t bloc[256];
    plateforme::CopieDepuisTransfert(0, bloc, sizeof bloc);
    info.attributs = Mot(bloc);
    info.fenetreA = bloc[2];
    info.fenetreB = bloc[3];
    info.granularite = Mot(bloc + 4);
    info.fonctionFenetre = {Mot(bloc + 0x0E), Mot(bloc + 0x0C)};
    info.octetsParLigne = Mot(bloc + 0x10);
    info.largeur = Mot(bloc + 0x12);
    info.hauteur = Mot(bloc + 0x14);
    info.bits = bloc[0x19];
    return true;
}

// The card's mode list, read at most MaxModesLus entries far.
std::vector<uint16_t> ListeModes() {
    std::vector<uint16_t> modes;
    const Lointain tampon = plateforme::TamponTransfert();
    Registres r;
    r.ax(0x4F00);
    r.es(tampon.segment);
    r.di(tampon.offset);
    if (!Vbe(r)) return modes;
    uint8_t bloc[0x12];
    plateforme::CopieDepuisTransfert(0, bloc, sizeof bloc);
    const Lointain liste{Mot(bloc + 0x10), Mot(bloc + 0x0E)};
    for (int i = 0; i < MaxModesLus; ++i) {
        const uint16_t numero = plateforme::LitMot({liste.segment, static_cast<uint16_t>(liste.offset + 2 * i)});
        if (numero == 0xFFFF) break;
        modes.push_back(numero);
    }
    return modes;
}

bool Utilisable(const InfoModeVbe& m) {
    const bool supporte = (m.attributs & 0x01) != 0, graphique = (m.attributs & 0x10) != 0;
    const bool fenetre = (m.attributs & 0x40) == 0, ecrivable = ((m.fenetreA | m.fenetreB) & 0x04) != 0;
    const bool profondeur = m.bits == 8 || m.bits == 15 || m.bits == 16 || m.bits == 24 || m.bits == 32;
    return supporte && graphique && fenetre && ecrivable && profondeur && m.granularite != 0 &&
           m.largeur >= LargeurMin && m.hauteur >= HauteurMin;
}

bool Contient(const InfoModeVbe& m, const Image& image) {
    return m.largeur >= static_cast<uint32_t>(image.largeur) && m.hauteur >= static_cast<uint32_t>(image.hauteur);
}


Couleur Entree(const Image& image, int i) {
    return static_cast<std::size_t>(i) < image.palette.size() ? image.palette[static_cast<std::size_t>(i)] : Couleur{};
}

uint64_t Surface(const InfoModeVbe& m) { return static_cast<uint64_t>(m.largeur) * m.hauteur; }

// Better: the wanted kind of depth, then a mode that holds the image,
// then the smallest such mode (or, if none holds it, the largest), then
// the deepest.
bool Meilleur(const InfoModeVbe& a, const InfoModeVbe& b, const Image& image) {
    const bool aHuit = a.bits == 8, bHuit = b.bits == 8;
    if (aHuit != bHuit) return aHuit == image.Indexee();
    if (Contient(a, image) != Contient(b, image)) return Contient(a, image);
    if (Surface(a) != Surface(b)) return Contient(a, image) ? Surface(a) < Surface(b) : Surface(a) > Surface(b);
    return a.bits > b.bits;
}

uint32_t OctetsParPixel(uint8_t bits) { return bits == 15 ? 2u : bits / 8u; }

// A window that shows frame offsets through the window function.
class Fenetre {
public:
    explicit Fenetre(const InfoModeVbe& info)
        : info_(info), numero_((info.fenetreA & 0x04) != 0 ? 0 : 1), pas_(static_cast<uint32_t>(info.granularite) * 1024u) {}

    void Ecrit(uint32_t offset, const uint8_t* octets, uint32_t taille) {
        while (taille > 0) {
            const uint32_t position = offset / pas_;
            Positionne(static_cast<uint16_t>(position));
            const uint32_t dans = offset - position * pas_;
            const uint32_t n = std::min<uint32_t>(taille, 0x10000u - dans);
            plateforme::CopieVersLointain({0xA000, static_cast<uint16_t>(dans)}, octets, n);
            offset += n;
            octets += n;
            taille -= n;
        }
    }

private:
    void Positionne(uint16_t position) {
        if (positionnee_ && position == position_) return;
        Registres r;
        r.bx(numero_);
        r.dx(position);
        if (info_.fonctionFenetre.segment != 0 || info_.fonctionFenetre.offset != 0) {
            plateforme::AppelLointain(info_.fonctionFenetre, r);
        } else {
            r.ax(0x4F05);
            plateforme::Interruption(0x10, r);
        }
        position_ = position;
        positionnee_ = true;
    }

    InfoModeVbe info_;
    uint8_t numero_;
    uint32_t pas_;
    uint16_t position_ = 0;
    bool positionnee_ = false;
};

Couleur CouleurEn(const Image& image, uint32_t x, uint32_t y) {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.largeur) + x;
    if (image.Indexee()) return Entree(image, image.pixels[i]);
    return {image.pixels[i * 3], image.pixels[i * 3 + 1], image.pixels[i * 3 + 2]};
}

void Emballe(Couleur c, uint8_t bits, uint8_t* p) {
    const unsigned r = c.r, g = c.g, b = c.b;
    switch (bits) {
        case 15: {
            const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        case 16: {
            const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
            break;
        }
        default:
            p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
            if (bits == 32) p[3] = 0;
            break;
    }
}

// A palette for 8-bit modes: the image's, or 3-3-2 for direct colour.
void ChargePalette(const Image& image) {
    plateforme::EcritPort(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        const Couleur c = image.Indexee() ? Entree(image, i)
                                          : Couleur{static_cast<uint8_t>((i >> 5) * 255 / 7),
                                                    static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                                    static_cast<uint8_t>((i & 3) * 255 / 3)};
        for (uint8_t v : {c.r, c.g, c.b}) plateforme::EcritPort(0x3C9, static_cast<uint8_t>(v >> 2));
    }
}

uint8_t Index332(Couleur c) { return static_cast<uint8_t>((c.r & 0xE0) | ((c.g >> 3) & 0x1C) | (c.b >> 6)); }

// The darkest palette entry, for the border of a palettised image.
uint8_t IndexFond(const Image& image) {
    int meilleur = 0, somme = 1000;
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        const Couleur& c = image.palette[i];
        if (c.r + c.g + c.b < somme) meilleur = static_cast<int>(i), somme = c.r + c.g + c.b;
    }
    return static_cast<uint8_t>(meilleur);
}

struct Cadre {
    uint32_t x, y, largeur, hauteur;
};

// The image's place on screen: centred, scaled down to fit.
Cadre Place(const Image& image, const InfoModeVbe& m) {
    uint64_t l = static_cast<uint64_t>(image.largeur), h = static_cast<uint64_t>(image.hauteur);
    if (l > m.largeur || h > m.hauteur) {
        if (l * m.hauteur > h * m.largeur) h = std::max<uint64_t>(1, h * m.largeur / l), l = m.largeur;
        else l = std::max<uint64_t>(1, l * m.hauteur / h), h = m.hauteur;
    }
    return {static_cast<uint32_t>((m.largeur - l) / 2), static_cast<uint32_t>((m.hauteur - h) / 2),
            static_cast<uint32_t>(l), static_cast<uint32_t>(h)};
}

void Dessine(const Image& image, const InfoModeVbe& m) {
    const uint32_t b = OctetsParPixel(m.bits);
    const Cadre c = Place(image, m);
    const uint8_t fond = IndexFond(image);
    Fenetre fenetre(m);
    std::vector<uint8_t> ligne(static_cast<std::size_t>(m.largeur) * b);
    for (uint32_t y = 0; y < m.hauteur; ++y) {
        std::fill(ligne.begin(), ligne.end(), m.bits == 8 ? fond : 0);
        if (y >= c.y && y < c.y + c.hauteur) {
            const auto sy = static_cast<uint32_t>(static_cast<uint64_t>(y - c.y) * static_cast<uint64_t>(image.hauteur) / c.hauteur);
            for (uint32_t x = 0; x < c.largeur; ++x) {
                const auto sx = static_cast<uint32_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(image.largeur) / c.largeur);
                uint8_t* p = &ligne[static_cast<std::size_t>(c.x + x) * b];
                const Couleur couleur = CouleurEn(image, sx, sy);
                if (m.bits != 8) Emballe(couleur, m.bits, p);
                else *p = image.Indexee() ? image.Ligne(static_cast<int>(sy))[sx] : Index332(couleur);
            }
        }
        fenetre.Ecrit(y * static_cast<uint32_t>(m.octetsParLigne), ligne.data(), static_cast<uint32_t>(ligne.size()));
    }
}

}  // namespace

bool ChoisitMode(const Image& image, ModeChoisi& mode) {
    bool trouve = false;
    InfoModeVbe meilleur;
    for (uint16_t numero : ListeModes()) {
        InfoModeVbe info;
        if (!LitInfoModeVbe(numero, info) || !Utilisable(info)) continue;
        if (!trouve || Meilleur(info, meilleur, image)) {
            meilleur = info;
            mode = {numero, info.largeur, info.hauteur, info.bits};
            trouve = true;
        }
    }
    return trouve;
}

bool Affiche(const Image& image, const ModeChoisi& mode, std::string& erreur) {
    Registres r;
    r.ax(0x4F02);
    r.bx(mode.numero);
    InfoModeVbe info;
    if (!Vbe(r) || !LitInfoModeVbe(mode.numero, info)) {
        erreur = "le mode vid\x82o ne d\x82marre pas";
        return false;
    }
    if (info.bits == 8) ChargePalette(image);
    Dessine(image, info);
    return true;
}

}  // namespace visionneuse
