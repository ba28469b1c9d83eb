// Draws the project's own pictures in the system's look (the 8x8 ROM font
// on the default VGA palette):
//   dessine icone SIZE OUT.png          the desktop icon, SIZE pixels a side
//   dessine image TITLE PATTERN W H     a picture, as PPM on standard output
//   dessine raw TITLE PATTERN OUT.raw   a 320x200 RAW file with its palette
//   dessine anime TITLE W H OUT.gif     an animated GIF of eight frames, looping
//   dessine alpha TITLE W H             a picture with transparency, as PAM
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dac.h"
#include "police8x8.h"

namespace {

// A picture as rows of palette indices, top row first. indices must hold largeur * hauteur entries
// before anything is drawn, since Point checks coordinates against the two sizes alone.
struct Image {
    int largeur, hauteur;
    std::vector<uint8_t> indices;  // VGA palette entries

    // Dots outside the picture are dropped, so Rectangle and Texte may be given positions that are
    // negative or run over the edge.
    void Point(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < largeur && y < hauteur) indices[static_cast<std::size_t>(y) * largeur + x] = c;
    }
    void Rectangle(int x0, int y0, int l, int h, uint8_t c) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + l; ++x) Point(x, y, c);
        }
    }
    // Text in the 8x8 font, each dot a block of `echelle` pixels.
    void Texte(int x0, int y0, const std::string& texte, int echelle, uint8_t c) {
        for (std::size_t i = 0; i < texte.size(); ++i) {
            // The cast keeps bytes from 80h up from becoming negative indices where char is
            // signed. Each byte of the title draws one glyph.
            const uint8_t* glyphe = &pc::Police8x8[static_cast<uint8_t>(texte[i]) * 8];
            for (int ligne = 0; ligne < 8; ++ligne) {
                for (int colonne = 0; colonne < 8; ++colonne) {
                    if (glyphe[ligne] & (0x80 >> colonne)) {
                        Rectangle(x0 + (static_cast<int>(i) * 8 + colonne) * echelle, y0 + ligne * echelle, echelle,
                                  echelle, c);
                    }
                }
            }
        }
    }
};

// Widens a 6-bit DAC level to 8 bits by repeating its top two bits at the bottom, so that 0 stays
// 0 and 63 becomes 252 + 3 = 255.
uint8_t Huit(uint8_t six) { return static_cast<uint8_t>(six << 2 | six >> 4); }

// Backgrounds from the palette's hue blocks (20h-F7h: nine blocks of 24).
uint8_t Fond(int motif, int x, int y, int largeur, int hauteur) {
    switch (motif % 4) {
        // Three bands of 24 hues: in 320x200 the point (160, 100) gives 20h + 12 + 24 = 44h.
        case 0: return static_cast<uint8_t>(0x20 + (x * 24 / largeur) + 24 * (y * 3 / hauteur));
        // A checkerboard of 16-pixel cells, white alternating with a hue chosen by the column:
        // (40, 0) is in column 2, hence 22h.
        case 1: return ((x / 16 + y / 16) % 2) ? 0x0F : 0x20 + static_cast<uint8_t>((x / 16) % 24);
        case 2: {
            const int dx = x - largeur / 2, dy = y - hauteur / 2;
            // Rings about the centre, from the squared distance, so they get thinner outwards; the
            // remainder keeps them within 20h-67h.
            return static_cast<uint8_t>(0x20 + (dx * dx + dy * dy) / 97 % 72);
        }
        // A diagonal ramp through the greys 10h-1Fh. x + y stays below largeur + hauteur, so the
        // step never reaches 16. A negative pattern with a remainder also comes here.
        default: return static_cast<uint8_t>(0x10 + (x + y) * 16 / (largeur + hauteur));
    }
}

Image Dessine(const std::string& titre, int motif, int largeur, int hauteur) {
    Image image{largeur, hauteur, std::vector<uint8_t>(static_cast<std::size_t>(largeur) * hauteur)};
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) image.Point(x, y, Fond(motif, x, y, largeur, hauteur));
    }
    // Double size needs 16 pixels a character and 8 spare on each side: at 320 wide, titles of up
    // to 19 characters get it.
    const int echelle = largeur >= 16 * static_cast<int>(titre.size()) + 16 ? 2 : 1;
    const int l = 8 * echelle * static_cast<int>(titre.size()), h = 8 * echelle;
    const int x = (largeur - l) / 2, y = (hauteur - h) / 2;
    image.Rectangle(x - 4, y - 4, l + 8, h + 8, 0x01);  // the list's blue cell
    image.Texte(x, y, titre, echelle, 0x0E);
    // The label is 16 pixels tall, which leaves 4 rows under it. Lower pictures go without, having
    // little room below the title.
    if (hauteur >= 100) image.Texte((largeur - 64 * 2) / 2, hauteur - 20, "Vizlot", 2, 0x0F);
    return image;
}

