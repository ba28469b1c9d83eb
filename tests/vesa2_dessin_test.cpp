// Drawing: pixel writes, scan-line transfers, the colour exchange and 8x8
// text, byte by byte in video memory, with the window calls they make.
#include <array>
#include <functional>
#include <ostream>
#include <string>

#include "vesa2_essai.h"

namespace {

using Octets = std::vector<uint8_t>;

// Draws into the emulated card's video memory and checks the bytes stored there, together with the
// moves of the 64 KB window through which the drawing code reaches them. A test sets a mode with
// EnMode first, since Pixel takes the row length from the current InfoMode. It then draws and
// compares the memory and, where banks matter, the count of window calls and the bank that the
// drawing code remembers. Text tests that need known shapes point PoliceBios at conventional
// memory and write their own glyphs there.
class Dessin : public essai::AvecVesa2 {
protected:
    static constexpr uint16_t SegmentPolice = 0x2000;

    // A font of our own in conventional memory.
    void PoliceEssai() { PoliceBios = {SegmentPolice, 0}; }
    // Row r of a character lies at offset 8 * code + r, so 'A' (65) takes bytes 520 to 527; bit 7
    // is the leftmost pixel. PoliceEssai must point the text calls at this segment for the rows to
    // be used.
    void Glyphe(uint8_t code, const std::array<uint8_t, 8>& rangs) {
        for (int r = 0; r < 8; ++r)
            M().Mem().Octet(pc::Lineaire(SegmentPolice, static_cast<uint16_t>(8 * code + r)), rangs[r]);
    }

    Octets Lit(uint32_t debut, std::size_t n) { return Octets(&Video(debut), &Video(debut) + n); }
    // Twenty banks, 1,310,720 bytes, go well past the 307,200 of a 640x480 8-bit screen, so a
    // stray write below the picture shows too.
    Octets Trame() { return Lit(0, 20 * 65536); }

