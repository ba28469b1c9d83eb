// The host drives: mounts of DOS drives and directories on host
// directories, the current drive and directories, the DOS names of host
// entries, and the long-file-name search.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pc {

class Machine;

inline constexpr int MaxMontages = 32;
inline constexpr int LongueurCheminHote = 4096;
inline constexpr int LongueurCheminDos = 261;  // 260 characters and a zero

// A DOS drive ("C:") or directory ("C:\UTIL\WK\EXE_WKU") shown from a host
// directory.
struct Montage {
    char dos[LongueurCheminDos] = {};
    char hote[LongueurCheminHote] = {};
};

// Kept in the machine's state, so that a child program sees the same.
struct EtatDisques {
    int nbMontages = 0;
    Montage montages[MaxMontages];
    uint8_t lecteurCourant = 2;  // 0 = A:
    // Current directory of each drive, DOS form, without drive letter and
    // leading backslash ("" at the root).
    char repertoires[26][LongueurCheminDos] = {};
};

class Disques {
public:
    explicit Disques(Machine& machine) : machine_(machine) {}

    // Sets up the mounts (C: on the host's root and C:\Util\Wk\Exe_Wku on
    // the viewer's folder, then the given ones; later mounts win) and makes
    // the host directory current ("" = the host's current directory).
    void Monte(const std::vector<std::pair<std::string, std::string>>& montages,
               const std::string& repertoire);

private:
    Machine& machine_;
};

}  // namespace pc