void EcritPpm(const Image& image) {
    std::printf("P6\n%d %d\n255\n", image.largeur, image.hauteur);
    for (uint8_t c : image.indices) {
        for (int k = 0; k < 3; ++k) std::putchar(Huit(pc::PaletteVga[c][k]));
    }
}

bool EcritRaw(const Image& image, const char* chemin) {
    std::FILE* f = std::fopen(chemin, "wb");
    if (f == nullptr) return false;
    // The palette goes out first, in its 6-bit levels as stored, unlike the PPM and PNG, whose
    // colours pass through Huit. The pixels follow as plain indices.
    std::fwrite(pc::PaletteVga, 1, sizeof pc::PaletteVga, f);
    std::fwrite(image.indices.data(), 1, image.indices.size(), f);
    return std::fclose(f) == 0;
}

// The GIF's LZW data at 9-bit codes: a clear code before every 200 pixels,
// so that the table never grows past 9 bits.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> octets;
    uint32_t reserve = 0;
    int bits = 0;
    const auto code = [&](uint32_t c) {
        reserve |= c << bits;
        for (bits += 9; bits >= 8; bits -= 8, reserve >>= 8) octets.push_back(static_cast<uint8_t>(reserve));
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 200 == 0) code(256);
        code(indices[i]);
    }
    code(257);
    if (bits > 0) octets.push_back(static_cast<uint8_t>(reserve));
    return octets;
}

// Eight frames of 100 ms: the picture with a white square going across.
bool EcritAnime(const std::string& titre, int largeur, int hauteur, const char* chemin) {
    std::FILE* f = std::fopen(chemin, "wb");
    if (f == nullptr) return false;
    const auto mot = [&](int v) {
        std::fputc(v & 0xFF, f);
        std::fputc(v >> 8 & 0xFF, f);
    };
    std::fputs("GIF89a", f);
    mot(largeur);
    mot(hauteur);
    std::fputc(0xF7, f), std::fputc(0, f), std::fputc(0, f);
    for (const auto& c : pc::PaletteVga) {
        for (int k = 0; k < 3; ++k) std::fputc(Huit(c[k]), f);
    }
    std::fwrite("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 1, 19, f);
    constexpr int Trames = 8;
    for (int t = 0; t < Trames; ++t) {
        Image image = Dessine(titre, 2, largeur, hauteur);
        const int cote = hauteur / 6;
        image.Rectangle((largeur - cote) * t / (Trames - 1), hauteur / 8, cote, cote, 0x0F);
        std::fwrite("\x21\xF9\x04\x04\x0A\x00\x00\x00", 1, 8, f);
        std::fputc(0x2C, f);
        mot(0), mot(0), mot(largeur), mot(hauteur);
        std::fputc(0, f), std::fputc(8, f);
        const std::vector<uint8_t> donnees = Lzw(image.indices);
        for (std::size_t i = 0; i < donnees.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, donnees.size() - i);
            std::fputc(static_cast<int>(n), f);
            std::fwrite(donnees.data() + i, 1, n, f);
        }
        std::fputc(0, f);
    }
    std::fputc(0x3B, f);
    return std::fclose(f) == 0;
}

// The picture in a disc: opaque inside, fading over a ring, transparent
// outside.
void EcritPamAlpha(const Image& image) {
    std::printf("P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", image.largeur,
                image.hauteur);
    const double rayon = std::min(image.largeur, image.hauteur) / 2.0;
    for (int y = 0; y < image.hauteur; ++y) {
        for (int x = 0; x < image.largeur; ++x) {
            const uint8_t c = image.indices[static_cast<std::size_t>(y) * image.largeur + x];
            for (int k = 0; k < 3; ++k) std::putchar(Huit(pc::PaletteVga[c][k]));
            const double d = std::hypot(x + 0.5 - image.largeur / 2.0, y + 0.5 - image.hauteur / 2.0) / rayon;
            std::putchar(d < 0.7 ? 255 : d > 1 ? 0 : static_cast<int>((1 - d) / 0.3 * 255));
        }
    }
}

// The icon at a size of SIZE pixels: a yellow V over the list's highlighted
// cell, on a blue tile with round corners. Below 32 pixels each pixel is
// either inside or outside the shapes, so that the edges stay sharp; from 32
// up it is the share of 4x4 samples inside, so that the slopes are smooth.
struct Rgba {
    uint8_t r, g, b, a;
};

