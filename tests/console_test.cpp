// The text console: writes into the text frame, wrapping, scrolling, the
// cursor in the BIOS data area and the CRT controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Console.h"
#include "outils_test.h"

namespace {

// Differs from the 07h of the marked and blank rows, so a cell holding it was written by the call
// under test.
constexpr uint8_t Couleur = 0x1E;

class Console : public essai::AvecMachine {
protected:
    // The base class goes first: the console is initialised on the machine it sets up.
    void SetUp() override {
        AvecMachine::SetUp();
        InitialiseConsole();
    }
    // The position is a byte offset into the text frame: two bytes a cell, character then
    // attribute, so 160 bytes a row.
    uint32_t Cellule(int position) const { return pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>(position)); }
    uint8_t Car(int position) { return M().Mem().Octet(Cellule(position)); }
    uint8_t Attr(int position) { return M().Mem().Octet(Cellule(position) + 1); }
    int Colonne() { return M().Mem().OctetBda(pc::bda::CurseurColonne); }
    int Ligne() { return M().Mem().OctetBda(pc::bda::CurseurLigne); }
    // Registers 0Eh and 0Fh hold the high and low byte of the cursor address, counted in cells,
    // not bytes: row 4, column 1 is 321.
    int CurseurMateriel() {
        const uint8_t* crtc = M().Etat().crtc.registres;
        return crtc[0x0E] << 8 | crtc[0x0F];
    }
    // Sets only the BIOS copy of the cursor. The CRT controller keeps its old address, so a later
    // match shows that the write under test updated it.
    void PlaceCurseur(int colonne, int ligne) {
        M().Mem().OctetBda(pc::bda::CurseurColonne, static_cast<uint8_t>(colonne));
        M().Mem().OctetBda(pc::bda::CurseurLigne, static_cast<uint8_t>(ligne));
    }
    // Every row r full of the letter 'A' + r, so that row 0 tells how many
    // times the screen scrolled.
    void MarqueLignes() {
        for (int p = 0; p < 4000; p += 2) {
            M().Mem().Octet(Cellule(p), static_cast<uint8_t>('A' + p / 160));
            M().Mem().Octet(Cellule(p) + 1, 0x07);
        }
    }
    // After one scroll the "B" of row 1 stands in row 0, giving 1. This holds only while the text
    // itself stays out of row 0.
    int Defilements() { return Car(0) - 'A'; }
};

// The letters repeat every 26 and a row has 80, so each full row starts two letters further on and
// a lost or doubled row shows. Small letters also differ from the capitals of MarqueLignes.
std::string Texte(int longueur) {
    std::string t;
    for (int i = 0; i < longueur; ++i) t += static_cast<char>('a' + i % 26);
    return t;
}

// Fixes the colour so that EcritLnC fits the one-argument pointer in Cas.
void EcritLnCouleur(Chaine t) { EcritLnC(t, Couleur); }

struct Cas {
    const char* nom;
    void (*ecrit)(Chaine);
    // Cursor before the write, and the number of characters without the line end.
    int colonne, ligne, longueur;
    int premiereColonne, premiereLigne;  // where the text's first character ends up
    int finColonne, finLigne;            // cursor after the write
    int defilements;
};

