// The decoders alone, in this process, against netpbm's decoder of the same
// file run as a whole process (its output thrown away), and ImageMagick's
// convert for reference: a 1600x1200 24-bit BMP, an 800x600 8-bit PCX, a
// 1024x768 GIF, a 1024x768 32-bit TGA, a 640x480 24-plane ILBM and a
// 255x255 8-bit ICO, all written by netpbm. Each figure is the median of
// several runs, the peers measured in the same run. Our decoders run twice:
// from the file's bytes, and as the viewer runs them, handed the bytes to
// build the picture in where the format allows it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Decodeur.h"
#include "lance_programme.h"

namespace fs = std::filesystem;

namespace {

constexpr int Repetitions = 9;

// Median wall time of an action, in milliseconds, each run after its
// untimed preparation.
double Mediane(
    const std::function<void()>& action, const std::function<void()>& preparation = [] {}) {
    std::vector<double> temps;
    for (int i = 0; i < Repetitions; ++i) {
        preparation();
        const auto debut = std::chrono::steady_clock::now();
        action();
        temps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
    }
    std::sort(temps.begin(), temps.end());
    return temps[temps.size() / 2];
}

// A PAM picture: smooth colours (with alpha for the TGA), or 216 colours
// for the palettised formats.
void EcritPam(const fs::path& chemin, int largeur, int hauteur, bool palettisee, bool alpha) {
    std::ofstream f(chemin, std::ios::binary);
    f << "P7\nWIDTH " << largeur << "\nHEIGHT " << hauteur << "\nDEPTH " << (alpha ? 4 : 3) << "\nMAXVAL 255\nTUPLTYPE "
      << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
    std::string ligne;
    for (int y = 0; y < hauteur; ++y) {
        ligne.clear();
        for (int x = 0; x < largeur; ++x) {
            if (palettisee) {
                ligne += {static_cast<char>(x / 40 % 6 * 51), static_cast<char>(y / 40 % 6 * 51),
                          static_cast<char>((x + y) / 60 % 6 * 51)};
            } else {
                ligne += {static_cast<char>(x * 255 / largeur), static_cast<char>(y * 255 / hauteur),
                          static_cast<char>((x ^ y) & 0xFF)};
            }
            if (alpha) ligne += static_cast<char>((x + y) & 0xFF);
        }
        f << ligne;
    }
}

struct Fichier {
    const char* nom;
    int largeur, hauteur;
    bool palettisee, alpha;
    std::vector<std::string> ecrivain;
    const char* decodeurNetpbm;
};

void Mesure(const fs::path& travail, const Fichier& f) {
    const fs::path pam = travail / "source.pam", image = travail / f.nom;
    EcritPam(pam, f.largeur, f.hauteur, f.palettisee, f.alpha);
    if (banc::LanceProgramme(f.ecrivain, pam.string(), image.string()) != 0) {
        std::printf("%s: %s failed; is netpbm installed?\n", f.nom, f.ecrivain[0].c_str());
        return;
    }
    std::ifstream flux(image, std::ios::binary);
    const std::vector<uint8_t> octets((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
    bool decode = true;
    const double nous = Mediane([&] { decode = decode && visionneuse::DecodeImage(f.nom, octets).image.has_value(); });
    // As the viewer decodes: handed the file's bytes, which it may build the
    // picture in; they are copied out of the timing.
    visionneuse::Octets lus;
    const double surPlace =
        Mediane([&] { decode = decode && visionneuse::DecodeImageSurPlace(f.nom, std::move(lus)).image.has_value(); },
                [&] { lus.assign(octets.begin(), octets.end()); });
    if (!decode) std::printf("%s: our decoder refused it\n", f.nom);
    const double netpbm = Mediane([&] { banc::LanceProgramme({f.decodeurNetpbm, image.string()}); });
    const double magick = Mediane([&] { banc::LanceProgramme({"convert", image.string(), "ppm:-"}); });
    std::printf("%s (%dx%d, %ju bytes)\n", f.nom, f.largeur, f.hauteur, static_cast<uintmax_t>(octets.size()));
    std::printf("  our decoder, in process     %8.2f ms\n", nous);
    std::printf("  the same in the file's bytes%8.2f ms   in them / from a copy: %.2f\n", surPlace, surPlace / nous);
    std::printf("  %-27s %8.2f ms   ours / it: %.2f, in the file's bytes / it: %.2f\n", f.decodeurNetpbm, netpbm,
                nous / netpbm, surPlace / netpbm);
    std::printf("  %-27s %8.2f ms   ours / it: %.2f\n", "convert FILE ppm:-", magick, nous / magick);
}

}  // namespace

int main() {
    std::string modele = (fs::temp_directory_path() / "vizlot-bench-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr) return 1;
    const fs::path travail = modele;
    std::printf("median of %d runs each; the peers as whole processes\n", Repetitions);
    const Fichier fichiers[] = {
        {"grande.bmp", 1600, 1200, false, false, {"ppmtobmp", "-bpp=24"}, "bmptopnm"},
        {"moyenne.pcx", 800, 600, true, false, {"ppmtopcx", "-8bit"}, "pcxtoppm"},
        {"image.gif", 1024, 768, true, false, {"pamtogif"}, "giftopnm"},
        {"image.tga", 1024, 768, false, true, {"pamtotga", "-rgb"}, "tgatoppm"},
        {"image.lbm", 640, 480, false, false, {"ppmtoilbm", "-24force"}, "ilbmtoppm"},
        {"icone.ico", 255, 255, true, false, {"ppmtowinicon"}, "winicontoppm"},
    };
    for (const Fichier& f : fichiers) Mesure(travail, f);
    std::error_code e;
    fs::remove_all(travail, e);
    return 0;
}
