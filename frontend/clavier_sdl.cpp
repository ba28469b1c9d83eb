/*
 * Translates SDL key events into keyboard BIOS words. A press is looked up by position in the
 * table, and the PC key found there goes to CodeBios together with the shift states. Keypad digits
 * pressed under Alt take another path: Appui gathers them in saisieAlt_ without returning a word,
 * and Relache returns the finished value when the last Alt goes up. Both must therefore see the
 * events of one keyboard, in order, through the same object.
 */
#include "clavier_sdl.h"

namespace frontal {

namespace {

// One table row. The make code alone does not identify a key: Home and keypad 7 are both 47h, and
// only the grey flag tells them apart.
struct PlaceTouche {
    SDL_Scancode scancode;
    TouchePc touche;  // make code, grey (E0h prefix)
};

// SDL scancodes (USB positions) and the PC keys at the same place. Shift,
// Ctrl, Alt and the locks store no code: SDL's modifier state tells them.
constexpr PlaceTouche Places[] = {
    {SDL_SCANCODE_ESCAPE, {0x01, false}},
    {SDL_SCANCODE_1, {0x02, false}},
    {SDL_SCANCODE_2, {0x03, false}},
    {SDL_SCANCODE_3, {0x04, false}},
    {SDL_SCANCODE_4, {0x05, false}},
    {SDL_SCANCODE_5, {0x06, false}},
    {SDL_SCANCODE_6, {0x07, false}},
    {SDL_SCANCODE_7, {0x08, false}},
    {SDL_SCANCODE_8, {0x09, false}},
    {SDL_SCANCODE_9, {0x0A, false}},
    {SDL_SCANCODE_0, {0x0B, false}},
    {SDL_SCANCODE_MINUS, {0x0C, false}},
    {SDL_SCANCODE_EQUALS, {0x0D, false}},
    {SDL_SCANCODE_BACKSPACE, {0x0E, false}},
    {SDL_SCANCODE_TAB, {0x0F, false}},
    {SDL_SCANCODE_Q, {0x10, false}},
    {SDL_SCANCODE_W, {0x11, false}},
    {SDL_SCANCODE_E, {0x12, false}},
    {SDL_SCANCODE_R, {0x13, false}},
    {SDL_SCANCODE_T, {0x14, false}},
    {SDL_SCANCODE_Y, {0x15, false}},
    {SDL_SCANCODE_U, {0x16, false}},
    {SDL_SCANCODE_I, {0x17, false}},
    {SDL_SCANCODE_O, {0x18, false}},
    {SDL_SCANCODE_P, {0x19, false}},
    {SDL_SCANCODE_LEFTBRACKET, {0x1A, false}},
    {SDL_SCANCODE_RIGHTBRACKET, {0x1B, false}},
    {SDL_SCANCODE_RETURN, {0x1C, false}},
    {SDL_SCANCODE_A, {0x1E, false}},
    {SDL_SCANCODE_S, {0x1F, false}},
    {SDL_SCANCODE_D, {0x20, false}},
    {SDL_SCANCODE_F, {0x21, false}},
    {SDL_SCANCODE_G, {0x22, false}},
    {SDL_SCANCODE_H, {0x23, false}},
    {SDL_SCANCODE_J, {0x24, false}},
    {SDL_SCANCODE_K, {0x25, false}},
    {SDL_SCANCODE_L, {0x26, false}},
    {SDL_SCANCODE_SEMICOLON, {0x27, false}},
    {SDL_SCANCODE_APOSTROPHE, {0x28, false}},
    {SDL_SCANCODE_GRAVE, {0x29, false}},
    {SDL_SCANCODE_BACKSLASH, {0x2B, false}},
    {SDL_SCANCODE_NONUSHASH, {0x2B, false}},  // the ISO key left of Enter
    {SDL_SCANCODE_Z, {0x2C, false}},
    {SDL_SCANCODE_X, {0x2D, false}},
    {SDL_SCANCODE_C, {0x2E, false}},
    {SDL_SCANCODE_V, {0x2F, false}},
    {SDL_SCANCODE_B, {0x30, false}},
    {SDL_SCANCODE_N, {0x31, false}},
    {SDL_SCANCODE_M, {0x32, false}},
    {SDL_SCANCODE_COMMA, {0x33, false}},
    {SDL_SCANCODE_PERIOD, {0x34, false}},
    {SDL_SCANCODE_SLASH, {0x35, false}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37, false}},
    {SDL_SCANCODE_SPACE, {0x39, false}},
    {SDL_SCANCODE_F1, {0x3B, false}},
    {SDL_SCANCODE_F2, {0x3C, false}},
    {SDL_SCANCODE_F3, {0x3D, false}},
    {SDL_SCANCODE_F4, {0x3E, false}},
    {SDL_SCANCODE_F5, {0x3F, false}},
    {SDL_SCANCODE_F6, {0x40, false}},
    {SDL_SCANCODE_F7, {0x41, false}},
    {SDL_SCANCODE_F8, {0x42, false}},
    {SDL_SCANCODE_F9, {0x43, false}},
    {SDL_SCANCODE_F10, {0x44, false}},
    {SDL_SCANCODE_KP_7, {0x47, false}},
    {SDL_SCANCODE_KP_8, {0x48, false}},
    {SDL_SCANCODE_KP_9, {0x49, false}},
    {SDL_SCANCODE_KP_MINUS, {0x4A, false}},
    {SDL_SCANCODE_KP_4, {0x4B, false}},
    {SDL_SCANCODE_KP_5, {0x4C, false}},
    {SDL_SCANCODE_KP_6, {0x4D, false}},
    {SDL_SCANCODE_KP_PLUS, {0x4E, false}},
    {SDL_SCANCODE_KP_1, {0x4F, false}},
    {SDL_SCANCODE_KP_2, {0x50, false}},
    {SDL_SCANCODE_KP_3, {0x51, false}},
    {SDL_SCANCODE_KP_0, {0x52, false}},
    {SDL_SCANCODE_KP_PERIOD, {0x53, false}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56, false}},  // the ISO key left of Z
    {SDL_SCANCODE_F11, {0x57, false}},
    {SDL_SCANCODE_F12, {0x58, false}},
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    {SDL_SCANCODE_HOME, {0x47, true}},
    {SDL_SCANCODE_UP, {0x48, true}},
    {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_LEFT, {0x4B, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},
    {SDL_SCANCODE_END, {0x4F, true}},
    {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_INSERT, {0x52, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}},
};

// Each SDL mask for Shift, Ctrl and Alt covers the left and right keys, so either one counts. For
// the two locks SDL reports whether the lock is on, not whether its key is held down.
Modificateurs DeSdl(uint16_t mod) {
    Modificateurs m;
    m.majuscule = (mod & KMOD_SHIFT) != 0;
    m.controle = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    m.verrouMajuscules = (mod & KMOD_CAPS) != 0;
    m.verrouNumerique = (mod & KMOD_NUM) != 0;
    return m;
}

}  // namespace

