#include "touches.h"

#include <span>

namespace frontal {

namespace {

// One key: its make code, its name in --keys (nullptr when it has none but
// its character), and the words the BIOS stores for it alone, with Shift,
// with Ctrl and with Alt (0: nothing).
struct ToucheBios {
    uint8_t scan;
    const char* nom;
    uint16_t normal, majuscule, controle, alt;
};

// The keys without the E0h prefix, US layout, in make-code order. Keypad
// rows give the cursor code and, with Num Lock or Shift, the digit.
constexpr ToucheBios Touches[] = {
    {0x01, "Esc", 0x011B, 0x011B, 0x011B, 0x01F0},        // Esc
    {0x02, nullptr, 0x0231, 0x0221, 0x0000, 0x7800},      // 1 !
    {0x03, nullptr, 0x0332, 0x0340, 0x0300, 0x7900},      // 2 @
    {0x04, nullptr, 0x0433, 0x0423, 0x0000, 0x7A00},      // 3 #
    {0x05, nullptr, 0x0534, 0x0524, 0x0000, 0x7B00},      // 4 $
    {0x06, nullptr, 0x0635, 0x0625, 0x0000, 0x7C00},      // 5 %
    {0x07, nullptr, 0x0736, 0x075E, 0x071E, 0x7D00},      // 6 ^
    {0x08, nullptr, 0x0837, 0x0826, 0x0000, 0x7E00},      // 7 &
    {0x09, nullptr, 0x0938, 0x092A, 0x0000, 0x7F00},      // 8 *
    {0x0A, nullptr, 0x0A39, 0x0A28, 0x0000, 0x8000},      // 9 (
    {0x0B, nullptr, 0x0B30, 0x0B29, 0x0000, 0x8100},      // 0 )
    {0x0C, nullptr, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},      // - _
    {0x0D, nullptr, 0x0D3D, 0x0D2B, 0x0000, 0x8300},      // = +
    {0x0E, "Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // Backspace
    {0x0F, "Tab", 0x0F09, 0x0F00, 0x9400, 0x0000},        // Tab
    {0x10, nullptr, 0x1071, 0x1051, 0x1011, 0x1000},      // q
    {0x11, nullptr, 0x1177, 0x1157, 0x1117, 0x1100},      // w
    {0x12, nullptr, 0x1265, 0x1245, 0x1205, 0x1200},      // e
    {0x13, nullptr, 0x1372, 0x1352, 0x1312, 0x1300},      // r
    {0x14, nullptr, 0x1474, 0x1454, 0x1414, 0x1400},      // t
    {0x15, nullptr, 0x1579, 0x1559, 0x1519, 0x1500},      // y
    {0x16, nullptr, 0x1675, 0x1655, 0x1615, 0x1600},      // u
    {0x17, nullptr, 0x1769, 0x1749, 0x1709, 0x1700},      // i
    {0x18, nullptr, 0x186F, 0x184F, 0x180F, 0x1800},      // o
    {0x19, nullptr, 0x1970, 0x1950, 0x1910, 0x1900},      // p
    {0x1A, nullptr, 0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},      // [ {
    {0x1B, nullptr, 0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},      // ] }
    {0x1C, "Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x0000},      // Enter
    {0x1E, nullptr, 0x1E61, 0x1E41, 0x1E01, 0x1E00},      // a
    {0x1F, nullptr, 0x1F73, 0x1F53, 0x1F13, 0x1F00},      // s
    {0x20, nullptr, 0x2064, 0x2044, 0x2004, 0x2000},      // d
    {0x21, nullptr, 0x2166, 0x2146, 0x2106, 0x2100},      // f
    {0x22, nullptr, 0x2267, 0x2247, 0x2207, 0x2200},      // g
    {0x23, nullptr, 0x2368, 0x2348, 0x2308, 0x2300},      // h
    {0x24, nullptr, 0x246A, 0x244A, 0x240A, 0x2400},      // j
    {0x25, nullptr, 0x256B, 0x254B, 0x250B, 0x2500},      // k
    {0x26, nullptr, 0x266C, 0x264C, 0x260C, 0x2600},      // l
    {0x27, nullptr, 0x273B, 0x273A, 0x0000, 0x27F0},      // ; :
    {0x28, nullptr, 0x2827, 0x2822, 0x0000, 0x28F0},      // ' "
    {0x29, nullptr, 0x2960, 0x297E, 0x0000, 0x29F0},      // ` ~
    {0x2B, nullptr, 0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},      // \ |
    {0x2C, nullptr, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},      // z
    {0x2D, nullptr, 0x2D78, 0x2D58, 0x2D18, 0x2D00},      // x
    {0x2E, nullptr, 0x2E63, 0x2E43, 0x2E03, 0x2E00},      // c
    {0x2F, nullptr, 0x2F76, 0x2F56, 0x2F16, 0x2F00},      // v
    {0x30, nullptr, 0x3062, 0x3042, 0x3002, 0x3000},      // b
    {0x31, nullptr, 0x316E, 0x314E, 0x310E, 0x3100},      // n
    {0x32, nullptr, 0x326D, 0x324D, 0x320D, 0x3200},      // m
    {0x33, "Comma", 0x332C, 0x333C, 0x0000, 0x33F0},      // , <
    {0x34, nullptr, 0x342E, 0x343E, 0x0000, 0x34F0},      // . >
    {0x35, nullptr, 0x352F, 0x353F, 0x0000, 0x35F0},      // / ?
    {0x37, nullptr, 0x372A, 0x372A, 0x9600, 0x37F0},      // keypad *
    {0x39, "Space", 0x3920, 0x3920, 0x3920, 0x3920},      // Space
    {0x3B, "F1", 0x3B00, 0x5400, 0x5E00, 0x6800},         // F1
    {0x3C, "F2", 0x3C00, 0x5500, 0x5F00, 0x6900},         // F2
    {0x3D, "F3", 0x3D00, 0x5600, 0x6000, 0x6A00},         // F3
    {0x3E, "F4", 0x3E00, 0x5700, 0x6100, 0x6B00},         // F4
    {0x3F, "F5", 0x3F00, 0x5800, 0x6200, 0x6C00},         // F5
    {0x40, "F6", 0x4000, 0x5900, 0x6300, 0x6D00},         // F6
    {0x41, "F7", 0x4100, 0x5A00, 0x6400, 0x6E00},         // F7
    {0x42, "F8", 0x4200, 0x5B00, 0x6500, 0x6F00},         // F8
    {0x43, "F9", 0x4300, 0x5C00, 0x6600, 0x7000},         // F9
    {0x44, "F10", 0x4400, 0x5D00, 0x6700, 0x7100},        // F10
    {0x47, "Home", 0x4700, 0x4737, 0x7700, 0x0000},       // keypad 7 / Home
    {0x48, "Up", 0x4800, 0x4838, 0x8D00, 0x0000},         // keypad 8 / Up
    {0x49, "PgUp", 0x4900, 0x4939, 0x8400, 0x0000},       // keypad 9 / PgUp
    {0x4A, nullptr, 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},      // keypad -
    {0x4B, "Left", 0x4B00, 0x4B34, 0x7300, 0x0000},       // keypad 4 / Left
    {0x4C, nullptr, 0x4CF0, 0x4C35, 0x8F00, 0x0000},      // keypad 5
    {0x4D, "Right", 0x4D00, 0x4D36, 0x7400, 0x0000},      // keypad 6 / Right
    {0x4E, nullptr, 0x4E2B, 0x4E2B, 0x9000, 0x4EF0},      // keypad +
    {0x4F, "End", 0x4F00, 0x4F31, 0x7500, 0x0000},        // keypad 1 / End
    {0x50, "Down", 0x5000, 0x5032, 0x9100, 0x0000},       // keypad 2 / Down
    {0x51, "PgDn", 0x5100, 0x5133, 0x7600, 0x0000},       // keypad 3 / PgDn
    {0x52, "Ins", 0x5200, 0x5230, 0x9200, 0x0000},        // keypad 0 / Ins
    {0x53, "Del", 0x5300, 0x532E, 0x9300, 0x0000},        // keypad . / Del
    {0x56, nullptr, 0x565C, 0x567C, 0x0000, 0x0000},      // the extra key of 102-key keyboards: \ |
    {0x57, "F11", 0x8500, 0x8700, 0x8900, 0x8B00},        // F11
    {0x58, "F12", 0x8600, 0x8800, 0x8A00, 0x8C00},        // F12
};

// The grey keys (E0h prefix): E0h stands for their character; with Alt
// they give their scan code + 50h. Shift and Num Lock change nothing.
constexpr ToucheBios TouchesGrises[] = {
    {0x1C, nullptr, 0xE00D, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
    {0x35, nullptr, 0xE02F, 0xE02F, 0x9500, 0xA400},  // keypad /
    {0x47, nullptr, 0x47E0, 0x47E0, 0x77E0, 0x9700},  // Home
    {0x48, nullptr, 0x48E0, 0x48E0, 0x8DE0, 0x9800},  // Up
    {0x49, nullptr, 0x49E0, 0x49E0, 0x84E0, 0x9900},  // PgUp
    {0x4B, nullptr, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {0x4D, nullptr, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {0x4F, nullptr, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},  // End
    {0x50, nullptr, 0x50E0, 0x50E0, 0x91E0, 0xA000},  // Down
    {0x51, nullptr, 0x51E0, 0x51E0, 0x76E0, 0xA100},  // PgDn
    {0x52, nullptr, 0x52E0, 0x52E0, 0x92E0, 0xA200},  // Ins
    {0x53, nullptr, 0x53E0, 0x53E0, 0x93E0, 0xA300},  // Del
};

const ToucheBios* Cherche(TouchePc touche) {
    const std::span<const ToucheBios> table =
        touche.grise ? std::span<const ToucheBios>(TouchesGrises) : std::span<const ToucheBios>(Touches);
    for (const ToucheBios& t : table) {
        if (t.scan == touche.scan) return &t;
    }
    return nullptr;
}

bool EstLettre(const ToucheBios& t) { return (t.normal & 0xFF) >= 'a' && (t.normal & 0xFF) <= 'z'; }

// The keypad's cursor and digit keys, which Num Lock turns into digits.
bool EstPave(TouchePc touche) {
    return !touche.grise && touche.scan >= 0x47 && touche.scan <= 0x53 && touche.scan != 0x4A && touche.scan != 0x4E;
}

bool AvecMajuscule(const ToucheBios& t, TouchePc touche, const Modificateurs& m) {
    if (EstLettre(t)) return m.majuscule != m.verrouMajuscules;
    if (EstPave(touche)) return m.majuscule != m.verrouNumerique;
    return m.majuscule && !touche.grise;
}

int ChiffreHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint16_t> CodeBios(TouchePc touche, const Modificateurs& m) {
    const ToucheBios* t = Cherche(touche);
    if (t == nullptr) return std::nullopt;
    const uint16_t code = m.alt                          ? t->alt
                          : m.controle                   ? t->controle
                          : AvecMajuscule(*t, touche, m) ? t->majuscule
                                                         : t->normal;
    if (code == 0) return std::nullopt;
    return code;
}

int ChiffrePave(TouchePc touche) {
    if (!EstPave(touche) || touche.scan == 0x53) return -1;
    const ToucheBios* t = Cherche(touche);
    return (t->majuscule & 0xFF) - '0';
}

std::optional<uint16_t> CodeCaractere(char c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    for (const ToucheBios& t : Touches) {
        if ((t.normal & 0xFF) == c) return t.normal;
        if ((t.majuscule & 0xFF) == c) return t.majuscule;
    }
    return std::nullopt;
}

std::optional<uint16_t> CodeTouche(const std::string& nom) {
    for (const ToucheBios& t : Touches) {
        if (t.nom != nullptr && nom == t.nom) return t.normal;
    }
    if (nom.size() == 1) return CodeCaractere(nom[0]);
    if (nom.size() == 8 && nom.compare(0, 4, "raw:") == 0) {
        uint16_t code = 0;
        for (std::size_t i = 4; i < 8; ++i) {
            const int chiffre = ChiffreHexa(nom[i]);
            if (chiffre < 0) return std::nullopt;
            code = static_cast<uint16_t>((code << 4) | chiffre);
        }
        return code;
    }
    return std::nullopt;
}

}  // namespace frontal
