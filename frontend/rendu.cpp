#include "rendu.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine.h"
#include "police8x16.h"

namespace frontal {

namespace {

uint32_t Rvb(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// A 6-bit DAC component widened to 8 bits.
uint8_t Huit(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4)); }

// The attribute controller of mode 3: colours 0-7 on DAC 0-5, 14h, 7;
// colours 8-15 on DAC 38h-3Fh.
constexpr uint8_t EntreeTexte[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr int ColonnesTexte = 80, LignesTexte = 25;
constexpr int LargeurTexte = ColonnesTexte * 8, HauteurTexte = LignesTexte * 16;
constexpr std::size_t OctetsTexte = ColonnesTexte * LignesTexte * 2;

// The cursor covers scan lines 13 and 14 of its cell, as mode 3 sets the
// CRTC's cursor start and end (0Ah = 0Dh, 0Bh = 0Eh).
bool LigneCurseur(int y) { return y == 13 || y == 14; }

uint32_t OctetsPixel(const pc::DescriptionEcran& ecran) { return ecran.bits == 15 ? 2u : ecran.bits / 8u; }

// The pixels of line y that lie in the card's memory: a line reaching
// past it is cut there.
int PixelsLigne(const Releve& r, int y) {
    const uint32_t octets = OctetsPixel(r.ecran);
    const uint64_t debut = static_cast<uint64_t>(y) * r.ecran.octetsParLigne;
    if (octets == 0 || debut + octets > r.limite) return 0;
    return static_cast<int>(std::min<uint64_t>(r.ecran.largeur, (r.limite - debut) / octets));
}

void CopieTexte(const pc::Memoire& m, Releve& r) {
    r.octets.resize(OctetsTexte);
    for (std::size_t i = 0; i < OctetsTexte; ++i)
        r.octets[i] = m.Octet(pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>(i)));
}

// The lines that hold a pixel, each from its start as far as the screen
// shows it; the others come after the card's memory.
void CopieGraphique(const pc::EtatMachine& etat, Releve& r) {
    const std::size_t ligne = static_cast<std::size_t>(r.ecran.largeur) * OctetsPixel(r.ecran);
    int lignes = 0;
    while (lignes < r.ecran.hauteur && PixelsLigne(r, lignes) > 0) ++lignes;
    r.octets.resize(ligne * lignes);
    for (int y = 0; y < lignes; ++y) {
        std::memcpy(r.octets.data() + ligne * y, etat.video + static_cast<uint64_t>(y) * r.ecran.octetsParLigne,
                    static_cast<std::size_t>(PixelsLigne(r, y)) * OctetsPixel(r.ecran));
    }
}

void DessineTexte(const Releve& r, uint32_t* pixels, std::size_t pas) {
    for (int ligne = 0; ligne < LignesTexte; ++ligne) {
        for (int colonne = 0; colonne < ColonnesTexte; ++colonne) {
            const unsigned cellule = static_cast<unsigned>(ligne * ColonnesTexte + colonne);
            const uint8_t caractere = r.octets[cellule * 2];
            const uint8_t attribut = r.octets[cellule * 2 + 1];
            const uint32_t avant = r.couleurs[EntreeTexte[attribut & 0x0F]];
            const uint32_t fond = r.couleurs[EntreeTexte[(attribut >> 4) & 0x07]];
            const bool ici = r.curseur == cellule;
            for (int y = 0; y < 16; ++y) {
                const unsigned rang = Police8x16[caractere * 16 + y] | (ici && LigneCurseur(y) ? 0xFFu : 0u);
                uint32_t* p = pixels + static_cast<std::size_t>(ligne * 16 + y) * pas + colonne * 8;
                for (int x = 0; x < 8; ++x) p[x] = ((rang >> (7 - x)) & 1) != 0 ? avant : fond;
            }
        }
    }
}

uint8_t Cinq(unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
uint8_t Six(unsigned c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// One line of n pixels of the mode's format.
void DessineLigne(const Releve& r, const uint8_t* o, int n, uint32_t* p) {
    switch (r.ecran.bits) {
        case 8:
            for (int x = 0; x < n; ++x) p[x] = r.couleurs[o[x]];
            break;
        case 15:
            for (int x = 0; x < n; ++x) {
                const unsigned v = o[2 * x] | (o[2 * x + 1] << 8);
                p[x] = Rvb(Cinq((v >> 10) & 31), Cinq((v >> 5) & 31), Cinq(v & 31));
            }
            break;
        case 16:
            for (int x = 0; x < n; ++x) {
                const unsigned v = o[2 * x] | (o[2 * x + 1] << 8);
                p[x] = Rvb(Cinq((v >> 11) & 31), Six((v >> 5) & 63), Cinq(v & 31));
            }
            break;
        case 24:
            for (int x = 0; x < n; ++x) p[x] = Rvb(o[3 * x + 2], o[3 * x + 1], o[3 * x]);
            break;
        case 32:
            for (int x = 0; x < n; ++x) p[x] = Rvb(o[4 * x + 2], o[4 * x + 1], o[4 * x]);
            break;
        default: n = 0;
    }
    std::fill(p + n, p + r.ecran.largeur, 0u);
}

void DessineGraphique(const Releve& r, uint32_t* pixels, std::size_t pas) {
    const std::size_t ligne = static_cast<std::size_t>(r.ecran.largeur) * OctetsPixel(r.ecran);
    for (int y = 0; y < r.ecran.hauteur; ++y) {
        const int n = PixelsLigne(r, y);
        DessineLigne(r, n > 0 ? r.octets.data() + ligne * y : nullptr, n, pixels + pas * y);
    }
}

}  // namespace

void Copie(const pc::Machine& machine, bool curseurVisible, Releve& releve) {
    const pc::EtatMachine& etat = machine.Etat();
    releve.ecran = machine.Video().Ecran();
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = etat.dac.couleurs[i & etat.dac.masque];
        releve.couleurs[i] = Rvb(Huit(c[0]), Huit(c[1]), Huit(c[2]));
    }
    const unsigned curseur = (etat.crtc.registres[0x0E] << 8) | etat.crtc.registres[0x0F];
    releve.curseur = curseurVisible ? curseur : ~0u;
    const uint64_t memoire = static_cast<uint64_t>(etat.carte.memoireKo) * 1024;
    releve.limite = std::min<uint64_t>(memoire, pc::TailleVideoMax);
    if (releve.ecran.texte) CopieTexte(machine.Mem(), releve);
    else CopieGraphique(etat, releve);
}

int LargeurImage(const Releve& releve) { return releve.ecran.texte ? LargeurTexte : releve.ecran.largeur; }
int HauteurImage(const Releve& releve) { return releve.ecran.texte ? HauteurTexte : releve.ecran.hauteur; }

void Dessine(const Releve& releve, uint32_t* pixels, std::size_t pas) {
    if (releve.ecran.texte) DessineTexte(releve, pixels, pas);
    else DessineGraphique(releve, pixels, pas);
}

Image RenduEcran(const pc::Machine& machine, bool curseurVisible) {
    Releve releve;
    Copie(machine, curseurVisible, releve);
    Image image{LargeurImage(releve), HauteurImage(releve), {}};
    image.pixels.resize(static_cast<std::size_t>(image.largeur) * image.hauteur);
    Dessine(releve, image.pixels.data(), static_cast<std::size_t>(image.largeur));
    return image;
}

bool EcritPng(const Image& image, const std::string& chemin) {
    FILE* f = std::fopen(chemin.c_str(), "wbe");
    if (f == nullptr) return false;
    std::vector<png_byte> rang(static_cast<std::size_t>(image.largeur) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.largeur), static_cast<png_uint_32>(image.hauteur), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.hauteur; ++y) {
        for (int x = 0; x < image.largeur; ++x) {
            const uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.largeur + x];
            rang[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            rang[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            rang[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, rang.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace frontal
