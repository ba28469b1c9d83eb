// The screen as a person sees it: the text frame drawn with the 8x16 font,
// or the graphics frame through the DAC or the mode's pixel format.
#pragma once

#include <cstdint>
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

// Call with the machine locked.
void Copie(const pc::Machine& machine, bool curseurVisible, Releve& releve);

// The picture's size in pixels.
int LargeurImage(const Releve& releve);
int HauteurImage(const Releve& releve);

// Draws the picture into pixels, `pas` pixels apart from one line to the next.
void Dessine(const Releve& releve, uint32_t* pixels, std::size_t pas);

// Call with the machine locked.
Image RenduEcran(const pc::Machine& machine, bool curseurVisible);

bool EcritPng(const Image& image, const std::string& chemin);

}  // namespace frontal