    // Offset of pixel (x, y) in the current mode.
    static uint32_t Pixel(uint16_t x, uint16_t y, uint32_t octets) {
        return (static_cast<uint32_t>(y) * InfoMode.XResolution + x) * octets;
    }
};

// --- Pixel writes ---

TEST_F(Dessin, Pixels24AcrossBankBoundaries) {
    EnMode("default", "0x112");
    const uint64_t avant = AppelsFenetre();
    // (34 * 640 + 85) * 3 = 65535: one byte ends bank 0 and two open bank 1. The next pixel starts
    // at 131070, with two bytes in bank 1 and one in bank 2.
    PosePixel24(85, 34, 0x30, 0x20, 0x10);
    EXPECT_EQ(Lit(65535, 3), (Octets{0x10, 0x20, 0x30}));
    EXPECT_EQ(BanqueEcriture, 1);
    PosePixel24(170, 68, 0x31, 0x21, 0x11);
    EXPECT_EQ(Lit(131070, 3), (Octets{0x11, 0x21, 0x31}));
    ChoisitBanque(0);
    PosePixel24(266, 102, 0x32, 0x22, 0x12);  // wholly in bank 3
    EXPECT_EQ(Lit(3 * 65536 + 30, 3), (Octets{0x12, 0x22, 0x32}));
    // One call a byte, even inside one bank: 0, 1, 1 and 1, 1, 2 for the two split pixels, 0 for
    // ChoisitBanque, then 3, 3, 3.
    EXPECT_EQ(PositionsAppelees(avant), (std::vector<uint16_t>{0, 1, 1, 1, 1, 2, 0, 3, 3, 3}));
}

TEST_F(Dessin, Pixels8InOneBankSwitchAtMostOnce) {
    EnMode("default", "0x101");
    ChoisitBanque(2);
    const uint64_t avant = AppelsFenetre();
    // The window sits on bank 2, so the first pixel moves it to 0; the second finds it there and
    // makes no call, unlike the 24-bit writes.
    PosePixel8(1, 0, 7);
    PosePixel8(2, 0, 8);
    EXPECT_EQ(AppelsFenetre(), avant + 1);
    EXPECT_EQ(Lit(1, 2), (Octets{7, 8}));
}

TEST_F(Dessin, StoredPixelForms) {
    struct Cas {
        const char* mode;
        std::function<void()> pose;
        uint32_t position;
        Octets octets;
    };
    // Low byte first, the first component in the high bits: 25, 25, 6 in 5-6-5 is 25 * 2048 + 25 *
    // 32 + 6 = 52006 = CB26h, stored 26h, CBh. Pixel 1 starts one pixel's width in, hence position
    // 2 or 4.
    const Cas cas[] = {
        {"0x110", [] { PosePixel15(1, 0, 31, 31, 31); }, 2, {0xFF, 0x7F}},
        {"0x111", [] { PosePixel16(1, 0, 31, 63, 31); }, 2, {0xFF, 0xFF}},
        {"0x111", [] { PosePixel16(1, 0, 25, 25, 6); }, 2, {0x26, 0xCB}},
        {"0x161", [] { PosePixel32(1, 0, 1, 2, 3, 4); }, 4, {3, 2, 1, 4}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        EnMode("default", c.mode);
        c.pose();
        EXPECT_EQ(Lit(c.position, c.octets.size()), c.octets);
    }
}

// --- Scan-line transfers ---

TEST_F(Dessin, RunsAcrossAndUpToABankBoundary) {
    struct Cas {
        uint32_t debut;
        uint16_t nombre;
        uint64_t appels;
        uint16_t position;  // of the write window afterwards
    };
    const Cas cas[] = {
        {65500, 100, 1, 1},        // 36 bytes in bank 0, 64 in bank 1
        {65500, 36, 1, 1},         // ends at the boundary: the window still moves
        {1000, 7, 0, 0},           // one four-byte unit and three bytes
        {3 * 65536 + 5, 0, 1, 3},  // nothing moves but the window
    };
    Octets source(100);
    for (int i = 0; i < 100; ++i) source[i] = static_cast<uint8_t>(i + 1);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.debut);
        // Each case needs cleared video memory: the first leaves 37 at 65536, where the second
        // expects 0 just past its run.
        EnMode("default", "0x101");
        const uint64_t avant = AppelsFenetre();
        EcritLigne8(c.debut, source.data(), c.nombre);
        EXPECT_EQ(AppelsFenetre() - avant, c.appels);
        EXPECT_EQ(Position(0), c.position);
        EXPECT_EQ(BanqueEcriture, c.position);
        EXPECT_EQ(Lit(c.debut, c.nombre), Octets(source.begin(), source.begin() + c.nombre));
        EXPECT_EQ(Video(c.debut + c.nombre), 0);
        EXPECT_EQ(Video(c.debut - 1), 0);
    }
}

TEST_F(Dessin, ReadingARunAcrossABoundary) {
    EnMode("split", "0x112");
    for (uint32_t i = 0; i < 60; ++i) Video(65500 + i) = static_cast<uint8_t>(i + 1);
    // Twenty 24-bit pixels make 60 bytes; the 61st is a guard that shows a read past the end.
    Octets lu(61, 0xEE);
    LitLigne24(65500, lu.data(), 20);
    EXPECT_EQ(Octets(lu.begin(), lu.begin() + 60), Lit(65500, 60));
    EXPECT_EQ(lu[60], 0xEE);
    // With this card, reading has a window of its own: window 1 went on to bank 1 while the write
    // bank stayed at 0.
    EXPECT_EQ(BanqueLecture, 1);
    EXPECT_EQ(Position(1), 1);
    EXPECT_EQ(BanqueEcriture, 0);
}

// --- Colour exchange ---

TEST_F(Dessin, ExchangeInvertsACellAndRestoresIt) {
    EnMode("default", "0x101");
    EcritTexte8(8, 16, "Ab", 15, 1);
    const Octets plain = Trame();
    EchangeCouleurs8(8, 16, 16, 8, 15, 1);
    const Octets highlighted = Trame();
    for (uint16_t y = 16; y < 24; ++y) {
        for (uint16_t x = 8; x < 24; ++x) {
            const uint32_t p = Pixel(x, y, 1);
            EXPECT_EQ(highlighted[p], plain[p] == 15 ? 1 : 15) << x << "," << y;
        }
    }
    EXPECT_EQ(highlighted[Pixel(7, 16, 1)], 0);
    // An exchange undoes itself, whichever colour comes first: this call swaps the arguments, and
    // ExchangeMatchesStoredForms repeats them unchanged.
    EchangeCouleurs8(8, 16, 16, 8, 1, 15);
    EXPECT_EQ(Trame(), plain);
}

