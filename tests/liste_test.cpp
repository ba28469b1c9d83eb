// The list view: colours, cells, fitted names, the highlight and its
// movements, in 8-bit and direct-colour modes, and the layouts that do
// not fit the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Liste.h"
#include "Vesa2.h"
#include "outils_test.h"
#include "police8x8.h"
#include "vesa2_essai.h"

namespace {

// The helpers work on the program's own globals, InfoMode, Noms, Choix and the two colours, so a
// mode must be set before any pixel is read. Cell positions follow from LargeurColonne, in
// characters of eight pixels.
class Liste : public essai::AvecVesa2 {
protected:
    // A catalogue of n entries named "e0", "e1"..., shown on a fresh screen.
    void Montre(const std::string& profil, const std::string& mode, uint16_t n, uint16_t largeur) {
        EnMode(profil, mode);
        Remplit(n, largeur);
        essai::CaptureSortie capture;
        DemarreGraphique();
        DessineNoms();
    }
    // Resets the catalogue, the column width and the selection together. Tests that want other
    // names write them into Noms afterwards, before DessineNoms.
    void Remplit(uint16_t n, uint16_t largeur) {
        NbNoms = n;
        for (uint16_t i = 0; i < n; ++i) Noms[i] = Chaine(('e' + std::to_string(i)).c_str());
        LargeurColonne = largeur;
        Choix = 0;
    }

    // The default card with one more mode, like its first in all else.
    struct Forme {
        uint16_t numero, largeur, hauteur;
        uint8_t bits;
        uint16_t octetsParLigne;
    };
    static pc::CarteVbe AvecMode(const Forme& f) {
        pc::CarteVbe carte = Carte("default");
        // Takes the first free slot and counts it in one step, so the card must have room for one
        // more mode.
        pc::ModeVbe& m = carte.modes[carte.nbModes++];
        // The whole first mode is copied before the five fields are changed; done after them, the
        // copy would wipe them out.
        m = carte.modes[0];
        m.numero = f.numero;
        m.largeur = f.largeur;
        m.hauteur = f.hauteur;
        m.bits = f.bits;
        m.octetsParLigne = f.octetsParLigne;
        return carte;
    }

