// The screen as a person sees it: the text frame drawn with the 8x16 font,
// or the graphics frame through the DAC or the mode's pixel format.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video_bios.h"

namespace pc {
class Machine;
}

namespace frontal {

struct Image {
    int largeur = 0;
    int hauteur = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// What a picture of the screen needs, copied out of the machine so that
// it is drawn without the machine's lock. Its buffers are kept from one
// copy to the next.
struct Releve {
    pc::DescriptionEcran ecran;
    uint32_t couleurs[256] = {};  // the DAC through its mask, as 0x00RRGGBB
    unsigned curseur = 0;         // the cursor's cell, or past the screen when hidden
    uint64_t limite = 0;          // the video memory's bytes that the card has
    std::vector<uint8_t> octets;  // the text page, or the visible bytes of each line
};

// Up to `membres` at once, one of them the calling thread, the others
// from the process's pool, share out the lines of a picture.
class Equipe {
public:
    explicit Equipe(int membres) : membres_(std::max(1, membres)) {}

    int Membres() const { return membres_; }
    // travail(membre, debut, fin) on slices of [0, n), `tranche` long, each
    // taken by the first member free: a thread slow to wake delays nothing.
    // Returns once all are done.
    void Partage(int n, int tranche, const std::function<void(int, int, int)>& travail) const;

private:
    int membres_;
};

// Call with the machine locked.
void Copie(const pc::Machine& machine, bool curseurVisible, Releve& releve, const Equipe& equipe);

// Whether two copies show the same picture.
bool MemeImage(const Releve& a, const Releve& b);

// The picture's size in pixels.
int LargeurImage(const Releve& releve);
int HauteurImage(const Releve& releve);

// Draws line y of the picture into ligne (LargeurImage pixels).
void DessineLigne(const Releve& releve, int y, uint32_t* ligne);

// Draws the picture into pixels, `pas` pixels apart from one line to the next.
void Dessine(const Releve& releve, uint32_t* pixels, std::size_t pas, const Equipe& equipe);

// A picture repeated as blocks of whole factors, then filtered linearly
// down to the window's size, in one pass and without the repeated
// picture. Its tables are kept as long as the sizes.
class Agrandissement {
public:
    // Line `rang` of the picture, in place or elsewhere.
    using Source = std::function<const uint32_t*(int rang, uint32_t* place)>;

    // A picture of largeur x hauteur, blocks of fx x fy, down to the window's
    // largeurCible x hauteurCible (at most the blocks' size).
    void Prepare(int largeur, int hauteur, int fx, int fy, int largeurCible, int hauteurCible);
    // cible: `pas` pixels from one line to the next. The window's lines are
    // shared out over the team; the lines left are left as they are once
    // *abandon is true.
    void Dessine(const Source& source, uint32_t* cible, std::size_t pas, const Equipe& equipe,
                 const std::atomic<bool>* abandon = nullptr);

private:
    // Where a pixel of the window falls: between pixels a and b of the
    // picture, poids/256 of the way to b.
    struct Echantillon {
        int a = 0, b = 0;
        uint32_t poids = 0;
    };
    // What one member of the team works in.
    struct Atelier {
        std::vector<uint32_t> tampons[2];  // lines of the picture filtered across
        int rangs[2] = {-1, -1};
        std::vector<uint32_t> droites;  // the pixels b of a line
        std::vector<uint32_t> ligne;    // a line of the picture, when the source needs a place
    };
    static std::vector<Echantillon> Echantillons(int taille, int facteur, int cible);
    const uint32_t* Rang(const Source& source, int rang, int garde, Atelier& atelier) const;
    void Lignes(const Source& source, uint32_t* cible, std::size_t pas, int debut, int fin, Atelier& atelier) const;

    int largeur_ = 0, hauteur_ = 0, fx_ = 0, fy_ = 0;
    std::vector<Echantillon> colonnes_, lignes_;
    std::vector<uint16_t> poids_;  // each column's weight, four times
    std::vector<Atelier> ateliers_;
};

// Call with the machine locked.
Image RenduEcran(const pc::Machine& machine, bool curseurVisible);

bool EcritPng(const Image& image, const std::string& chemin);

}  // namespace frontal
