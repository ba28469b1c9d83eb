// The video BIOS: mode sets 03h and 13h, teletype, the 8x8 font pointer,
// the DAC and CRTC ports, the start mode and the screen description.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "machine.h"
#include "outils_test.h"
#include "plateforme.h"

namespace {

using plateforme::Lointain;
using plateforme::Registres;

// Uses the video BIOS as a program would, through INT 10h, ports and far memory, and checks the
// results there or in the machine's own state. The cursor lives in two places: Place and Curseur
// work on the BIOS data area, CurseurCrtc reads the CRTC registers. Place leaves the CRTC alone,
// so the two are compared only after a BIOS call has moved the cursor.
class Video : public essai::AvecMachine {
protected:
    Registres Int10(uint16_t ax, uint16_t bx = 0) {
        Registres r;
        r.ax(ax);
        r.bx(bx);
        plateforme::Interruption(0x10, r);
        return r;
    }
    void Ecrit(const std::string& texte) {
        // Without the cast to uint8_t, a signed char from 80h up would be sign-extended and
        // overwrite the 0Eh in AH.
        for (char c : texte) Int10(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(c)));
    }
    uint16_t Cellule(int colonne, int ligne) {
        // Two bytes a cell on 80 columns, the character in the low byte and the attribute in the
        // high one: 1E61h is an a with attribute 1Eh.
        return plateforme::LitMot({pc::SegmentTexte, static_cast<uint16_t>((ligne * 80 + colonne) * 2)});
    }
    void Place(int colonne, int ligne) {
        M().Mem().OctetBda(pc::bda::CurseurColonne, static_cast<uint8_t>(colonne));
        M().Mem().OctetBda(pc::bda::CurseurLigne, static_cast<uint8_t>(ligne));
    }
    std::pair<int, int> Curseur() {
        const pc::Memoire& m = M().Mem();
        return {m.OctetBda(pc::bda::CurseurColonne), m.OctetBda(pc::bda::CurseurLigne)};
    }
    int CurseurCrtc() {
        // Port 3D4h selects the register that 3D5h then reads, 0Eh for the high byte and 0Fh for
        // the low. Column 1 of row 4 is cell 321, 0141h, read as 01h and 41h.
        plateforme::EcritPort(0x3D4, 0x0E);
        const int haut = plateforme::LitPort(0x3D5);
        plateforme::EcritPort(0x3D4, 0x0F);
        return haut << 8 | plateforme::LitPort(0x3D5);
    }
    std::array<uint8_t, 3> Dac(int i) {
        const uint8_t* c = M().Etat().dac.couleurs[i];
        return {c[0], c[1], c[2]};
    }
};

