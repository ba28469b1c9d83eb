// How Monstra shows an image: a VBE mode of the card that holds it (an
// 8-bit mode with the image's palette for opaque palettised images, the
// deepest direct-colour mode otherwise, never below 640x480), black around
// the picture, transparent pixels over a checkerboard. Each picture is
// built a bank at a time, row by row, and moved into video memory bank by
// bank.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"
#include "InfoVbe.h"
#include "Vue.h"

namespace visionneuse {

struct ModeChoisi {
    uint16_t numero = 0;
    uint16_t largeur = 0;
    uint16_t hauteur = 0;
    uint8_t bits = 0;
};

// Makes the image ready for the screen: an opaque palettised image gets a
// black entry for the border (the first black one, a new one, or an unused
// one made black); one that has alpha, or cannot have black, turns into
// direct colour.
void PrepareImage(Image& image);

// Chooses among the card's modes; false when none will do.
bool ChoisitMode(const Image& image, ModeChoisi& mode);

class Ecran {
public:
    // Starts the mode and, in 8 bits, loads the image's palette (or 3-3-2
    // for direct colour); false with a message on failure.
    bool Demarre(const ModeChoisi& mode, const Image& image, std::string& erreur);
    // The whole screen: the picture in its frame, black around it, and the
    // line of text when there is one.
    void Dessine(const Image& image, const Cadre& cadre);
    // A line of text (CP437) in the BIOS's 8x8 font over a black band at
    // the bottom of the screen, drawn with each picture; empty for none.
    void Bandeau(std::string texte) { bandeau_ = std::move(texte); }
    // The characters a line holds.
    uint32_t Colonnes() const { return bloc_.largeur / 8; }

    uint32_t Largeur() const { return bloc_.largeur; }
    uint32_t Hauteur() const { return bloc_.hauteur; }

private:
    void ChargeEncre();
    std::vector<uint8_t> DessineBandeau();

    BlocMode bloc_{};
    std::string bandeau_;
    std::vector<uint8_t> police_;  // 8 bytes a character, once read
    uint8_t fond_ = 0;
    // 8 bits: the palette loaded with the picture, the same with the band's
    // ink, and whether the DAC holds the second.
    std::array<Couleur, 256> palette_{}, paletteEncre_{};
    uint8_t encre_ = 0;
    bool encreChargee_ = false;
    std::vector<uint8_t> rangee_;  // one row of the frame
};

}  // namespace visionneuse