TouchePc ToucheDeScancode(SDL_Scancode scancode) {
    // Each scancode has one row, so the order of the table does not matter. Two scancodes may
    // share a PC key, as the two at 2Bh do.
    for (const PlaceTouche& p : Places) {
        if (p.scancode == scancode) return p.touche;
    }
    return {};
}

std::optional<uint16_t> ClavierSdl::Appui(SDL_Scancode scancode, uint16_t mod) {
    const TouchePc touche = ToucheDeScancode(scancode);
    // Shift, Ctrl, Alt and the locks end here, having no row in the table. Pressing Alt thus
    // leaves saisieAlt_ alone; only its release clears it.
    if (touche.scan == 0) return std::nullopt;
    const Modificateurs m = DeSdl(mod);
    const int chiffre = ChiffrePave(touche);
    // This test must come before CodeBios, or each digit of an Alt entry would also be handed on
    // as a key of its own. Without Alt, keypad digits go the ordinary way.
    if (m.alt && chiffre >= 0) {
        // Each digit moves the earlier ones up one decimal place, and the cast keeps the result
        // modulo 256: 1, 3, 0 gives 130, while 3, 0, 0 gives 300 - 256 = 44.
        saisieAlt_ = static_cast<uint8_t>(saisieAlt_ * 10 + chiffre);
        return std::nullopt;
    }
    return CodeBios(touche, m);
}

// The typed value goes in as AH=00h, AL=value; a value of 0 adds nothing.
std::optional<uint16_t> ClavierSdl::Relache(SDL_Scancode scancode, uint16_t mod) {
    // SDL's state already leaves out the key just released, so an Alt bit still set means that the
    // other Alt is down and the entry goes on.
    if ((scancode != SDL_SCANCODE_LALT && scancode != SDL_SCANCODE_RALT) || (mod & KMOD_ALT) != 0) {
        return std::nullopt;
    }
    const uint8_t valeur = saisieAlt_;
    // Cleared before the test for 0, so that the next Alt entry starts afresh whatever this one
    // gave.
    saisieAlt_ = 0;
    if (valeur == 0) return std::nullopt;
    return valeur;
}

}  // namespace frontal
