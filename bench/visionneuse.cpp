// Enter to the image on screen, through the browser and the viewer, for a
// 1600x1200 24-bit BMP, an 800x600 8-bit PCX, a 1024x768 GIF, a 1024x768
// 32-bit TGA, a 640x480 24-plane ILBM and a 255x255 8-bit ICO made with netpbm,
// against netpbm's own reader and ImageMagick's convert decoding the same
// files. A 1x1 BMP gives the fixed cost of an Enter.
//
// How the viewer is timed: vizlot runs headless (no snapshots) on a folder
// holding only the image, once with the keys Down,Enter and once with Down
// alone. With Down,Enter the viewer starts, reads, decodes and draws the
// image, then finds no key left and the run ends (status 124); with Down
// the run ends at the same key read without the viewer. The difference of
// the two runs is the time from Enter to the image fully on screen (plus
// the viewer's start and end as a process, which a user waits for too).
// "Next" is timed the same way: the folder holds a copy of the image
// after it, and a run with Down,Enter,N (the viewer shows the first, then
// steps to the copy) less the run with Down,Enter is the time from N to
// the next picture on screen, the viewer's first look at the folder
// included. Each figure is the median of several runs, the runs of the
// five commands taking turns.
//
// With --pause MS, each run waits MS milliseconds first, as a person does
// between two Enters (fresh memory after a pause may cost more than memory
// freed a moment ago); the slowest Enter is printed beside the median.
// Names of the files (grande.bmp...) after the options measure only those.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lance_programme.h"

namespace fs = std::filesystem;

