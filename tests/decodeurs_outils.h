// Tools for the decoder tests: test pictures, netpbm runs, and exact pixel
// comparisons that name the first differing pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Image.h"
#include "outils_test.h"

namespace essai {

using Octets = std::vector<uint8_t>;

// An RGB picture, with an alpha plane when it has one.
struct Rvb {
    int largeur = 0, hauteur = 0;
    Octets pixels;
    Octets alpha;

    const uint8_t* Pixel(int x, int y) const { return &pixels[3 * (static_cast<size_t>(y) * largeur + x)]; }
    uint8_t Alpha(int x, int y) const { return alpha.empty() ? 255 : alpha[static_cast<size_t>(y) * largeur + x]; }
};

inline visionneuse::Couleur CouleurMotif(int i) {
    return {static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(i * 91 + 3), static_cast<uint8_t>(i * 53 + 140)};
}

// A picture of `couleurs` colours (or, with 0, of nearly all different pixels).
inline int IndiceMotif(int x, int y, int couleurs) { return (x * 3 + y * 5 + x * y) % couleurs; }

inline Rvb Motif(int largeur, int hauteur, int couleurs) {
    Rvb image{largeur, hauteur, {}, {}};
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) {
            const visionneuse::Couleur c = couleurs > 0
                                               ? CouleurMotif(IndiceMotif(x, y, couleurs))
                                               : visionneuse::Couleur{uint8_t(x * 7), uint8_t(y * 11), uint8_t(x * y)};
            image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
        }
    }
    return image;
}

inline std::string EnPpm(const Rvb& image) {
    std::string s = "P6\n" + std::to_string(image.largeur) + " " + std::to_string(image.hauteur) + "\n255\n";
    s.append(image.pixels.begin(), image.pixels.end());
    return s;
}

inline std::string EnPam(const Rvb& image) {
    std::string s = "P7\nWIDTH " + std::to_string(image.largeur) + "\nHEIGHT " + std::to_string(image.hauteur) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (size_t i = 0; i < image.alpha.size(); ++i) {
        s.append(image.pixels.begin() + 3 * i, image.pixels.begin() + 3 * i + 3);
        s.push_back(static_cast<char>(image.alpha[i]));
    }
    return s;
}

inline bool OutilsPresents(const std::vector<std::string>& outils) {
    for (const auto& outil : outils) {
        if (std::system(("command -v " + outil + " </dev/null >/dev/null 2>&1").c_str()) != 0) return false;
    }
    return true;
}

#define EXIGE_OUTILS(...)                                                              \
    do {                                                                               \
        if (!::essai::OutilsPresents({__VA_ARGS__})) GTEST_SKIP() << "netpbm missing"; \
    } while (0)

// Runs a shell command, standard input from /dev/null; its standard
// output, empty when it fails.
inline std::string Commande(const std::string& commande) {
    std::FILE* tube = popen(("exec </dev/null; " + commande).c_str(), "r");
    if (tube == nullptr) return {};
    std::string sortie;
    char tampon[65536];
    for (size_t n; (n = std::fread(tampon, 1, sizeof tampon, tube)) > 0;) sortie.append(tampon, n);
    if (pclose(tube) != 0) ADD_FAILURE() << "failed: " << commande;
    return sortie;
}

inline Octets EnOctets(const std::string& s) { return Octets(s.begin(), s.end()); }

// Runs an encoder on a picture (PPM or PAM text); the file it writes into
// the directory under `nom`.
inline Octets Encode(const DossierTemporaire& dossier, const std::string& image, const std::string& encodeur,
                     const std::string& nom) {
    dossier.Fichier("source", image);
    const std::string chemin = (dossier.Chemin() / nom).string();
    Commande("(" + encodeur + ") < '" + (dossier.Chemin() / "source").string() + "' > '" + chemin + "'");
    return EnOctets(LitFichier(chemin));
}

// P6 or P7 (GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA), maxval 255.
inline Rvb LitPnm(const std::string& pnm) {
    std::istringstream flux(pnm);
    std::string magie;
    flux >> magie;
    Rvb image;
    int maxval = 0, profondeur = 3;
    if (magie == "P6") {
        flux >> image.largeur >> image.hauteur >> maxval;
        flux.get();
    } else {
        for (std::string mot; flux >> mot && mot != "ENDHDR";) {
            if (mot == "WIDTH") flux >> image.largeur;
            if (mot == "HEIGHT") flux >> image.hauteur;
            if (mot == "DEPTH") flux >> profondeur;
            if (mot == "MAXVAL") flux >> maxval;
        }
        flux.get();
    }
    EXPECT_EQ(maxval, 255) << "header: " << pnm.substr(0, 60);
    for (int i = 0; i < image.largeur * image.hauteur; ++i) {
        uint8_t p[4] = {};
        flux.read(reinterpret_cast<char*>(p), profondeur);
        const bool gris = profondeur <= 2;
        image.pixels.insert(image.pixels.end(), {p[0], p[gris ? 0 : 1], p[gris ? 0 : 2]});
        if (profondeur == 2 || profondeur == 4) image.alpha.push_back(p[profondeur - 1]);
    }
    return image;
}

