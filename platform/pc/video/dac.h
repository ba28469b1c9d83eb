// The VGA DAC: 256 entries of three 6-bit components, pixel mask, read and
// write index with auto-increment.
#pragma once

#include <cstdint>

#include "ports.h"

namespace pc {

// The DAC's registers, one port each.
enum class RegistreDac : uint8_t { Masque, IndexLecture, IndexEcriture, Donnees };

inline constexpr Port<RegistreDac> PortsDac[] = {
    {0x3C6, RegistreDac::Masque, "DAC pixel mask"},          // read/write
    {0x3C7, RegistreDac::IndexLecture, "DAC read index"},    // read: the DAC state, 00h write mode, 03h read mode
    {0x3C8, RegistreDac::IndexEcriture, "DAC write index"},  // read/write
    {0x3C9, RegistreDac::Donnees, "DAC data"},               // red, green, blue in turn
};

struct EtatDac {
    uint8_t couleurs[256][3] = {};
    uint8_t masque = 0xFF;
    uint8_t indexLecture = 0;
    uint8_t indexEcriture = 0;
    uint8_t composante = 0;  // 0 red, 1 green, 2 blue; shared by both indexes
    bool enLecture = false;
};

// The default VGA palette that graphics mode sets load (mode 13h and VBE).
extern const uint8_t PaletteVga[256][3];

class Dac {
public:
    explicit Dac(EtatDac& etat) : etat_(etat) {}
    uint8_t Lit(RegistreDac registre);
    void Ecrit(RegistreDac registre, uint8_t valeur);
    void ChargePaletteVga();
    // The EGA palette in entries 0 to 63, as mode 3 loads; the others stay.
    void ChargePaletteTexte();

private:
    void Reinitialise();
    EtatDac& etat_;
};

}  // namespace pc