namespace {

constexpr int Repetitions = 11;

std::chrono::milliseconds pauseAvant{0};

double Duree(const std::vector<std::string>& commande) {
    std::this_thread::sleep_for(pauseAvant);
    const auto debut = std::chrono::steady_clock::now();
    banc::LanceProgramme(commande);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
}

// Wall times of each run, in milliseconds, sorted; the runs take turns, so
// that a change in the machine's load weighs on all of them alike.
std::vector<std::vector<double>> Temps(const std::vector<std::vector<std::string>>& commandes) {
    std::vector<std::vector<double>> temps(commandes.size());
    for (int i = 0; i < Repetitions; ++i) {
        for (std::size_t c = 0; c < commandes.size(); ++c) temps[c].push_back(Duree(commandes[c]));
    }
    for (std::vector<double>& t : temps) std::sort(t.begin(), t.end());
    return temps;
}

double Mediane(const std::vector<double>& t) { return t[t.size() / 2]; }

enum class Motif { Lisse, Palette, Alpha };

// The colour of a pixel: smooth colours, 216 colours in blocks, or smooth
// colours with an opaque alpha channel.
std::string Pixel(Motif motif, int x, int y, int largeur, int hauteur) {
    if (motif == Motif::Palette) {
        return {static_cast<char>(x / 40 % 6 * 51), static_cast<char>(y / 40 % 6 * 51),
                static_cast<char>((x + y) / 60 % 6 * 51)};
    }
    std::string p{static_cast<char>(x * 255 / largeur), static_cast<char>(y * 255 / hauteur),
                  static_cast<char>((x ^ y) & 0xFF)};
    if (motif == Motif::Alpha) p += '\xFF';
    return p;
}

// A P6 picture, or a P7 one with alpha.
void EcritSource(const fs::path& chemin, int largeur, int hauteur, Motif motif) {
    std::ofstream f(chemin, std::ios::binary);
    if (motif == Motif::Alpha) {
        f << "P7\nWIDTH " << largeur << "\nHEIGHT " << hauteur << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    } else {
        f << "P6\n" << largeur << " " << hauteur << "\n255\n";
    }
    std::string ligne;
    for (int y = 0; y < hauteur; ++y) {
        ligne.clear();
        for (int x = 0; x < largeur; ++x) ligne += Pixel(motif, x, y, largeur, hauteur);
        f << ligne;
    }
}

struct Fichier {
    const char* nom;
    int largeur, hauteur;
    Motif motif;
    std::vector<std::string> ecrivain, lecteur;
};

void Mesure(const fs::path& vizlot, const fs::path& travail, const Fichier& f) {
    const fs::path dossier = travail / f.nom;
    fs::create_directories(dossier);
    const fs::path ppm = travail / "source.pam", image = dossier / f.nom, copie = dossier / ("zz" + std::string(f.nom));
    EcritSource(ppm, f.largeur, f.hauteur, f.motif);
    if (banc::LanceProgramme(f.ecrivain, ppm.string(), image.string()) < 0 || fs::file_size(image) == 0) {
        std::printf("%s: %s failed; is netpbm installed?\n", f.nom, f.ecrivain[0].c_str());
        return;
    }
    fs::copy_file(image, copie, fs::copy_options::overwrite_existing);
    const std::vector<std::string> base = {vizlot.string(), "--headless", "--keys"};
    auto avec = [&](const char* touches) {
        std::vector<std::string> c = base;
        c.insert(c.end(), {touches, dossier.string()});
        return c;
    };
    std::vector<std::string> lecteur = f.lecteur;
    lecteur.push_back(image.string());
    const std::vector<std::vector<double>> t = Temps({avec("Down"),
                                                      avec("Down,Enter"),
                                                      lecteur,
                                                      {"/usr/bin/convert", image.string(), "ppm:-"},
                                                      avec("Down,Enter,N")});
    const double sansVisionneuse = Mediane(t[0]), avecVisionneuse = Mediane(t[1]), netpbm = Mediane(t[2]),
                 magick = Mediane(t[3]);
    const double visionneuse = avecVisionneuse - sansVisionneuse, suivante = Mediane(t[4]) - avecVisionneuse;
    std::printf("%s (%dx%d, %ju bytes)\n", f.nom, f.largeur, f.hauteur, static_cast<uintmax_t>(fs::file_size(image)));
    std::printf("  browser run without Enter   %8.1f ms\n", sansVisionneuse);
    std::printf("  browser run with Enter      %8.1f ms\n", avecVisionneuse);
    std::printf("  Enter to image on screen    %8.1f ms   slowest %.1f ms\n", visionneuse,
                t[1].back() - sansVisionneuse);
    std::printf("  %-27s %8.1f ms   viewer / it: %.2f, slowest %.1f ms\n", f.lecteur[0].c_str(), netpbm,
                visionneuse / netpbm, t[2].back());
    std::printf("  %-27s %8.1f ms   viewer / it: %.2f\n", "convert FILE ppm:-", magick, visionneuse / magick);
    std::printf("  N to next picture on screen %8.1f ms   next / Enter: %.2f, next / %s: %.2f, next / convert: %.2f\n",
                suivante, suivante / visionneuse, f.lecteur[0].c_str(), suivante / netpbm, suivante / magick);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> choisis;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pause" && i + 1 < argc) pauseAvant = std::chrono::milliseconds(std::atoi(argv[++i]));
        else choisis.push_back(a);
    }
    const fs::path vizlot = fs::read_symlink("/proc/self/exe").parent_path() / "vizlot";
    std::string modele = (fs::temp_directory_path() / "vizlot-bench-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr) return 1;
    const fs::path travail = modele;
    std::printf("median of %d runs each, the five kinds of run taking turns, %lld ms before each\n", Repetitions,
                static_cast<long long>(pauseAvant.count()));
    const Fichier fichiers[] = {
        {"grande.bmp", 1600, 1200, Motif::Lisse, {"ppmtobmp", "-bpp=24"}, {"bmptopnm"}},
        {"moyenne.pcx", 800, 600, Motif::Palette, {"ppmtopcx", "-8bit"}, {"pcxtoppm"}},
        {"image.gif", 1024, 768, Motif::Palette, {"pamtogif"}, {"giftopnm"}},
        {"image.tga", 1024, 768, Motif::Alpha, {"pamtotga", "-norle"}, {"tgatoppm"}},
        {"image.lbm", 640, 480, Motif::Lisse, {"ppmtoilbm", "-24force"}, {"ilbmtoppm"}},
        {"icone.ico", 255, 255, Motif::Palette, {"ppmtowinicon"}, {"winicontoppm"}},
        {"point.bmp", 1, 1, Motif::Lisse, {"ppmtobmp", "-bpp=24"}, {"bmptopnm"}},
    };
    for (const Fichier& f : fichiers) {
        if (choisis.empty() || std::find(choisis.begin(), choisis.end(), f.nom) != choisis.end())
            Mesure(vizlot, travail, f);
    }
    std::error_code e;
    fs::remove_all(travail, e);
    return 0;
}