// A file through a netpbm decoder, as RGB of maxval 255 (alpha kept for PAM).
inline Rvb DecodeNetpbm(const std::string& decodeur, const std::filesystem::path& fichier, bool pam = false) {
    const std::string suite = pam ? "" : " | ppmtoppm | pamdepth 255";
    return LitPnm(Commande(decodeur + " '" + fichier.string() + "'" + suite));
}

inline bool ImageMagickPresent() {
    return std::system("convert -version </dev/null 2>/dev/null | grep -q ImageMagick") == 0;
}

// A file through ImageMagick, as RGB with alpha when the file has it.
inline Rvb DecodeImageMagick(const std::filesystem::path& fichier) {
    return LitPnm(Commande("convert '" + fichier.string() + "' -auto-orient -depth 8 pam:-"));
}

inline Rvb EnRvb(const visionneuse::Image& image) {
    Rvb rvb{image.largeur, image.hauteur, {}, {image.alpha.begin(), image.alpha.end()}};
    if (!image.Indexee()) {
        rvb.pixels.assign(image.pixels.begin(), image.pixels.end());
        return rvb;
    }
    for (const uint8_t i : image.pixels) {
        const visionneuse::Couleur c = image.palette.at(i);
        rvb.pixels.insert(rvb.pixels.end(), {c.r, c.g, c.b});
    }
    return rvb;
}

// Exact comparison of colour and alpha (no alpha plane: all opaque; the
// colour of a fully transparent pixel does not count); names the first
// differing pixel and counts the others.
inline ::testing::AssertionResult MemesPixels(const Rvb& attendu, const Rvb& obtenu) {
    if (attendu.largeur != obtenu.largeur || attendu.hauteur != obtenu.hauteur)
        return ::testing::AssertionFailure() << "size " << obtenu.largeur << "x" << obtenu.hauteur << ", expected "
                                             << attendu.largeur << "x" << attendu.hauteur;
    int differents = 0;
    std::ostringstream premier;
    for (int y = 0; y < attendu.hauteur; ++y) {
        for (int x = 0; x < attendu.largeur; ++x) {
            const uint8_t* a = attendu.Pixel(x, y);
            const uint8_t* o = obtenu.Pixel(x, y);
            const uint8_t alphaA = attendu.Alpha(x, y), alphaO = obtenu.Alpha(x, y);
            if (alphaA == alphaO && (alphaA == 0 || std::memcmp(a, o, 3) == 0)) continue;
            if (differents++ == 0)
                premier << "first at (" << x << "," << y << "): " << +o[0] << "," << +o[1] << "," << +o[2] << ","
                        << +alphaO << ", expected " << +a[0] << "," << +a[1] << "," << +a[2] << "," << +alphaA;
        }
    }
    if (differents == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differents << " pixels differ; " << premier.str();
}

inline ::testing::AssertionResult MemesPixels(const Rvb& attendu, const visionneuse::Decodage& d) {
    if (!d.image) return ::testing::AssertionFailure() << "no image: " << d.erreur;
    return MemesPixels(attendu, EnRvb(*d.image));
}

inline void EcritFichier(const std::filesystem::path& chemin, const Octets& octets) {
    std::ofstream(chemin, std::ios::binary).write(reinterpret_cast<const char*>(octets.data()), octets.size());
}

// Little- and big-endian numbers appended to a byte vector.
inline void Mot(Octets& o, uint32_t v) { o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8)}); }
inline void Double(Octets& o, uint32_t v) {
    o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
inline void MotBe(Octets& o, uint32_t v) { o.insert(o.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void DoubleBe(Octets& o, uint32_t v) {
    o.insert(o.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Every prefix of a file is refused or decoded without a fault (the
// sanitizers watch); the first half of it is refused, unless the format
// shows what a cut file holds (`montre`).
template <typename Decodeur>
void EssaieTroncatures(const Octets& fichier, Decodeur decode, bool montre = false) {
    for (size_t n = 0; n < fichier.size(); ++n) {
        const Octets debut(fichier.begin(), fichier.begin() + n);
        const visionneuse::Decodage d = decode(debut);
        if (n <= fichier.size() / 2 && !montre) {
            EXPECT_FALSE(d.image) << "prefix of " << n << " bytes";
        }
        EXPECT_TRUE(d.image || !d.erreur.empty());
    }
}

}  // namespace essai
