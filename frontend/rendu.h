// The screen as a person sees it: the text frame drawn with the 8x16 font,
// or the graphics frame through the DAC or the mode's pixel format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace frontal {

struct Image {
    int largeur = 0;
    int hauteur = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// Call with the machine locked.
Image RenduEcran(const pc::Machine& machine, bool curseurVisible);

bool EcritPng(const Image& image, const std::string& chemin);

}  // namespace frontal
