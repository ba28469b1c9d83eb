// Code page 437 and Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

extern const std::array<char32_t, 256> Cp437VersUnicode;

std::string EnUtf8(char32_t c);
std::string Cp437EnUtf8(uint8_t code);

// The CP437 code (1 to 255) that shows c, or -1 when CP437 lacks it.
int UnicodeVersCp437(char32_t c);

}  // namespace pc
