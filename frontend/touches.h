// Key names and BIOS key codes (AH scan code, AL character), shared by
// --keys and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace frontal {

struct ToucheNommee {
    const char* nom;
    uint16_t code;
};

// The named keys of --keys, as the keyboard BIOS stores them.
extern const ToucheNommee TouchesNommees[];
extern const int NbTouchesNommees;

// The BIOS code of a printable ASCII character on a US keyboard.
std::optional<uint16_t> CodeCaractere(char c);

// One element of --keys: a name, one printable character, "Comma" or
// raw:HHHH.
std::optional<uint16_t> CodeTouche(const std::string& nom);

}  // namespace frontal
