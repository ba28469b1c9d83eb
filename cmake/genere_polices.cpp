// Build-time tool: takes the 8x8 CP437 ROM font out of the VGA BIOS image
// (package vgabios) and the 8x16 CP437 console font out of a PSF1 file
// (package console-data), and writes them as C++ tables.
//   genere_polices 8x8 vgabios.bin out.cpp
//   genere_polices 8x16 default8x16.psf.gz out.cpp
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> LitFichier(const char* chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> LitGzip(const char* chemin) {
    std::vector<unsigned char> octets;
    gzFile f = gzopen(chemin, "rb");
    if (f == nullptr) return octets;
    unsigned char bloc[4096];
    int n;
    while ((n = gzread(f, bloc, sizeof bloc)) > 0) octets.insert(octets.end(), bloc, bloc + n);
    gzclose(f);
    return octets;
}

// The 8x8 table starts with a blank glyph followed by the smiley.
long Cherche8x8(const std::vector<unsigned char>& rom) {
    const unsigned char signature[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
    auto it = std::search(rom.begin(), rom.end(), std::begin(signature), std::end(signature));
    if (it == rom.end() || rom.end() - it < 2048) return -1;
    return it - rom.begin();
}

// The table under its header's declaration.
bool Ecrit(const char* chemin, const char* entete, const char* definition, const unsigned char* glyphes, int taille) {
    FILE* f = std::fopen(chemin, "w");
    if (f == nullptr) return false;
    std::fprintf(f, "// Generated at build time; do not edit.\n#include \"%s\"\n\n%s = {\n", entete, definition);
    for (int i = 0; i < taille; ++i) std::fprintf(f, "0x%02X,%s", glyphes[i], (i % 16 == 15) ? "\n" : " ");
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: genere_polices 8x8|8x16 SOURCE OUT.cpp\n");
        return 2;
    }
    const std::string sorte = argv[1];
    if (sorte == "8x8") {
        const std::vector<unsigned char> rom = LitFichier(argv[2]);
        const long debut = Cherche8x8(rom);
        if (debut < 0) {
            std::fprintf(stderr, "genere_polices: no 8x8 CP437 font in %s\n", argv[2]);
            return 1;
        }
        return Ecrit(argv[3], "police8x8.h", "const uint8_t pc::Police8x8[2048]", rom.data() + debut, 2048) ? 0 : 1;
    }
    const std::vector<unsigned char> psf = LitGzip(argv[2]);
    // PSF1: 36h 04h, mode (bit 0: 512 glyphs), height; 256 glyphs of 16 rows.
    if (psf.size() < 4 + 4096 || psf[0] != 0x36 || psf[1] != 0x04 || psf[3] != 16) {
        std::fprintf(stderr, "genere_polices: %s is not an 8x16 PSF1 font\n", argv[2]);
        return 1;
    }
    return Ecrit(argv[3], "police8x16.h", "const uint8_t frontal::Police8x16[4096]", psf.data() + 4, 4096) ? 0 : 1;
}
