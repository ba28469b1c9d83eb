// Card files: a VBE card described in a line-based text file (format in
// the README), read into a CarteVbe, and the same text written back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "profil_carte.h"

namespace pc {

// Reads a card file; false with a one-line message on error, "FILE:LINE:
// reason" for a line that no VBE card could have written (the card is then
// unchanged).
bool LitFichierCarte(const std::string& chemin, CarteVbe& carte, std::string& erreur);
// Reads card-file text; false with "line LINE: reason" on error.
bool LitTexteCarte(std::string_view texte, CarteVbe& carte, std::string& erreur);
// The card-file text that describes a card.
std::string DecritCarte(const CarteVbe& carte);

// A whole number, 0x hexadecimal or decimal, at most 16 bits.
bool LitNombre(std::string_view texte, uint16_t& valeur);
// WIDTHxHEIGHTxBITS.
bool LitDimensions(std::string_view texte, uint16_t& largeur, uint16_t& hauteur, uint16_t& bits);

}  // namespace pc
