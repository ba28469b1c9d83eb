// DOS: INT 21h. Handle 1 is the host's standard output (CP437 to UTF-8),
// the exit code is the host exit status, files and directories come from
// the host drives, and 4B00h runs a host program.
#pragma once

#include <cstdint>

#include "plateforme.h"

namespace pc {

class Machine;

struct EtatDos {
    bool sansNomsLongs = false;  // 71xxh answers AX=7100h
    uint16_t codeRetourEnfant = 0;  // AH termination type, AL exit code (4Dh)
};

class Dos {
public:
    explicit Dos(Machine& machine) : machine_(machine) {}

    void Int21(plateforme::Registres& r);

    // Writes to handle 1; returns 0 or a DOS error code.
    uint16_t EcritSortie(const uint8_t* octets, uint16_t nombre, uint16_t& ecrits);

private:
    void Dos40(plateforme::Registres& r);
    Machine& machine_;
};

}  // namespace pc
