// The PC keyboard as the keyboard BIOS sees it: each key's make code and
// the words (AH scan code, AL character) it stores in each shift state.
// Shared by --keys and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace frontal {

// A key of the PC keyboard: its make code, and whether it comes with the
// E0h prefix (the grey keys of an enhanced keyboard).
struct TouchePc {
    uint8_t scan = 0;
    bool grise = false;
};

// The shift states the keyboard BIOS looks at.
struct Modificateurs {
    bool majuscule = false;         // either Shift
    bool controle = false;          // either Ctrl
    bool alt = false;               // either Alt
    bool verrouMajuscules = false;  // Caps Lock
    bool verrouNumerique = false;   // Num Lock
};

// The word the keyboard BIOS stores when the key is pressed in that state
// (as INT 16h AH=10h returns it); nothing for shift and lock keys and for
// combinations without a code.
std::optional<uint16_t> CodeBios(TouchePc touche, const Modificateurs& modificateurs);

// The digit of a keypad key, 0 to 9, for Alt + keypad entry; -1 otherwise.
int ChiffrePave(TouchePc touche);

// The BIOS code of a printable ASCII character on a US keyboard.
std::optional<uint16_t> CodeCaractere(char c);

// One element of --keys: a key name, one printable character, "Comma" or
// raw:HHHH.
std::optional<uint16_t> CodeTouche(const std::string& nom);

}  // namespace frontal
