// The host command line: vizlot [OPTIONS] [DIRECTORY].
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace frontal {

struct Options {
    bool aide = false;                                          // --help, -h
    bool version = false;                                       // --version
    bool sansEcran = false;                                     // --headless
    std::vector<uint16_t> touches;                              // --keys
    std::string instantanes;                                    // --snapshots DIR
    std::string trace;                                          // --trace FILE
    std::string carte = "default";                              // --card NAME or FILE
    std::string modeDepart = "3";                               // --start-mode
    bool sansNomsLongs = false;                                 // --no-lfn
    bool sansXms = false;                                       // --no-xms
    std::vector<std::pair<std::string, std::string>> montages;  // --mount DOS=HOST
    int echelle = 0;                                            // --scale N (0: as large as fits)
    bool pleinEcran = false;                                    // --fullscreen
    std::vector<std::string> arguments;                         // DIRECTORY (the viewer: FILE)
};

// Parses argv; on error returns false with a one-line message. "--" ends
// the options.
bool AnalyseOptions(int argc, char** argv, Options& options, std::string& erreur);

// Whose keys the help lists: the browser's and the viewer's, or the
// viewer's alone.
enum class Programme { Navigateur, Visionneuse };

// The options, one line each, after "usage: PROGRAMME [OPTIONS] ARGUMENT",
// then the keys, one line each.
std::string TexteAide(const std::string& programme, const std::string& argument, Programme touches);

// "PROGRAMME VERSION".
std::string TexteVersion(const std::string& programme);

// Host paths made absolute against the current directory, so that a child
// program started elsewhere finds the same files: DIRECTORY, --snapshots,
// --trace and the host side of each --mount. False with a message when the
// current directory is gone.
bool RendAbsolus(Options& options, std::string& erreur);

}  // namespace frontal
