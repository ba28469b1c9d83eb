// Monstra, the viewer, as a program of the virtual PC: takes the file name
// and "/p" from its command tail, reads the file through DOS, shows the
// image (zoomed and moved with its keys, an animation played), and on the
// key that ends it sets back the screen it found and ends with exit code 0;
// a file it cannot open, read or decode gives a French message on the text
// screen, with the key to go back, and a non-zero exit code.
#pragma once

#include <string>

namespace visionneuse {

// Exit codes.
inline constexpr int SansFichier = 1;
inline constexpr int FichierIllisible = 2;
inline constexpr int ImageIllisible = 3;
inline constexpr int SansModeVideo = 4;

struct Arguments {
    std::string fichier;  // CP437 bytes
    bool attendTouche = false;
};

// The command tail split by the C run-time's rules.
Arguments LitArguments(const std::string& queue);

void ProgrammeMonstra();

}  // namespace visionneuse