// The text stands whole and contiguous from its first cell, in Attribut;
// after a scroll, what follows it on row 24 is blank in 07h.
TEST_F(Console, WritesWrapAndScroll) {
    // Filling the last cell moves the cursor to row 25 without scrolling; the scroll waits for the
    // next character or line end. So 90 characters from column 70 of row 24 fill 10 cells, scroll,
    // fill 80 more and scroll again: the text starts on row 22 and the cursor ends on row 24,
    // column 0.
    const Cas cas[] = {
        {"abc from column 78 wraps", Ecrit, 78, 3, 3, 78, 3, 1, 4, 0},
        {"80 characters end the line once", EcritLn, 0, 5, 80, 0, 5, 0, 6, 0},
        {"line end on row 24 scrolls", EcritLn, 0, 24, 10, 0, 23, 0, 24, 1},
        {"empty line end", EcritLn, 7, 5, 0, 0, 0, 0, 6, 0},
        {"empty line end on row 24 scrolls", EcritLn, 0, 24, 0, 0, 0, 0, 24, 1},
        {"15 from column 70 of row 24", Ecrit, 70, 24, 15, 70, 23, 5, 24, 1},
        {"255 from row 24 scroll three times", Ecrit, 0, 24, 255, 0, 21, 15, 24, 3},
        {"exact fit leaves row 25", Ecrit, 70, 24, 10, 70, 24, 0, 25, 0},
        {"line of 80 on row 24 leaves row 25", EcritLn, 0, 24, 80, 0, 24, 0, 25, 0},
        {"from row 25 scrolls first", Ecrit, 0, 25, 2, 0, 24, 2, 24, 1},
        {"80 left after a scroll scroll once more", Ecrit, 70, 24, 90, 70, 22, 0, 24, 2},
        {"line end after writing from row 25", EcritLn, 0, 25, 2, 0, 23, 0, 24, 2},
        {"empty line end from row 25 stays on screen", EcritLn, 0, 25, 0, 0, 0, 0, 24, 1},
        {"empty coloured line end moves on", EcritLnCouleur, 5, 3, 0, 0, 0, 0, 4, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous case overwrote or scrolled the marks, so they are laid again before each
        // write.
        MarqueLignes();
        PlaceCurseur(c.colonne, c.ligne);
        Attribut = Couleur;
        const std::string texte = Texte(c.longueur);
        c.ecrit(texte.c_str());
        const int debut = c.premiereLigne * 160 + c.premiereColonne * 2;
        for (int i = 0; i < c.longueur; ++i) {
            ASSERT_EQ(Car(debut + 2 * i), texte[i]) << "character " << i;
            ASSERT_EQ(Attr(debut + 2 * i), Couleur) << "character " << i;
        }
        EXPECT_EQ(Colonne(), c.finColonne);
        EXPECT_EQ(Ligne(), c.finLigne);
        // After an exact fit this is 25 * 80 = 2000, one cell past the visible screen.
        EXPECT_EQ(CurseurMateriel(), c.finLigne * 80 + c.finColonne);
        EXPECT_EQ(Defilements(), c.defilements);
        if (c.defilements > 0) {
            // 3840 is the first byte of row 24. Text that ends on that row pushes the start along:
            // 15 characters from row 23, column 70 end at 3850, so blanks are checked from column
            // 5.
            for (int p = std::max(debut + 2 * c.longueur, 3840); p < 4000; p += 2) {
                ASSERT_EQ(Car(p), ' ') << "offset " << p;
                ASSERT_EQ(Attr(p), 0x07) << "offset " << p;
            }
        }
    }
}

// "ab" takes bytes 0 to 3, "c" stands at 4 and its line end moves "d" to row 1, byte 160. The
// plain write comes last to show that Attribut is still the colour in use, not just an unchanged
// variable.
TEST_F(Console, ColouredWritesUseTheirColourAndKeepAttribut) {
    Attribut = 0x0C;
    EcritC("ab", 0x1F);
    EcritLnC("c", 0x0A);
    Ecrit("d");
    EXPECT_EQ(Attribut, 0x0C);
    EXPECT_EQ(Attr(0), 0x1F);
    EXPECT_EQ(Attr(4), 0x0A);
    EXPECT_EQ(Car(160), 'd');
    EXPECT_EQ(Attr(160), 0x0C);
    EXPECT_EQ(Colonne(), 1);
    EXPECT_EQ(Ligne(), 1);
}

TEST_F(Console, EffaceConsoleLeavesGraphicsAndResetsAttribut) {
    EXPECT_EQ(Attribut, 0x07);
    plateforme::Registres r;
    // BIOS function 0 with mode 13h switches to 320x200 graphics, so EffaceConsole has to bring
    // text mode back before its cells mean anything.
    r.ax(0x0013);
    plateforme::Interruption(0x10, r);
    Attribut = Couleur;
    EffaceConsole();
    EXPECT_TRUE(M().Video().Ecran().texte);
    EXPECT_EQ(Attribut, 0x07);
    EXPECT_EQ(Colonne(), 0);
    EXPECT_EQ(Ligne(), 0);
    // The word is little-endian: the space, 20h, in the low byte and the attribute 07h in the high
    // one.
    for (int p = 0; p < 4000; p += 2) ASSERT_EQ(M().Mem().Mot(Cellule(p)), 0x0720) << "offset " << p;
}

}  // namespace