Rgba Couleur(uint8_t indice) {
    const uint8_t* c = pc::PaletteVga[indice];
    return {Huit(c[0]), Huit(c[1]), Huit(c[2]), 255};
}

struct Icone {
    double taille;  // pixels
    double bord;    // the tile's margin and its corners' radius

    // Whether a point (in pixels) lies in the tile, the V, the cell.
    bool DansTuile(double x, double y) const {
        const double dx = std::max({bord * 2 - x, 0.0, x - (taille - bord * 2)});
        const double dy = std::max({bord * 2 - y, 0.0, y - (taille - bord * 2)});
        return x >= bord && y >= bord && x <= taille - bord && y <= taille - bord && dx * dx + dy * dy <= bord * bord;
    }
    bool DansV(double x, double y) const {
        const double haut = taille * 0.17, bas = taille * 0.66, demi = taille * 0.31, trait = taille * 0.16;
        if (y < haut || y > bas) return false;
        const double milieu = taille / 2, ecart = demi * (bas - y) / (bas - haut);
        return std::abs(std::abs(x - milieu) - ecart) <= trait / 2;
    }
    bool DansCellule(double x, double y) const {
        return x >= taille * 0.2 && x <= taille * 0.8 && y >= taille * 0.73 && y <= taille * 0.84;
    }
    Rgba Point(double x, double y) const {
        if (DansV(x, y)) return Couleur(0x0E);
        if (DansCellule(x, y)) return Couleur(0x0B);
        if (DansTuile(x, y)) return Couleur(0x01);
        return {0, 0, 0, 0};
    }
};

std::vector<uint8_t> DessineIcone(int taille) {
    const Icone icone{static_cast<double>(taille), std::max(1.0, taille / 16.0)};
    const int n = taille < 32 ? 1 : 4;  // samples a side
    std::vector<uint8_t> rgba(static_cast<std::size_t>(taille) * taille * 4);
    for (int y = 0; y < taille; ++y) {
        for (int x = 0; x < taille; ++x) {
            int somme[4] = {};
            for (int i = 0; i < n * n; ++i) {
                const Rgba c = icone.Point(x + (i % n + 0.5) / n, y + (i / n + 0.5) / n);
                somme[0] += c.r * c.a, somme[1] += c.g * c.a, somme[2] += c.b * c.a, somme[3] += c.a;
            }
            uint8_t* p = &rgba[(static_cast<std::size_t>(y) * taille + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(somme[3] ? somme[k] / somme[3] : 0);
            p[3] = static_cast<uint8_t>(somme[3] / (n * n));
        }
    }
    return rgba;
}

bool EcritIcone(int taille, const char* chemin) {
    const std::vector<uint8_t> rgba = DessineIcone(taille);
    std::FILE* f = std::fopen(chemin, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop infos = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &infos);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, infos, taille, taille, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, infos);
    for (int y = 0; y < taille; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * taille * 4]);
    png_write_end(png, infos);
    png_destroy_write_struct(&png, &infos);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string commande = argc > 1 ? argv[1] : "";
    if (commande == "icone" && argc == 4) {
        const int taille = std::atoi(argv[2]);
        if (taille < 16 || taille > 512) return 2;
        return EcritIcone(taille, argv[3]) ? 0 : 1;
    }
    if (commande == "image" && argc == 6) {
        const int largeur = std::atoi(argv[4]), hauteur = std::atoi(argv[5]);
        if (largeur < 1 || hauteur < 1 || largeur > 4096 || hauteur > 4096) return 2;
        EcritPpm(Dessine(argv[2], std::atoi(argv[3]), largeur, hauteur));
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (commande == "raw" && argc == 5)
        return EcritRaw(Dessine(argv[2], std::atoi(argv[3]), 320, 200), argv[4]) ? 0 : 1;
    const int largeur = argc > 4 ? std::atoi(argv[3]) : 0, hauteur = argc > 4 ? std::atoi(argv[4]) : 0;
    const bool dimensions = largeur >= 1 && hauteur >= 1 && largeur <= 4096 && hauteur <= 4096;
    if (commande == "anime" && argc == 6 && dimensions) return EcritAnime(argv[2], largeur, hauteur, argv[5]) ? 0 : 1;
    if (commande == "alpha" && argc == 5 && dimensions) {
        EcritPamAlpha(Dessine(argv[2], 1, largeur, hauteur));
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::fputs(
        "usage: dessine icone SIZE OUT.png | image TITLE PATTERN W H | raw TITLE PATTERN OUT.raw | anime TITLE W H "
        "OUT.gif"
        " | alpha TITLE W H\n",
        stderr);
    return 2;
}
