// The command tail of a DOS program, at PSP:80h: a count byte, up to 126
// characters, 0Dh. Written by the virtual PC at an exec, read and split by
// the program that runs; neither side's headers are needed for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace commande {

inline constexpr uint8_t LongueurQueueMax = 126;

// The tail whose byte i (the count at 0, the characters from 1) octet(i)
// reads: at most the count and LongueurQueueMax characters, up to the
// first 0Dh or zero.
template <typename LitOctet>
std::string LitQueue(LitOctet octet) {
    const uint8_t compte = octet(0);
    const uint8_t longueur = compte < LongueurQueueMax ? compte : LongueurQueueMax;
    std::string queue;
    for (uint8_t i = 1; i <= longueur; ++i) {
        const auto c = static_cast<char>(octet(i));
        if (c == '\r' || c == '\0') break;
        queue += c;
    }
    return queue;
}

// The arguments of a command tail split by the Microsoft C run-time rules
// (what a DOS program's start-up code gives main, and what the exec call
// gives a host program), bytes kept as they are.
std::vector<std::string> DecoupeQueue(std::string_view queue);

}  // namespace commande