TEST_F(Dessin, EmptyRectanglesChangeNothingAndMoveNoWindow) {
    EnMode("default", "0x101");
    PosePixel8(0, 0, 15);
    // The rectangles start in bank 0; with the window on bank 3, a needless move to them would be
    // counted.
    ChoisitBanque(3);
    const uint64_t avant = AppelsFenetre();
    EchangeCouleurs8(0, 0, 8, 0, 15, 1);
    EchangeCouleurs8(0, 0, 0, 8, 15, 1);
    EchangeCouleursRvb(0, 0, 8, 8, 0, 0, 0, 255, 255, 255);  // an 8-bit mode
    EXPECT_EQ(AppelsFenetre(), avant);
    EXPECT_EQ(Video(0), 15);
}

TEST_F(Dessin, ExchangeMatchesStoredForms) {
    struct Cas {
        const char* mode;
        std::function<void()> dessine;
        std::function<void()> echange;
        uint32_t octets;
        Octets avant, apres;  // two pixels at (10, 10) and (11, 10)
    };
    // The exchange takes components at the mode's own depth: 31, 63, 31 is white in 5-6-5, whereas
    // EcritTexteRvb takes 0 to 255 and reduces them. In the 24-bit case the second pixel has
    // neither colour and stays. EchangeCouleursRvb has no fourth component, and in 32 bits it
    // matches only pixels whose fourth byte is 0.
    const Cas cas[] = {
        {"0x111",
         [] { PosePixel16(10, 10, 31, 63, 31); },
         [] { EchangeCouleursRvb(10, 10, 2, 1, 0, 0, 0, 31, 63, 31); },
         2,
         {0xFF, 0xFF, 0, 0},
         {0, 0, 0xFF, 0xFF}},
        {"0x110",
         [] { PosePixel15(10, 10, 31, 31, 31); },
         [] { EchangeCouleurs15(10, 10, 1, 1, 31, 31, 31, 0, 0, 1); },
         2,
         {0xFF, 0x7F, 0, 0},
         {1, 0, 0, 0}},
        {"0x112",
         [] {
             PosePixel24(10, 10, 200, 100, 50);
             PosePixel24(11, 10, 1, 2, 3);
         },
         [] { EchangeCouleursRvb(10, 10, 2, 1, 200, 100, 50, 7, 8, 9); },
         3,
         {50, 100, 200, 3, 2, 1},
         {9, 8, 7, 3, 2, 1}},
        {"0x161",
         [] {
             PosePixel32(10, 10, 200, 100, 50, 0);
             PosePixel32(11, 10, 200, 100, 50, 5);  // another fourth byte: no match
         },
         [] { EchangeCouleursRvb(10, 10, 2, 1, 200, 100, 50, 7, 8, 9); },
         4,
         {50, 100, 200, 0, 50, 100, 200, 5},
         {9, 8, 7, 0, 50, 100, 200, 5}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        EnMode("default", c.mode);
        c.dessine();
        const uint32_t p = Pixel(10, 10, c.octets);
        EXPECT_EQ(Lit(p, 2 * c.octets), c.avant);
        c.echange();
        EXPECT_EQ(Lit(p, 2 * c.octets), c.apres);
        c.echange();
        EXPECT_EQ(Lit(p, 2 * c.octets), c.avant);
    }
}

// A row wider than the row buffer is cut to what the buffer holds.
TEST_F(Dessin, ExchangeCutsRowsToTheBuffer) {
    struct Cas {
        const char* mode;
        uint32_t octets;
        std::size_t tenus;
        std::function<void()> echange;
    };
    // The limits are in pixels: 3200 * 4 and 12800 * 1 make 12,800 bytes, 8192 * 2 makes 16,384.
    // The first colour, 0, matches blank memory, so the pixels reached turn to 9 and the cut shows
    // as the first 0 after them.
    const Cas cas[] = {
        {"0x163", 4, 3200, [] { EchangeCouleurs32(0, 0, 5000, 1, 0, 0, 0, 0, 9, 9, 9, 0); }},
        {"0x117", 2, 8192, [] { EchangeCouleurs16(0, 0, 9000, 1, 0, 0, 0, 0, 0, 9); }},
        {"0x105", 1, 12800, [] { EchangeCouleurs8(0, 0, 13000, 1, 0, 9); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        EnMode("default", c.mode);
        c.echange();
        EXPECT_NE(Video(static_cast<uint32_t>((c.tenus - 1) * c.octets)), 0);
        EXPECT_EQ(Video(static_cast<uint32_t>(c.tenus * c.octets)), 0);
    }
}

// --- 8x8 text ---

struct CasTexte {
    const char* mode;
    uint32_t octets;
    std::function<void()> ecrit;  // "A" at (0, 0)
    Octets avant, fond;           // stored forms; avant empty: nothing drawn
};

class Texte : public Dessin, public ::testing::WithParamInterface<CasTexte> {};

// 'A' is 81h, 42h, 0, 0, 0, 0, 0, FFh.
TEST_P(Texte, EveryPixelOfTheCellFromTheGlyphBits) {
    const CasTexte& c = GetParam();
    EnMode("default", c.mode);
    PoliceEssai();
    Glyphe('A', {0x81, 0x42, 0, 0, 0, 0, 0, 0xFF});
    const uint64_t avant = AppelsFenetre();
    c.ecrit();
    const uint8_t rangs[8] = {0x81, 0x42, 0, 0, 0, 0, 0, 0xFF};
    for (uint16_t y = 0; y < 8; ++y) {
        for (uint16_t x = 0; x < 8; ++x) {
            const bool dessus = (rangs[y] >> (7 - x)) & 1;
            const Octets attendu = c.avant.empty() ? Octets(c.octets, 0) : dessus ? c.avant : c.fond;
            EXPECT_EQ(Lit(Pixel(x, y, c.octets), c.octets), attendu) << x << "," << y;
        }
    }
    if (c.avant.empty()) {
        EXPECT_EQ(AppelsFenetre(), avant);
    }
}

void PrintTo(const CasTexte& c, std::ostream* os) {
    *os << "mode " << c.mode << ", " << c.octets << " byte(s) a pixel";
}

// EcritTexteRvb reduces 8-bit components to the mode: 200, 100, 50 becomes 25, 25, 6 in 5-6-5,
// stored 26h, CBh. In 32 bits it stores 0 as the fourth byte, and in an 8-bit mode it draws
// nothing.
INSTANTIATE_TEST_SUITE_P(
    ParProfondeur, Texte,
    ::testing::Values(
        CasTexte{"0x101", 1, [] { EcritTexte8(0, 0, "A", 15, 1); }, {15}, {1}},
        CasTexte{"0x110", 2, [] { EcritTexte15(0, 0, "A", 31, 0, 1, 0, 0, 2); }, {0x01, 0x7C}, {2, 0}},
        CasTexte{"0x111", 2, [] { EcritTexte16(0, 0, "A", 31, 63, 31, 1, 2, 3); }, {0xFF, 0xFF}, {0x43, 0x08}},
        CasTexte{"0x112", 3, [] { EcritTexte24(0, 0, "A", 10, 20, 30, 40, 50, 60); }, {30, 20, 10}, {60, 50, 40}},
        CasTexte{"0x161",
                 4,
                 [] { EcritTexte32(0, 0, "A", 10, 20, 30, 40, 50, 60, 70, 80); },
                 {30, 20, 10, 40},
                 {70, 60, 50, 80}},
        CasTexte{"0x110", 2, [] { EcritTexteRvb(0, 0, "A", 255, 255, 255, 0, 0, 0); }, {0xFF, 0x7F}, {0, 0}},
        CasTexte{"0x111", 2, [] { EcritTexteRvb(0, 0, "A", 255, 255, 255, 0, 0, 0); }, {0xFF, 0xFF}, {0, 0}},
        CasTexte{"0x111", 2, [] { EcritTexteRvb(0, 0, "A", 200, 100, 50, 0, 0, 0); }, {0x26, 0xCB}, {0, 0}},
        CasTexte{"0x112", 3, [] { EcritTexteRvb(0, 0, "A", 200, 100, 50, 1, 2, 3); }, {50, 100, 200}, {3, 2, 1}},
        CasTexte{"0x161", 4, [] { EcritTexteRvb(0, 0, "A", 200, 100, 50, 1, 2, 3); }, {50, 100, 200, 0}, {3, 2, 1, 0}},
        CasTexte{"0x101", 1, [] { EcritTexteRvb(0, 0, "A", 255, 255, 255, 0, 0, 0); }, {}, {}}),
    [](const ::testing::TestParamInfo<CasTexte>& i) {
        // The index keeps names unique: 0x111 comes three times, as Case2, Case6 and Case7.
        return std::string("Mode").append(i.param.mode).append("_Case").append(std::to_string(i.index));
    });

TEST_F(Dessin, CharactersFollowEachOtherWithoutAGap) {
    EnMode("default", "0x101");
    PoliceEssai();
    Glyphe('A', {0x81, 0, 0, 0, 0, 0, 0, 0});
    Glyphe('B', {0xC0, 0, 0, 0, 0, 0, 0, 0});
    EcritTexte8(3, 2, "AB", 15, 1);
    // Sixteen bytes from x = 3: 81h lights both ends of the first cell and C0h the first two
    // pixels of the second, so three lit pixels meet where the cells touch.
    EXPECT_EQ(Lit(Pixel(3, 2, 1), 16), (Octets{15, 1, 1, 1, 1, 1, 1, 15, 15, 15, 1, 1, 1, 1, 1, 1}));
}

TEST_F(Dessin, NegativeCoordinatesCentre) {
    pc::CarteVbe carte = Carte("default");
    // An odd width to show the rounding: (641 - 80) / 2 = 280.5 gives 280. The height gives (480 -
    // 8) / 2 = 236.
    carte.modes[carte.nbModes++] = pc::ModeOrdinaire(0x170, 641, 480, 8);
    struct Cas {
        const char* mode;
        int16_t x, y;
        uint8_t longueur;
        uint16_t gauche, haut;
    };
    const Cas cas[] = {
        {"0x101", -1, -1, 10, 280, 236},
        {"0x170", -1, -5, 10, 280, 236},  // the halving rounds down
        {"0x150", -1, -1, 41, 0, 96},     // wider than the screen: from the left edge
        {"0x101", 0, 0, 1, 0, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        EnMode(carte, c.mode);
        PoliceEssai();
        // A solid glyph, so that a single pixel is enough to test a corner of the text.
        Glyphe(1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        Chaine texte;
        for (int i = 0; i < c.longueur; ++i) texte += uint8_t{1};
        EcritTexte8(c.x, c.y, texte, 15, 1);
        EXPECT_EQ(Video(Pixel(c.gauche, c.haut, 1)), 15);
        // The opposite corner, at 8 pixels a character. With 41 characters, column 327 is past the
        // right edge and its offset falls in the next row, where the drawing goes on too.
        EXPECT_EQ(Video(Pixel(static_cast<uint16_t>(c.gauche + 8 * c.longueur - 1), c.haut + 7, 1)), 15);
        if (c.gauche > 0) {
            EXPECT_EQ(Video(Pixel(c.gauche - 1, c.haut, 1)), 0);
        }
        if (c.haut > 0) {
            EXPECT_EQ(Video(Pixel(c.gauche, c.haut - 1, 1)), 0);
        }
    }
}

TEST_F(Dessin, EmptyTextDrawsNothing) {
    EnMode("default", "0x101");
    ChoisitBanque(3);
    const uint64_t avant = AppelsFenetre();
    EcritTexte8(0, 0, "", 15, 1);
    EcritTexte8(-1, -1, "", 15, 1);
    EXPECT_EQ(AppelsFenetre(), avant);
    EXPECT_EQ(Video(0), 0);
}

}  // namespace
