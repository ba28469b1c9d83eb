#include "rendu.h"

#include <png.h>

#include <cstdio>

#include "machine.h"
#include "police8x16.h"

namespace frontal {

namespace {

uint32_t Rvb(uint8_t r, uint8_t g, uint8_t b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// A 6-bit DAC component widened to 8 bits.
uint8_t Huit(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) << 2) | ((v & 0x3F) >> 4)); }

uint32_t CouleurDac(const pc::EtatDac& dac, uint8_t index) {
    const uint8_t* c = dac.couleurs[index & dac.masque];
    return Rvb(Huit(c[0]), Huit(c[1]), Huit(c[2]));
}

// The attribute controller of mode 3: colours 0-7 on DAC 0-5, 14h, 7;
// colours 8-15 on DAC 38h-3Fh.
uint32_t CouleurTexte(const pc::EtatDac& dac, uint8_t couleur) {
    static constexpr uint8_t Entree[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    return CouleurDac(dac, Entree[couleur & 0x0F]);
}

// The cursor covers scan lines 13 and 14 of its cell, as mode 3 sets the
// CRTC's cursor start and end (0Ah = 0Dh, 0Bh = 0Eh).
bool LigneCurseur(int y) { return y == 13 || y == 14; }

Image RenduTexte(const pc::Machine& machine, bool curseurVisible) {
    const pc::Memoire& m = machine.Mem();
    const pc::EtatMachine& etat = machine.Etat();
    Image image{640, 400, std::vector<uint32_t>(640 * 400)};
    const unsigned curseur = (etat.crtc.registres[0x0E] << 8) | etat.crtc.registres[0x0F];
    for (int ligne = 0; ligne < 25; ++ligne) {
        for (int colonne = 0; colonne < 80; ++colonne) {
            const uint32_t adresse = pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>((ligne * 80 + colonne) * 2));
            const uint8_t caractere = m.Octet(adresse);
            const uint8_t attribut = m.Octet(adresse + 1);
            const uint32_t avant = CouleurTexte(etat.dac, attribut & 0x0F);
            const uint32_t fond = CouleurTexte(etat.dac, (attribut >> 4) & 0x07);
            const bool ici = curseurVisible && curseur == static_cast<unsigned>(ligne * 80 + colonne);
            for (int y = 0; y < 16; ++y) {
                const uint8_t rang = Police8x16[caractere * 16 + y];
                for (int x = 0; x < 8; ++x) {
                    const bool allume = ((rang >> (7 - x)) & 1) != 0 || (ici && LigneCurseur(y));
                    image.pixels[static_cast<std::size_t>((ligne * 16 + y) * 640 + colonne * 8 + x)] =
                        allume ? avant : fond;
                }
            }
        }
    }
    return image;
}

uint32_t Pixel(const uint8_t* p, uint8_t bits, const pc::EtatDac& dac) {
    switch (bits) {
        case 8: return CouleurDac(dac, p[0]);
        case 15: {
            const unsigned v = p[0] | (p[1] << 8);
            auto cinq = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
            return Rvb(cinq((v >> 10) & 31), cinq((v >> 5) & 31), cinq(v & 31));
        }
        case 16: {
            const unsigned v = p[0] | (p[1] << 8);
            auto cinq = [](unsigned c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
            return Rvb(cinq((v >> 11) & 31), static_cast<uint8_t>((((v >> 5) & 63) << 2) | (((v >> 5) & 63) >> 4)),
                       cinq(v & 31));
        }
        case 24:
        case 32: return Rvb(p[2], p[1], p[0]);
        default: return 0;
    }
}

Image RenduGraphique(const pc::Machine& machine, const pc::DescriptionEcran& ecran) {
    const pc::EtatMachine& etat = machine.Etat();
    Image image{ecran.largeur, ecran.hauteur,
                std::vector<uint32_t>(static_cast<std::size_t>(ecran.largeur) * ecran.hauteur)};
    const uint32_t octetsPixel = ecran.bits == 15 ? 2u : ecran.bits / 8u;
    const uint64_t memoire = static_cast<uint64_t>(etat.carte.memoireKo) * 1024;
    const uint64_t limite = memoire < pc::TailleVideoMax ? memoire : pc::TailleVideoMax;
    for (int y = 0; y < ecran.hauteur; ++y) {
        for (int x = 0; x < ecran.largeur; ++x) {
            const uint64_t adresse = static_cast<uint64_t>(y) * ecran.octetsParLigne + x * octetsPixel;
            if (octetsPixel == 0 || adresse + octetsPixel > limite) continue;
            image.pixels[static_cast<std::size_t>(y) * ecran.largeur + x] =
                Pixel(etat.video + adresse, ecran.bits, etat.dac);
        }
    }
    return image;
}

}  // namespace

Image RenduEcran(const pc::Machine& machine, bool curseurVisible) {
    const pc::DescriptionEcran ecran = machine.Video().Ecran();
    return ecran.texte ? RenduTexte(machine, curseurVisible) : RenduGraphique(machine, ecran);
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
