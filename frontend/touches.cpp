#include "touches.h"

#include <cstring>

namespace frontal {

const ToucheNommee TouchesNommees[] = {
    {"Home", 0x4700},      {"Up", 0x4800},    {"PgUp", 0x4900},  {"Left", 0x4B00},
    {"Right", 0x4D00},     {"End", 0x4F00},   {"Down", 0x5000},  {"PgDn", 0x5100},
    {"Enter", 0x1C0D},     {"Esc", 0x011B},   {"Tab", 0x0F09},   {"Space", 0x3920},
    {"Backspace", 0x0E08}, {"Ins", 0x5200},   {"Del", 0x5300},   {"Comma", 0x332C},
    {"F1", 0x3B00},        {"F2", 0x3C00},    {"F3", 0x3D00},    {"F4", 0x3E00},
    {"F5", 0x3F00},        {"F6", 0x4000},    {"F7", 0x4100},    {"F8", 0x4200},
    {"F9", 0x4300},        {"F10", 0x4400},   {"F11", 0x8500},   {"F12", 0x8600},
};
const int NbTouchesNommees = sizeof TouchesNommees / sizeof TouchesNommees[0];

namespace {

// Scan codes of the US main block: unshifted and shifted characters.
struct ToucheUs {
    uint8_t scan;
    char normal;
    char majuscule;
};

constexpr ToucheUs ClavierUs[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'},  {0x14, 't', 'T'}, {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'},  {0x20, 'd', 'D'}, {0x21, 'f', 'F'},  {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},  {0x25, 'k', 'K'}, {0x26, 'l', 'L'},  {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'},  {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'},  {0x30, 'b', 'B'}, {0x31, 'n', 'N'},  {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'},  {0x35, '/', '?'}, {0x39, ' ', ' '},
};

int ChiffreHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint16_t> CodeCaractere(char c) {
    for (const ToucheUs& t : ClavierUs) {
        if (t.normal == c || t.majuscule == c) {
            return static_cast<uint16_t>((t.scan << 8) | static_cast<uint8_t>(c));
        }
    }
    return std::nullopt;
}

std::optional<uint16_t> CodeTouche(const std::string& nom) {
    for (int i = 0; i < NbTouchesNommees; ++i) {
        if (nom == TouchesNommees[i].nom) return TouchesNommees[i].code;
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