    // A 15-bit pixel occupies two bytes, but 15 / 8 would give 1, hence the separate case.
    uint32_t OctetsPixel() const { return InfoMode.BitsPerPixel == 15 ? 2u : InfoMode.BitsPerPixel / 8u; }
    // The pixel at (x, y) as stored, up to four bytes.
    uint32_t Pixel(uint32_t x, uint32_t y) {
        const uint32_t b = OctetsPixel();
        const uint32_t base = y * InfoMode.BytesPerScanLine + x * b;
        uint32_t v = 0;
        // Bytes are joined with the lowest first: 0xFF then 0x7F reads as 0x7FFF, white in 15
        // bits.
        for (uint32_t i = 0; i < b; ++i) v |= static_cast<uint32_t>(Video(base + i)) << (8 * i);
        return v;
    }
    // Does the cell at (x, y) show this text, in avant on fond?
    bool Montre8x8(uint32_t x, uint32_t y, const std::string& texte, uint32_t avant, uint32_t fond) {
        for (std::size_t c = 0; c < texte.size(); ++c) {
            for (uint32_t r = 0; r < 8; ++r) {
                // The font holds eight bytes per character, one for each row, with bit 7 as the
                // leftmost pixel. The cast keeps characters above 127 from becoming a negative
                // index.
                const uint8_t rang = pc::Police8x8[static_cast<uint8_t>(texte[c]) * 8 + r];
                for (uint32_t k = 0; k < 8; ++k) {
                    const uint32_t attendu = (rang >> (7 - k)) & 1 ? avant : fond;
                    if (Pixel(x + static_cast<uint32_t>(c) * 8 + k, y + r) != attendu) return false;
                }
            }
        }
        return true;
    }
    int CasesEnSurbrillance(uint16_t n) {
        int total = 0;
        for (uint16_t i = 0; i < n; ++i) {
            // Cells run down a column before going on to the next. With 480 lines there are 60
            // rows, so entry 61 stands at row 1 of the second column, y = 8.
            const uint32_t lignes = InfoMode.YResolution / 8u;
            const uint32_t x = i / lignes * LargeurColonne * 8u, y = i % lignes * 8u;
            if (Pixel(x, y) == Texte()) ++total;  // a cell's first pixel is background unless highlighted
        }
        return total;
    }
    // In 8 bits a pixel is a palette index; in the direct modes it is the colour itself.
    uint32_t Texte() const { return InfoMode.BitsPerPixel == 8 ? CouleurTexte : Blanc(); }
    uint32_t Fond() const { return InfoMode.BitsPerPixel == 8 ? CouleurFond : 0; }
    uint32_t Blanc() const {
        switch (InfoMode.BitsPerPixel) {
            case 15: return 0x7FFF;
            case 16: return 0xFFFF;
            case 24: return 0xFFFFFF;
            default: return 0x00FFFFFF;
        }
    }
};

TEST_F(Liste, AHundredEntriesFillSixtyRowsThenASecondColumn) {
    Montre("default", "3", 100, 39);
    EXPECT_EQ(InfoMode.XResolution, 640);
    EXPECT_EQ(CouleurTexte, 15);  // brightest of the default palette
    EXPECT_EQ(CouleurFond, 16);   // darkest, lowest-numbered after 0
    // A name is padded to the full width of 39 with background: two characters and 37 blanks.
    EXPECT_TRUE(Montre8x8(0, 0, "e0" + std::string(37, ' '), Texte(), Fond()));
    EXPECT_TRUE(Montre8x8(0, 59 * 8, "e59", Texte(), Fond()));
    // Entry 60 opens the second column at 39 * 8 = 312, and entry 99 stands 39 rows below it. Two
    // columns end at 624, where the screen must still be untouched.
    EXPECT_TRUE(Montre8x8(312, 0, "e60", Texte(), Fond()));
    EXPECT_TRUE(Montre8x8(312, 39 * 8, "e99", Texte(), Fond()));
    EXPECT_EQ(Pixel(624, 0), 0u);  // nothing past the two columns
}

TEST_F(Liste, NamesAreCutWithDotsOrPaddedToTheColumn) {
    EnMode("default");
    Remplit(3, 10);
    Noms[0] = "sixteen-chars.xx";
    Noms[1] = "six.ch";
    essai::CaptureSortie capture;
    DemarreGraphique();
    DessineNoms();
    // Of the ten characters, three go to the dots and seven to the name; a shorter name gets
    // blanks instead.
    EXPECT_TRUE(Montre8x8(0, 0, "sixteen...", Texte(), Fond()));
    EXPECT_TRUE(Montre8x8(0, 8, "six.ch    ", Texte(), Fond()));
}

TEST_F(Liste, AColumnOfThreeShowsLongerNamesAsDotsAlone) {
    EnMode("default");
    // A width of three leaves no room for a letter beside the dots.
    Remplit(1, 3);
    Noms[0] = "long.bmp";
    essai::CaptureSortie capture;
    DemarreGraphique();
    DessineNoms();
    EXPECT_TRUE(Montre8x8(0, 0, "...", Texte(), Fond()));
}

TEST_F(Liste, EntriesButNoColumnWidthAreShownAtTheWidestColumn) {
    EnMode("default");
    // A width of 0 with entries present is drawn as 39 characters: 36 letters and three dots. The
    // highlight must use that same width, or it would not cover the cell.
    Remplit(2, 0);
    Noms[0] = Chaine(std::string(45, 'n').c_str());
    essai::CaptureSortie capture;
    DemarreGraphique();
    DessineNoms();
    EXPECT_TRUE(Montre8x8(0, 0, std::string(36, 'n') + "...", Texte(), Fond()));
    PlaceCase(0, true);
    EXPECT_TRUE(Montre8x8(0, 0, std::string(36, 'n') + "...", Fond(), Texte()));
}

struct Deplacement {
    uint16_t nombre;
    uint16_t depart;
    int16_t pas;
    uint16_t arrivee;
};

class Deplacements : public Liste, public ::testing::WithParamInterface<Deplacement> {};

TEST_P(Deplacements, StopAtTheEndsAndLeaveOneHighlightedCell) {
    const Deplacement d = GetParam();
    Montre("default", "3", d.nombre, 8);
    Choix = d.depart;
    // The highlight is drawn by hand at the starting cell, so that the move has an old one to
    // remove; one left behind would make the count 2.
    PlaceCase(Choix, true);
    DeplaceChoix(d.pas);
    EXPECT_EQ(Choix, d.arrivee);
    EXPECT_EQ(CasesEnSurbrillance(d.nombre), 1);
    // Choice 70 is expected at x = 64, y = 80: second column of eight characters, row 10, in
    // swapped colours.
    EXPECT_TRUE(Montre8x8(Choix / 60u * 64u, Choix % 60u * 8u, 'e' + std::to_string(Choix), Fond(), Texte()));
}

std::string NomDeplacement(const Deplacement& d) {
    std::ostringstream nom;
    nom << "Of" << d.nombre << "From" << d.depart;
    // VersDebut and VersFin are tested before the sign, as they travel in the same field as
    // ordinary steps. "Back" and the absolute value avoid a minus sign, which GoogleTest refuses
    // in a test's name.
    if (d.pas == VersDebut) nom << "ToStart";
    else if (d.pas == VersFin) nom << "ToEnd";
    else nom << (d.pas < 0 ? "Back" : "On") << std::abs(d.pas);
    return nom.str();
}
void PrintTo(const Deplacement& d, std::ostream* os) { *os << NomDeplacement(d) << " to " << d.arrivee; }

// Moves that overshoot stop at the end: from 10 by 60 among 65 entries gives 64, not 70, and from
// 10 by -60 gives 0.
INSTANTIATE_TEST_SUITE_P(Liste, Deplacements,
                         ::testing::Values(Deplacement{100, 10, 60, 70}, Deplacement{65, 10, 60, 64},
                                           Deplacement{100, 70, -60, 10}, Deplacement{100, 10, -60, 0},
                                           Deplacement{100, 50, VersDebut, 0}, Deplacement{100, 5, VersFin, 99},
                                           Deplacement{100, 4, -3, 1}, Deplacement{100, 1, -3, 0},
                                           Deplacement{100, 98, 3, 99}, Deplacement{100, 0, 1, 1}),
                         [](const ::testing::TestParamInfo<Deplacement>& i) { return NomDeplacement(i.param); });

TEST_F(Liste, AMoveThatGoesNowhereRedrawsNothing) {
    Montre("default", "3", 10, 8);
    PlaceCase(0, true);
    // Both the window calls and the pixels are compared, so a redraw that leaves the same picture
    // is caught as well.
    const uint64_t appels = AppelsFenetre();
    const std::vector<uint8_t> avant(&Video(0), &Video(0) + 640 * 480);
    DeplaceChoix(-1);
    DeplaceChoix(VersDebut);
    Choix = 9;
    DeplaceChoix(VersFin);
    EXPECT_EQ(AppelsFenetre(), appels);
    EXPECT_TRUE(std::equal(avant.begin(), avant.end(), &Video(0)));
}

TEST_F(Liste, DirectColourModesKeptFromStartDrawWhiteOnBlack) {
    for (const char* mode : {"640x480x15", "640x480x16", "640x480x24", "640x480x32"}) {
        Montre("default", mode, 3, 8);
        EXPECT_TRUE(Montre8x8(0, 8, "e1", Blanc(), 0)) << mode;
        PlaceCase(1, true);
        EXPECT_TRUE(Montre8x8(0, 8, "e1", 0, Blanc())) << mode;
        // Removing the highlight must give back the original white on black, not only swap the
        // colours once.
        PlaceCase(1, false);
        EXPECT_TRUE(Montre8x8(0, 8, "e1", Blanc(), 0)) << mode;
    }
}

TEST_F(Liste, HeightsThatAreNotAMultipleOfEightKeepCellsAndHighlightTogether) {
    EnMode(AvecMode({0x1F0, 640, 350, 8, 640}), "0x1F0");
    Remplit(100, 8);
    essai::CaptureSortie capture;
    DemarreGraphique();
    DessineNoms();
    // 350 lines hold 43 whole rows and leave six lines unused, so entry 43, not 44, opens the
    // second column. Text and highlight have to round the same way.
    EXPECT_EQ(LignesParColonne(), 43);
    EXPECT_TRUE(Montre8x8(64, 0, "e43", Texte(), Fond()));
    Choix = 43;
    PlaceCase(Choix, true);
    EXPECT_TRUE(Montre8x8(64, 0, "e43", Fond(), Texte()));
}

TEST_F(Liste, ColumnsPastTheRightEdgeAreCutAtTheEdge) {
    Montre("default", "0x13", 60, 39);  // 320x200: 25 rows, columns at 0, 312, 624
    EXPECT_EQ(InfoMode.XResolution, 320);
    EXPECT_TRUE(Montre8x8(312, 0, "e", Texte(), Fond()));                        // one character fits
    // The frame is 320 * 200 = 64,000 bytes; the check goes on to the end of the second 64 KB,
    // where a cell drawn too far would show.
    for (uint32_t i = 64000; i < 2 * 65536; ++i) ASSERT_EQ(Video(i), 0) << i;    // nothing past the frame
    EXPECT_TRUE(Montre8x8(0, 8, "e1" + std::string(37, ' '), Texte(), Fond()));  // no spill into the next row
    Choix = 25;
    PlaceCase(Choix, true);
    EXPECT_TRUE(Montre8x8(312, 0, "e", Fond(), Texte()));
    for (uint32_t i = 64000; i < 2 * 65536; ++i) ASSERT_EQ(Video(i), 0) << i;
    // Entry 50 opens the third column at x = 624, beyond the 320 pixels of a line.
    Choix = 50;
    PlaceCase(Choix, true);  // a column wholly off screen: nothing to show
    for (uint32_t i = 64000; i < 2 * 65536; ++i) ASSERT_EQ(Video(i), 0) << i;
}

// Scan lines longer than the pixels they hold (a card's padding): the text
// and the highlight both stand at BytesPerScanLine from one line to the
// next, and the padding is never written.
TEST_F(Liste, PaddedScanLinesCarryTextAndHighlightAtTheirStride) {
    struct Cas {
        uint8_t bits;
        uint16_t octetsParLigne;
    };
    // Each line is longer than its 640 pixels need: 1024 bytes for 640, 2048 for 1280 and 1920,
    // 4096 for 2560.
    for (const Cas c : {Cas{8, 1024}, Cas{15, 2048}, Cas{16, 2048}, Cas{24, 2048}, Cas{32, 4096}}) {
        SCOPED_TRACE(std::to_string(c.bits));
        EnMode(AvecMode({0x1F1, 640, 480, c.bits, c.octetsParLigne}), "0x1F1");
        Remplit(100, 8);
        essai::CaptureSortie capture;
        DemarreGraphique();
        DessineNoms();
        EXPECT_TRUE(Montre8x8(64, 8, "e61", Texte(), Fond()));
        PlaceCase(61, true);
        EXPECT_TRUE(Montre8x8(64, 8, "e61", Fond(), Texte()));
        const uint32_t ligne = 640 * OctetsPixel();
        for (uint32_t y = 0; y < 480; ++y) {
            for (uint32_t i = ligne; i < c.octetsParLigne; ++i) ASSERT_EQ(Video(y * c.octetsParLigne + i), 0) << y;
        }
    }
}

// An empty catalogue (the root of a drive with no images) has no cell:
// nothing is highlighted, in any depth.
TEST_F(Liste, AnEmptyCatalogueHighlightsNothing) {
    for (const char* mode : {"640x480x8", "640x480x15", "640x480x16", "640x480x24", "640x480x32"}) {
        Montre("default", mode, 0, 0);
        // Four bytes per pixel cover the whole frame in the deepest mode, and more than the frame
        // in the others.
        const std::vector<uint8_t> avant(&Video(0), &Video(0) + 640 * 480 * 4);
        PlaceCase(0, true);
        EXPECT_EQ(std::vector<uint8_t>(&Video(0), &Video(0) + 640 * 480 * 4), avant) << mode;
    }
}

}  // namespace
