// The VGA DAC: 256 entries of three 6-bit components, pixel mask, read and
// write index with auto-increment.
//   3C6h  pixel mask (read/write)
//   3C7h  write: read index; read: DAC state (00h write mode, 03h read mode)
//   3C8h  write: write index; read: write index
//   3C9h  data: red, green, blue in turn
#pragma once

#include <cstdint>

namespace pc {

struct EtatDac {
    uint8_t couleurs[256][3] = {};
    uint8_t masque = 0xFF;
    uint8_t indexLecture = 0;
    uint8_t indexEcriture = 0;
    uint8_t composante = 0;   // 0 red, 1 green, 2 blue; shared by both indexes
    bool enLecture = false;
};

// The default VGA palette that graphics mode sets load (mode 13h and VBE).
extern const uint8_t PaletteVga[256][3];

class Dac {
public:
    explicit Dac(EtatDac& etat) : etat_(etat) {}
    uint8_t Lit(uint16_t port);
    void Ecrit(uint16_t port, uint8_t valeur);
    void ChargePaletteVga();
    // The EGA palette in entries 0 to 63, as mode 3 loads; the others stay.
    void ChargePaletteTexte();

private:
    void Reinitialise();
    EtatDac& etat_;
};

}  // namespace pc
