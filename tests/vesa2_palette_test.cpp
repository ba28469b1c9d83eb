// The BIOS font pointer and the palette's brightest and darkest entries.
#include "Palette.h"
#include "Police.h"
#include "outils_test.h"

namespace {

// Checks the BIOS font pointer and how the searches for the brightest and darkest DAC entries
// settle ties. The helpers write the palette straight into the machine's state, past the DAC
// ports.
class Palette : public essai::AvecMachine {
protected:
    void Remplit(uint8_t valeur) {
        for (auto& entree : M().Etat().dac.couleurs) entree[0] = entree[1] = entree[2] = valeur;
    }
    void Entree(int i, uint8_t r, uint8_t g, uint8_t b) {
        M().Etat().dac.couleurs[i][0] = r;
        M().Etat().dac.couleurs[i][1] = g;
        M().Etat().dac.couleurs[i][2] = b;
    }
};

TEST_F(Palette, FontPointerComesFromTheBios) {
    ChargePolice();
    EXPECT_EQ(PoliceBios.segment, pc::AdressePolice8x8.segment);
    EXPECT_EQ(PoliceBios.offset, pc::AdressePolice8x8.offset);
}

// The default VGA palette: 15 and 31 are white, 0, 16 and 248-255 black.
TEST_F(Palette, AmongEqualExtremesTheLowestAbove0Wins) {
    M().LeDac().ChargePaletteVga();
    EXPECT_EQ(PlusClaire(), 15);
    EXPECT_EQ(PlusSombre(), 16);
    Remplit(20);
    EXPECT_EQ(PlusClaire(), 1);
    EXPECT_EQ(PlusSombre(), 1);
}

TEST_F(Palette, Entry0WinsOnlyAlone) {
    Remplit(20);
    Entree(0, 63, 0, 0);
    EXPECT_EQ(PlusClaire(), 0);
    Entree(0, 0, 0, 1);
    EXPECT_EQ(PlusSombre(), 0);
    // One unit of green ties with the one unit of blue in entry 0, and on a tie an entry above 0
    // is preferred, even the last.
    Entree(255, 0, 1, 0);
    EXPECT_EQ(PlusSombre(), 255);
}

TEST_F(Palette, ScanLeavesThePixelMaskAtFFh) {
    // Starting from another mask shows that the scan itself sets FFh.
    M().Etat().dac.masque = 0x0F;
    PlusSombre();
    EXPECT_EQ(M().Etat().dac.masque, 0xFF);
}

}  // namespace