TEST_F(Video, Mode3ClearsEightPagesHomesTheCursorAndLoadsTheTextPalette) {
    // 7FFEh is the last word of the 32 KB text memory, the end of the eighth 4 KB page, so a clear
    // of the visible page alone would miss it.
    plateforme::EcritMot({pc::SegmentTexte, 0x7FFE}, 0x1E41);
    Place(5, 7);
    // Spoils one entry so that the check below proves a reload.
    M().Etat().dac.couleurs[0x3F][0] = 0;
    Int10(0x0003);
    EXPECT_EQ(plateforme::LitMot({pc::SegmentTexte, 0x7FFE}), 0x0720);
    EXPECT_EQ(Cellule(0, 0), 0x0720);
    EXPECT_EQ(Curseur(), std::make_pair(0, 0));
    EXPECT_EQ(CurseurCrtc(), 0);
    EXPECT_EQ(Dac(0x3F), (std::array<uint8_t, 3>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(Dac(0x14), (std::array<uint8_t, 3>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(M().Mem().OctetBda(pc::bda::ModeVideo), 0x03);

    plateforme::EcritMot({pc::SegmentTexte, 0}, 0x1E41);
    Int10(0x0083);  // bit 7: frame kept
    EXPECT_EQ(Cellule(0, 0), 0x1E41);
}

TEST_F(Video, Mode13ShowsMemoryFromZeroAtA000hWithTheVgaPalette) {
    M().Etat().video[0x1234] = 0x77;
    Int10(0x0013);
    EXPECT_EQ(M().Etat().video[0x1234], 0);
    // F9FFh is 63999, the last pixel of 320 * 200.
    plateforme::EcritOctet({0xA000, 0xF9FF}, 0x42);
    EXPECT_EQ(M().Etat().video[0xF9FF], 0x42);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0xF9FF}), 0x42);
    EXPECT_EQ(Dac(0x20), (std::array<uint8_t, 3>{0x00, 0x00, 0x3F}));
    const pc::DescriptionEcran e = M().Video().Ecran();
    EXPECT_FALSE(e.texte);
    EXPECT_EQ(e.mode, 0x13);
    EXPECT_EQ(e.largeur, 320);
    EXPECT_EQ(e.hauteur, 200);
    EXPECT_EQ(e.bits, 8);
    EXPECT_EQ(e.octetsParLigne, 320);
    EXPECT_EQ(M().Mem().OctetBda(pc::bda::ModeVideo), 0x13);
}

TEST_F(Video, DefaultPaletteMatchesTheVgaTable) {
    const struct {
        int index;
        std::array<uint8_t, 3> rvb;
    } lignes[] = {
        {0x06, {0x2A, 0x15, 0x00}}, {0x0F, {0x3F, 0x3F, 0x3F}}, {0x17, {0x18, 0x18, 0x18}}, {0x1C, {0x2D, 0x2D, 0x2D}},
        {0x2D, {0x2F, 0x3F, 0x00}}, {0x5A, {0x3F, 0x36, 0x2D}}, {0x8F, {0x11, 0x1C, 0x0E}}, {0xC3, {0x00, 0x10, 0x0C}},
        {0xF7, {0x0B, 0x0C, 0x10}}, {0xF8, {0x00, 0x00, 0x00}}, {0xFF, {0x00, 0x00, 0x00}},
    };
    Int10(0x0013);
    for (const auto& l : lignes) EXPECT_EQ(Dac(l.index), l.rvb) << std::hex << l.index;
}

TEST_F(Video, DacPortsAutoIncrementTheirIndexes) {
    plateforme::EcritPort(0x3C8, 0xFF);
    // Three writes fill an entry and move the index on, from 255 round to 0. Six bytes therefore
    // fill entries FFh and 00h and leave the index at 01h.
    for (uint8_t v : {1, 2, 3, 0x44, 5, 6}) plateforme::EcritPort(0x3C9, v);  // 44h keeps its low 6 bits
    EXPECT_EQ(Dac(0xFF), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(Dac(0x00), (std::array<uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(plateforme::LitPort(0x3C8), 0x01);
    // Reading 3C7h gives the DAC's state, not an index: 00h after the write index was set, 03h
    // after the read index was.
    EXPECT_EQ(plateforme::LitPort(0x3C7), 0x00);
    plateforme::EcritPort(0x3C7, 0xFF);
    EXPECT_EQ(plateforme::LitPort(0x3C7), 0x03);
    int lus[6];
    for (int& v : lus) v = plateforme::LitPort(0x3C9);
    EXPECT_EQ(std::vector<int>(lus, lus + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    plateforme::EcritPort(0x3C6, 0x0F);
    EXPECT_EQ(plateforme::LitPort(0x3C6), 0x0F);
    Int10(0x0013);
    EXPECT_EQ(plateforme::LitPort(0x3C6), 0xFF);
}

// Each port's line names its register; a port no device answers reads FFh
// and has no name. A mode set tells programs where the CRTC is.
TEST_F(Video, PortAccessesAreTracedWithTheirRegisterNames) {
    pc::Configuration configuration;
    configuration.fichierTrace = (dossier_.Chemin() / "trace.txt").string();
    // Restarts the machine because the trace file is chosen in its configuration.
    Demarre(configuration);
    EXPECT_EQ(M().Mem().MotBda(pc::bda::PortCrtc), 0x3D4);
    const struct {
        uint16_t port;
        int ecrit;  // -1: a read
        const char* ligne;
    } acces[] = {
        {0x3C6, 0x0F, "OUT 03C6 0F DAC pixel mask"},
        {0x3C6, -1, "IN 03C6 0F DAC pixel mask"},
        {0x3C7, 0x10, "OUT 03C7 10 DAC read index"},
        {0x3C7, -1, "IN 03C7 03 DAC read index"},
        {0x3C8, 0x20, "OUT 03C8 20 DAC write index"},
        {0x3C8, -1, "IN 03C8 20 DAC write index"},
        {0x3C9, 0x2A, "OUT 03C9 2A DAC data"},
        {0x3D4, 0x0F, "OUT 03D4 0F CRTC index"},
        {0x3D5, 0x21, "OUT 03D5 21 CRTC data"},
        {0x3D5, -1, "IN 03D5 21 CRTC data"},
        {0x3D4, -1, "IN 03D4 0F CRTC index"},
        {0x3DA, -1, "IN 03DA FF "},
        {0x0060, 0x12, "OUT 0060 12 "},
    };
    for (const auto& a : acces) {
        if (a.ecrit < 0) plateforme::LitPort(a.port);
        else plateforme::EcritPort(a.port, static_cast<uint8_t>(a.ecrit));
    }
    // Ends the machine before its trace is read back, and uninstalls it first so that the platform
    // calls no longer lead to it.
    pc::Installe(nullptr);
    machine_.reset();
    std::ifstream trace(configuration.fichierTrace);
    // Compares from the top of the trace, so the start itself must have written no line. Ports
    // without a name keep the blank after the value.
    for (const auto& a : acces) {
        std::string ligne;
        ASSERT_TRUE(std::getline(trace, ligne)) << a.ligne;
        EXPECT_EQ(ligne, a.ligne);
    }
}

TEST_F(Video, TeletypeWritesMovesWrapsAndKeepsTheCellAttribute) {
    plateforme::EcritMot({pc::SegmentTexte, 0}, 0x1E00);
    Ecrit("a");
    EXPECT_EQ(Cellule(0, 0), 0x1E61);
    Place(78, 3);
    // From column 78, x and y fill the row and z wraps to column 0 of row 4, leaving the cursor at
    // column 1.
    Ecrit("xyz");
    EXPECT_EQ(Cellule(79, 3) & 0xFF, 'y');
    EXPECT_EQ(Cellule(0, 4) & 0xFF, 'z');
    EXPECT_EQ(Curseur(), std::make_pair(1, 4));
    EXPECT_EQ(CurseurCrtc(), 4 * 80 + 1);
    Ecrit("\x07");
    EXPECT_EQ(Curseur(), std::make_pair(1, 4));
    // Three steps back from column 1 stop at column 0 and do not climb to the row above.
    Ecrit("\b\b\b");
    EXPECT_EQ(Curseur(), std::make_pair(0, 4));
    EXPECT_EQ(Cellule(0, 4) & 0xFF, 'z');  // backspace does not erase
    // A tab has no special handling: it is stored as character 09h and moves the cursor by one
    // column.
    Ecrit("ab\r\n\t");
    EXPECT_EQ(Cellule(0, 5), 0x0709);
    EXPECT_EQ(Curseur(), std::make_pair(1, 5));
}

TEST_F(Video, TeletypeScrollsWithTheAttributeOfTheCursorCell) {
    plateforme::EcritMot({pc::SegmentTexte, 160}, 0x0731);
    plateforme::EcritMot({pc::SegmentTexte, 24 * 160 + 5 * 2}, 0x4F20);
    Place(5, 24);
    // A line feed keeps the column, so the cursor stays at 5. The new bottom row takes attribute
    // 4Fh from the cursor's cell across its whole width.
    Ecrit("\n");
    EXPECT_EQ(Cellule(0, 0), 0x0731);
    EXPECT_EQ(Cellule(5, 23), 0x4F20);
    EXPECT_EQ(Cellule(0, 24), 0x4F20);
    EXPECT_EQ(Cellule(79, 24), 0x4F20);
    EXPECT_EQ(Curseur(), std::make_pair(5, 24));

    plateforme::EcritMot({pc::SegmentTexte, 24 * 160 + 79 * 2}, 0x1A20);
    Place(79, 24);
    // Writing in the last cell wraps and scrolls at once. Row 24 still has 4Fh elsewhere, so 1Ah
    // in the new row shows that the fill uses the cell just written.
    Ecrit("!");
    EXPECT_EQ(Cellule(79, 23), 0x1A21);
    EXPECT_EQ(Cellule(0, 24), 0x1A20);
    EXPECT_EQ(Curseur(), std::make_pair(0, 24));
    Place(0, 30);  // below the screen: one scroll, back on the last row
    Ecrit("\n");
    EXPECT_EQ(Curseur(), std::make_pair(0, 24));
}

TEST_F(Video, TeletypeDoesNothingInGraphicsModes) {
    Int10(0x0013);
    Ecrit("abc\n");
    EXPECT_EQ(M().Etat().video[0], 0);
    EXPECT_EQ(Curseur(), std::make_pair(0, 0));
}

TEST_F(Video, FontPointerGivesTheRomFontAndTheScreenCellSize) {
    // BH = 3 asks for the 8x8 font. CX and DL still describe the screen: 16 lines a character in
    // mode 3, and the number of rows less one.
    Registres r = Int10(0x1130, 0x0300);
    EXPECT_EQ(r.es(), 0xC000);
    EXPECT_EQ(r.bp(), 0x1000);
    EXPECT_EQ(r.cx(), 16);
    EXPECT_EQ(r.dl(), 24);
    auto glyphe = [&](uint8_t c) {
        std::vector<int> rangs;
        for (uint16_t i = 0; i < 8; ++i)
            rangs.push_back(plateforme::LitOctet({r.es(), static_cast<uint16_t>(r.bp() + c * 8 + i)}));
        return rangs;
    };
    EXPECT_EQ(glyphe(0x00), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(glyphe(0x01), (std::vector<int>{0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}));
    EXPECT_EQ(glyphe(0x18), (std::vector<int>{0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x00}));
    EXPECT_EQ(glyphe('A'), (std::vector<int>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
    EXPECT_EQ(glyphe(0xDB), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(glyphe(0xDC), (std::vector<int>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    Int10(0x0013);
    r = Int10(0x1130, 0x0300);
    // In mode 13h characters are 8 lines high, and 200 / 8 = 25 rows again gives 24.
    EXPECT_EQ(r.cx(), 8);
    EXPECT_EQ(r.dl(), 24);
}

TEST_F(Video, StartModeTakesEveryFormAndRefusesTheRest) {
    // A mode may be given in hex, in decimal (273 is 111h) or as a size with its depth, which is
    // looked up among the card's modes. Text mode reports 0 bits.
    const struct {
        const char* texte;
        uint16_t mode;
        uint8_t bits;
    } formes[] = {
        {"3", 0x0003, 0},         {"0x13", 0x0013, 8},      {"0x111", 0x0111, 16},       {"273", 0x0111, 16},
        {"640x480x8", 0x0101, 8}, {"320x200x8", 0x0150, 8}, {"1024x768x32", 0x0163, 32},
    };
    for (const auto& f : formes) {
        M().Video().DemarreEn(f.texte);
        const pc::DescriptionEcran e = M().Video().Ecran();
        EXPECT_EQ(e.mode, f.mode) << f.texte;
        EXPECT_EQ(e.bits, f.bits) << f.texte;
        EXPECT_EQ(e.texte, f.mode == 3) << f.texte;
    }
    // Among these, 640x480 lacks the depth, 640x480x7 has a depth no mode offers, 0x4101 is 101h
    // with bit 14 added, and the last has a trailing blank.
    for (const char* texte : {"", "0x12", "0x1FF", "abc", "640x480x7", "640x480", "0x4101", "3 "}) {
        EXPECT_THROW(M().Video().DemarreEn(texte), std::invalid_argument) << texte;
    }
    pc::Configuration sans320;
    pc::CarteIntegree("no320", sans320.carte);
    sans320.modeDepart = "0x111";
    Demarre(sans320);
    EXPECT_EQ(M().Video().Ecran().mode, 0x111);
    // The size is refused although BIOS mode 13h has the same one: only the card's own list counts
    // for this form.
    EXPECT_THROW(M().Video().DemarreEn("320x200x8"), std::invalid_argument);
}

}  // namespace
