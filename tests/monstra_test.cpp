// Monstra on the virtual PC: its command tail, the mode it chooses for an
// image, what it draws, how its keys move the view, the bank windows it
// writes through, and the screen it gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Animation.h"
#include "Damier.h"
#include "EcranTrouve.h"
#include "Fenetre.h"
#include "MonstraEcran.h"
#include "MonstraProgramme.h"
#include "Vue.h"
#include "machine.h"
#include "outils_test.h"
#include "plateforme.h"
#include "sans_ecran.h"

namespace {

using visionneuse::Arguments;
using visionneuse::Cadre;
using visionneuse::Couleur;
using visionneuse::Image;
using visionneuse::ModeChoisi;
using visionneuse::Vue;

// One command tail with the file name it must yield and whether the viewer is to wait for a key;
// nom only labels the case.
struct CasQueue {
    const char* nom;
    const char* queue;
    const char* fichier;
    bool attend;
};

class Queues : public ::testing::TestWithParam<CasQueue> {};

// One tail goes through LitArguments, and both results are compared, so a rule that takes too much
// of the tail shows as a wrong name as well as a wrong flag.
TEST_P(Queues, SplitByTheRunTimeRules) {
    const Arguments a = visionneuse::LitArguments(GetParam().queue);
    EXPECT_EQ(a.fichier, GetParam().fichier);
    EXPECT_EQ(a.attendTouche, GetParam().attend);
}

// The file's letters and digits, and whether /p was given.
void PrintTo(const CasQueue& c, std::ostream* os) { *os << "tail [" << c.queue << "]"; }

// Quotes are dropped wherever they stand and keep the blanks between them, so a"b c"d is the
// single word ab cd. Inside quotes a doubled quote yields one quote character. A backslash is an
// ordinary character, /p counts in either case, and a blank tail gives an empty name. The last
// argument turns nom into the test's name, so nom must hold characters that googletest accepts
// there.
INSTANTIATE_TEST_SUITE_P(
    Monstra, Queues,
    ::testing::Values(CasQueue{"NameAndWait", " image.bmp /p", "image.bmp", true},
                      CasQueue{"QuotedName", "\"long name.gif\" /p", "long name.gif", true},
                      CasQueue{"QuotesInsideAWord", "a\"b c\"d /P", "ab cd", true},
                      CasQueue{"NoWait", "x.pcx", "x.pcx", false}, CasQueue{"Blank", "  ", "", false},
                      CasQueue{"Backslash", "dir\\x.tga /p", "dir\\x.tga", true},
                      CasQueue{"DoubledQuote", "\"say \"\"hi\"\".gif\" /p", "say \"hi\".gif", true}),
    [](const ::testing::TestParamInfo<CasQueue>& i) { return std::string(i.param.nom); });

// The pixels alternate between 1 and 2 through the whole buffer, and for an even width every row
// starts with 1. Index 0 is left out so that a border painted with 0 can be told from the picture.
Image Indexee(int largeur, int hauteur, std::vector<Couleur> palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}}) {
    Image image = visionneuse::ImageIndexee(largeur, hauteur, std::move(palette));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(1 + i % 2);
    return image;
}

// Every byte is 200, so each pixel reads back as C8C8C8h whatever the order of its components.
Image Rvb(int largeur, int hauteur) {
    Image image = visionneuse::ImageRvb(largeur, hauteur);
    std::fill(image.pixels.begin(), image.pixels.end(), 200);
    return image;
}

class Ecran : public essai::AvecMachine {
protected:
    // Reads one pixel straight from the card's memory, past the bank windows, with the lowest byte
    // first: the bytes 4C 4C CC 00 give 0x00CC4C4C. The argument ligne is the length of a screen
    // line in bytes, not in pixels.
    uint32_t Pixel(uint32_t x, uint32_t y, uint32_t octets, uint32_t ligne) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < octets; ++i)
            v |= static_cast<uint32_t>(M().Etat().video[y * ligne + x * octets + i]) << (8 * i);
        return v;
    }

    // The image prepared, in the mode the viewer chooses, fitted.
    ModeChoisi Montre(Image& image) {
        // This comes before the choice of mode because the choice is made on the prepared image.
        // The tests that call ChoisitMode on a bare image skip this step.
        visionneuse::PrepareImage(image);
        ModeChoisi mode;
        // EXPECT and not ASSERT: a fatal assertion needs a function that returns void. A failure
        // here is recorded and the helper goes on.
        EXPECT_TRUE(visionneuse::ChoisitMode(image, mode));
        visionneuse::Ecran ecran;
        std::string erreur;
        EXPECT_TRUE(ecran.Demarre(mode, image, erreur)) << erreur;
        // A Vue that has received no key places the whole image, centred and as large as its zoom
        // rule allows, so the tests below can work out the rectangle from the two sizes alone.
        ecran.Dessine(image, Vue(static_cast<uint32_t>(image.largeur), static_cast<uint32_t>(image.hauteur),
                                 mode.largeur, mode.hauteur)
                                 .Place());
        return mode;
    }
};

// 320x200 still gets 640x480, the floor for a palettised image. 1100 columns do not fit in 1024,
// so the second image moves up to the 1280 mode.
TEST_F(Ecran, PalettisedImagesTakeTheSmallest8BitModeOfAtLeast640x480) {
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(Indexee(320, 200), mode));
    EXPECT_EQ(mode.bits, 8);
    EXPECT_EQ(mode.largeur, 640);
    EXPECT_EQ(mode.hauteur, 480);
    ASSERT_TRUE(visionneuse::ChoisitMode(Indexee(1100, 900), mode));
    EXPECT_EQ(mode.largeur, 1280);
}

// Depth comes before size: the same card offers 1280 columns in 8 bits, yet the 1600x1200 image
// takes 1024 columns in 32 bits and is left to be scaled down.
TEST_F(Ecran, DirectColourTakesTheDeepestModeAndTheLargestWhenNoneHoldsIt) {
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(Rvb(800, 600), mode));
    EXPECT_EQ(mode.bits, 32);
    EXPECT_EQ(mode.largeur, 800);
    ASSERT_TRUE(visionneuse::ChoisitMode(Rvb(1600, 1200), mode));
    EXPECT_EQ(mode.bits, 32);
    EXPECT_EQ(mode.largeur, 1024);
}

// 300x200 on 640x480: twice as large in sharp blocks, 600x400 at (20, 40).
TEST_F(Ecran, ASmallImageIsEnlargedByAWholeFactorWithItsPaletteInTheDac) {
    Image image = Indexee(300, 200);
    Montre(image);
    // The DAC keeps six bits for each component, so a palette value of 255 arrives as 63.
    EXPECT_EQ(M().Etat().dac.couleurs[1][0], 63);
    EXPECT_EQ(M().Etat().dac.couleurs[2][2], 63);
    EXPECT_EQ(Pixel(19, 40, 1, 640), 0u);  // border
    EXPECT_EQ(Pixel(20, 39, 1, 640), 0u);
    // Image column 0, value 1, covers screen columns 20 and 21, and column 1 starts at 22. The
    // last pixel is number 59999, an odd one, so the bottom right block holds 2. The checks on
    // either side look one pixel outside the picture.
    EXPECT_EQ(Pixel(20, 40, 1, 640), 1u);
    EXPECT_EQ(Pixel(21, 41, 1, 640), 1u);
    EXPECT_EQ(Pixel(22, 40, 1, 640), 2u);
    EXPECT_EQ(Pixel(619, 439, 1, 640), 2u);
    EXPECT_EQ(Pixel(620, 439, 1, 640), 0u);
    EXPECT_EQ(Pixel(619, 440, 1, 640), 0u);
}

TEST_F(Ecran, ALargerImageIsScaledDownWithItsAspect) {
    Image image = Rvb(2048, 768);  // 8:3 on a 1024x768 screen: 1024x384
    // The scale is one half, so 384 rows are drawn from (768 - 384) / 2 = 192 to 575. The image
    // has a single colour, so the result does not depend on how neighbouring pixels are averaged.
    Montre(image);
    const uint32_t ligne = 1024 * 4;
    EXPECT_EQ(Pixel(0, 191, 4, ligne), 0u);
    EXPECT_EQ(Pixel(0, 192, 4, ligne), 0x00C8C8C8u);
    EXPECT_EQ(Pixel(1023, 575, 4, ligne), 0x00C8C8C8u);
    EXPECT_EQ(Pixel(1023, 576, 4, ligne), 0u);
}

// The mode set keeps video memory: whatever it held before, every byte of
// the frame, borders included, is the viewer's own.
TEST_F(Ecran, TheWholeFrameIsPaintedOverWhatVideoMemoryHeld) {
    for (const bool rvb : {false, true}) {
        SCOPED_TRACE(rvb ? "direct colour" : "palettised");
        std::vector<std::vector<uint8_t>> trames;
        for (const int avant : {0x00, 0xAA}) {
            // The same picture is shown over two different fills. A byte the viewer leaves alone
            // would be 00 in one frame and AA in the other, so equal frames prove that each byte
            // was written.
            std::fill(std::begin(M().Etat().video), std::end(M().Etat().video), static_cast<uint8_t>(avant));
            Image image = rvb ? Rvb(300, 200) : Indexee(300, 200);
            const ModeChoisi mode = Montre(image);
            // The frame is counted without padding, a line being the mode's width times its bytes
            // per pixel.
            const std::size_t octets = std::size_t{mode.largeur} * mode.hauteur * (mode.bits / 8u);
            trames.emplace_back(M().Etat().video, M().Etat().video + octets);
        }
        EXPECT_TRUE(trames[0] == trames[1]);
    }
}

// In 8 bits the border is a black entry: the palette's own, one past its
// end, an unused entry made black, or no 8-bit mode at all.
TEST_F(Ecran, TheBorderIsBlackWhateverThePalette) {
    struct Cas {
        const char* nom;
        std::vector<Couleur> palette;
        bool toutesUtilisees;
        // The mode depth expected, and the value the border pixel must read: a palette index in 8
        // bits, the colour itself in 32.
        int bits, fond;
    };
    // All 256 entries hold the same purple, so there is no black to find and no place left to
    // append one.
    std::vector<Couleur> pleine(256, Couleur{128, 0, 128});
    const Cas cas[] = {
        {"black at 5", {{9, 9, 9}, {255, 0, 0}, {0, 0, 255}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}}, false, 8, 5},
        {"no black, 3 entries", {{128, 0, 128}, {255, 0, 0}, {0, 0, 255}}, false, 8, 3},
        {"full, entry 0 unused", pleine, false, 8, 0},
        {"full and all used", pleine, true, 32, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Image image = Indexee(256, 100, c.palette);
        if (c.toutesUtilisees) {
            // The image is 256 wide, so each row uses all 256 indices once. No entry can be made
            // black without changing the picture, and only a direct-colour mode is left.
            for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i);
        }
        const ModeChoisi mode = Montre(image);
        ASSERT_EQ(mode.bits, c.bits);
        const uint32_t octets = mode.bits / 8u;
        EXPECT_EQ(Pixel(0, 0, octets, mode.largeur * octets), static_cast<uint32_t>(c.fond));
        if (mode.bits == 8) {
            // The index alone proves little: the DAC entry behind it must be black too.
            const uint8_t* noir = M().Etat().dac.couleurs[c.fond];
            EXPECT_EQ(noir[0] + noir[1] + noir[2], 0);
            // 256x100 is doubled to 512x200, which puts its corner at (64, 140). The first pixel
            // must still be 1, so making room for black has not renumbered the picture.
            EXPECT_EQ(Pixel(64, 140, 1, 640), 1u);  // the picture's own colours stay
        }
    }
}

// Alpha 0, 128 and 255 over the two greys: a direct-colour mode, the
// squares 8 screen pixels wide counted from the picture's corner.
TEST_F(Ecran, TransparentPixelsShowOverACheckerboard) {
    Image image = Indexee(320, 240, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
    // Alpha starts at 0 everywhere, then row 100 becomes half transparent and row 101 opaque. One
    // image thus covers the bare squares, the mix and the plain colour.
    image.alpha.assign(image.pixels.size(), 0);
    for (int x = 0; x < 320; ++x) {
        image.alpha[static_cast<std::size_t>(100 * 320 + x)] = 128;
        image.alpha[static_cast<std::size_t>(101 * 320 + x)] = 255;
    }
    const ModeChoisi mode = Montre(image);  // twice as large, at (0, 0)
    ASSERT_EQ(mode.bits, 32);
    ASSERT_EQ(mode.largeur, 640);
    const uint32_t ligne = 640 * 4;
    // Repeats one grey level in the three components, so 0x80 gives 0x808080.
    auto gris = [](uint8_t g) { return static_cast<uint32_t>(g) * 0x010101u; };
    // The square is light when the sum of its column and row numbers is even: (7, 7) is still in
    // square 0,0, (8, 0) and (0, 8) are in dark ones, and (8, 8) is light again.
    EXPECT_EQ(Pixel(0, 0, 4, ligne), gris(visionneuse::GrisClair));
    EXPECT_EQ(Pixel(7, 7, 4, ligne), gris(visionneuse::GrisClair));
    EXPECT_EQ(Pixel(8, 0, 4, ligne), gris(visionneuse::GrisFonce));
    EXPECT_EQ(Pixel(0, 8, 4, ligne), gris(visionneuse::GrisFonce));
    EXPECT_EQ(Pixel(8, 8, 4, ligne), gris(visionneuse::GrisClair));
    // Row 100 is screen rows 200-201, squares of row 25: x 0-7 dark, 8-15
    // light. Red at half over the dark grey, blue at half over the light.
    EXPECT_EQ(Pixel(0, 200, 4, ligne), 0xCC4C4Cu);
    // Half of blue adds 80h to one component, while the other two hold only the grey's share: 66h
    // + 80h = E6h. The dark square before it works the same way with red: 4Ch + 80h = CCh.
    EXPECT_EQ(Pixel(10, 201, 4, ligne), 0x6666E6u);
    // Row 202 shows image row 101, whose alpha is 255, so no trace of the squares may remain.
    // Column 3 falls in image column 1, which is blue.
    EXPECT_EQ(Pixel(0, 202, 4, ligne), 0xFF0000u);
    EXPECT_EQ(Pixel(3, 203, 4, ligne), 0x0000FFu);
}

// The view through a sequence of keys: what the last one does and where
// the picture stands.
struct CasVue {
    const char* nom;
    uint32_t largeur, hauteur;  // the image; the screen is 640x480
    // Sent one by one to the same Vue, so each key acts on the view the earlier ones left.
    std::vector<uint16_t> touches;
    // What the last key returned, or Rien when the list is empty.
    Vue::Suite suite;
    // Position and size on the screen, then the origin and extent of the part shown, in image
    // pixels.
    Cadre cadre;
};

// Keys as the BIOS keyboard service returns them, scan code in the high byte and character in the
// low one: Z is 2Ch with 7Ah, the letter z. Arrows and other keys without a character have a low
// byte of zero, so only the scan code tells them apart.
constexpr uint16_t Z = 0x2C7A, Gauche = 0x4B00, Droite = 0x4D00, Haut = 0x4800, Bas = 0x5000, PageHaut = 0x4900,
                   PageBas = 0x5100, Debut = 0x4700, Fin = 0x4F00, Espace = 0x3920, Echap = 0x011B, X = 0x2D78,
                   Retour = 0x0E08, Q = 0x1071, I = 0x1769, F1 = 0x3B00, Plus = 0x0D2B, Moins = 0x0C2D, Egal = 0x0D3D;
using S = Vue::Suite;

class Vues : public ::testing::TestWithParam<CasVue> {};

void PrintTo(const CasVue& cas, std::ostream* sortie) { *sortie << cas.nom; }

// At one to one a 2000x1000 image starts at (2000 - 640) / 2 = 680 and (1000 - 480) / 2 = 260. An
// arrow adds an eighth of the screen, 80 columns or 60 rows, and the origin stops at 0 and at
// 1360, 520. For a width of 700 the centred origin is 30, and 30 + 80 is held to 60.
TEST_P(Vues, KeysZoomAndMoveOrEndTheViewer) {
    const CasVue& c = GetParam();
    Vue vue(c.largeur, c.hauteur, 640, 480);
    Vue::Suite suite = S::Rien;
    // Only the last answer is kept; what the earlier keys did shows through the final placement.
    for (uint16_t t : c.touches) suite = vue.Touche(t);
    EXPECT_EQ(suite, c.suite);
    const Cadre p = vue.Place(), e = c.cadre;
    EXPECT_EQ(std::vector<uint32_t>({p.x, p.y, p.largeur, p.hauteur, p.origineX, p.origineY, p.etendueX, p.etendueY}),
              std::vector<uint32_t>({e.x, e.y, e.largeur, e.hauteur, e.origineX, e.origineY, e.etendueX, e.etendueY}));
}

INSTANTIATE_TEST_SUITE_P(
    Monstra, Vues,
    ::testing::Values(
        CasVue{"IconFillsInBlocks", 32, 32, {}, S::Rien, {80, 0, 480, 480, 0, 0, 32, 32}},
        CasVue{"IconAtOneToOne", 32, 32, {Z}, S::Redessine, {304, 224, 32, 32, 0, 0, 32, 32}},
        CasVue{"ZTwiceFitsAgain", 32, 32, {Z, Z}, S::Redessine, {80, 0, 480, 480, 0, 0, 32, 32}},
        CasVue{"RightOnFittedImageIsNext", 2000, 1000, {Droite}, S::Suivante, {0, 80, 640, 320, 0, 0, 2000, 1000}},
        CasVue{"LeftOnFittedImageIsPrevious", 2000, 1000, {Gauche}, S::Precedente, {0, 80, 640, 320, 0, 0, 2000, 1000}},
        CasVue{"DownOnFittedImageEnds", 2000, 1000, {Bas}, S::Termine, {0, 80, 640, 320, 0, 0, 2000, 1000}},
        CasVue{"OneToOneStartsCentred", 2000, 1000, {Z}, S::Redessine, {0, 0, 640, 480, 680, 260, 640, 480}},
        CasVue{"ArrowsMoveAnEighth", 2000, 1000, {Z, Droite, Bas}, S::Redessine, {0, 0, 640, 480, 760, 320, 640, 480}},
        CasVue{"PagesMoveAScreen", 2000, 1000, {Z, PageHaut}, S::Redessine, {0, 0, 640, 480, 680, 0, 640, 480}},
        CasVue{"HomeGoesToTheCorner", 2000, 1000, {Z, Debut}, S::Redessine, {0, 0, 640, 480, 0, 0, 640, 480}},
        CasVue{
            "EndGoesToTheOtherCorner", 2000, 1000, {Z, Fin, PageBas}, S::Rien, {0, 0, 640, 480, 1360, 520, 640, 480}},
        CasVue{"AtTheEdgeNothingMoves", 2000, 1000, {Z, Debut, Haut}, S::Rien, {0, 0, 640, 480, 0, 0, 640, 480}},
        CasVue{"LeftAtTheLeftEdgeIsPrevious",
               2000,
               1000,
               {Z, Debut, Gauche},
               S::Precedente,
               {0, 0, 640, 480, 0, 0, 640, 480}},
        CasVue{"RightAtTheRightEdgeIsNext",
               2000,
               1000,
               {Z, Fin, Droite},
               S::Suivante,
               {0, 0, 640, 480, 1360, 520, 640, 480}},
        CasVue{"RightBeforeTheEdgeMoves", 700, 480, {Z, Droite}, S::Redessine, {0, 0, 640, 480, 60, 0, 640, 480}},
        CasVue{"AnAxisThatFitsEnds", 2000, 300, {Z, Haut}, S::Termine, {0, 90, 640, 300, 680, 0, 640, 300}},
        CasVue{"ZOnAnImageThatFitsDoesNothing", 640, 480, {Z}, S::Rien, {0, 0, 640, 480, 0, 0, 640, 480}},
        CasVue{"ZOnAWideImageZooms", 641, 100, {Z}, S::Redessine, {0, 190, 640, 100, 0, 0, 640, 100}},
        CasVue{"OtherKeysEnd", 2000, 1000, {Z, X}, S::Termine, {0, 0, 640, 480, 680, 260, 640, 480}},
        CasVue{"SpaceIsNext", 2000, 1000, {Z, Espace}, S::Suivante, {0, 0, 640, 480, 680, 260, 640, 480}},
        CasVue{"BackspaceIsPrevious", 32, 32, {Retour}, S::Precedente, {80, 0, 480, 480, 0, 0, 32, 32}},
        CasVue{"QEnds", 32, 32, {Q}, S::Termine, {80, 0, 480, 480, 0, 0, 32, 32}},
        CasVue{"IAndF1", 32, 32, {I, F1}, S::Aide, {80, 0, 480, 480, 0, 0, 32, 32}},
        // Zoom steps keep the point at the centre, and come back.
        CasVue{"PlusFromFittedIsTheNextStep", 2000, 1000, {Plus}, S::Redessine, {0, 0, 640, 480, 360, 20, 1280, 960}},
        CasVue{
            "PlusThenMinusIsFittedAgain", 2000, 1000, {Plus, Moins}, S::Redessine, {0, 80, 640, 320, 0, 0, 2000, 1000}},
        CasVue{"MinusBelowFitted", 2000, 1000, {Moins}, S::Redessine, {70, 115, 500, 250, 0, 0, 2000, 1000}},
        CasVue{"EqualIsOneToOne", 2000, 1000, {Egal}, S::Redessine, {0, 0, 640, 480, 680, 260, 640, 480}},
        CasVue{"StepsFromAMovedView",
               2000,
               1000,
               {Z, Fin, Plus, Plus, Moins, Moins},
               S::Redessine,
               {0, 0, 640, 480, 1360, 520, 640, 480}},
        CasVue{"ZoomInMovesByScreenPixels",
               2000,
               1000,
               {Z, Plus, Droite},
               S::Redessine,
               {0, 0, 639, 480, 840, 340, 426, 320}},
        CasVue{"AtSixteenTimesPlusDoesNothing", 32, 32, {Plus, Plus}, S::Rien, {64, 0, 512, 480, 0, 1, 32, 30}},
        CasVue{
            "PlusFromASmallFitIsOneEighth", 8000, 4000, {Plus}, S::Redessine, {0, 0, 640, 480, 1440, 80, 5120, 3840}},
        CasVue{"EscapeEnds", 32, 32, {Echap}, S::Termine, {80, 0, 480, 480, 0, 0, 32, 32}}),
    [](const ::testing::TestParamInfo<CasVue>& i) { return std::string(i.param.nom); });

// Granularities that do or do not divide 64 KB, and one larger than the
// window: every write ends, and each byte lands where a window reaches.
TEST_F(Ecran, BankWritesEndForEveryGranularity) {
    // The frame is 307200 bytes, almost five windows of 64 KB, so the writes must change bank
    // several times.
    for (uint16_t granularite : {64, 4, 1, 48, 65, 128, 65535}) {
        SCOPED_TRACE(granularite);
        pc::Configuration configuration;
        configuration.carte.nbModes = 1;
        configuration.carte.modes[0] = pc::ModeOrdinaire(0x101, 640, 480, 8);
        configuration.carte.modes[0].granulariteKo = granularite;
        Demarre(configuration);
        visionneuse::BlocMode bloc;
        // The memory is cleared at the mode set so that bytes no window reaches can be expected to
        // read 0.
        ASSERT_TRUE(visionneuse::DemarreMode(0x101, visionneuse::MemoireVideo::Effacee));
        ASSERT_TRUE(visionneuse::LitBlocMode(0x101, bloc));
        std::vector<uint8_t> octets(640 * 480);
        // i * 7 alone repeats every 256 bytes, and data written to the wrong 64 KB bank would look
        // right. The row number added to it makes the banks differ.
        for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<uint8_t>(i * 7 + i / 640);
        visionneuse::Fenetre(bloc, visionneuse::Fenetre::Acces::Ecriture)
            .Ecrit(0, octets.data(), static_cast<uint32_t>(octets.size()));
        // Windows start at multiples of this step and cover 64 KB each. Up to 64 KB they leave no
        // gap; at 65 KB the bytes 65536 to 66559 are out of reach; at 65535 KB only the first
        // window falls in the frame.
        const uint32_t pas = granularite * 1024u;
        // 997 is below 1024, the size of the smallest gap, so every gap is sampled at least once.
        for (uint32_t i = 0; i < octets.size(); i += 997) {
            const bool atteint = i % pas < 0x10000;
            EXPECT_EQ(M().Etat().video[i], atteint ? octets[i] : 0) << i;
        }
        // Filled with AAh so that the zeros expected for unreachable bytes have to come from Lit
        // itself.
        std::vector<uint8_t> relus(octets.size(), 0xAA);
        visionneuse::Fenetre(bloc, visionneuse::Fenetre::Acces::Lecture)
            .Lit(0, relus.data(), static_cast<uint32_t>(relus.size()));
        for (uint32_t i = 0; i < octets.size(); i += 997) EXPECT_EQ(relus[i], i % pas < 0x10000 ? octets[i] : 0) << i;
    }
}

// A mode whose frame the card's memory cannot hold is passed over.
TEST_F(Ecran, AModeLargerThanTheCardsMemoryIsNotChosen) {
    pc::Configuration configuration;
    configuration.carte.nbModes = 2;
    // This mode would hold the image with room to spare, but its frame takes nearly 4 GB. Only a
    // comparison with the card's memory rules it out.
    configuration.carte.modes[0] = pc::ModeOrdinaire(0x101, 65535, 65535, 8);
    configuration.carte.modes[1] = pc::ModeOrdinaire(0x103, 800, 600, 8);
    Demarre(configuration);
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(Indexee(4, 4), mode));
    EXPECT_EQ(mode.numero, 0x103);
    // With the oversized mode alone, the choice must fail rather than fall back on a mode that
    // cannot be shown.
    configuration.carte.nbModes = 1;
    Demarre(configuration);
    EXPECT_FALSE(visionneuse::ChoisitMode(Indexee(4, 4), mode));
}

// The screen the viewer found comes back byte for byte: mode, frame or
// text page and cursor, DAC.
TEST_F(Ecran, TheScreenFoundIsPutBack) {
    for (const char* depart : {"3", "0x13", "640x480x8", "800x600x32", "640x480x16"}) {
        SCOPED_TRACE(depart);
        pc::Configuration configuration;
        CarteIntegree("split", configuration.carte);
        configuration.modeDepart = depart;
        Demarre(configuration);
        pc::EtatMachine& e = M().Etat();
        // Covers 800x600 in 32 bits, the largest of the starting frames. The i / 1000 term keeps
        // the pattern from repeating every 256 bytes, so a bank put back in the wrong place is
        // noticed.
        for (std::size_t i = 0; i < 800 * 600 * 4; ++i) e.video[i] = static_cast<uint8_t>(i * 13 + i / 1000);
        for (uint16_t i = 0; i < 4000; ++i) e.memoire[0xB8000 + i] = static_cast<uint8_t>(i * 3);
        // The BIOS keeps the cursor of page 0 here, column first and row second.
        e.memoire[0x450] = 17, e.memoire[0x451] = 9;
        for (int i = 0; i < 256; ++i) e.dac.couleurs[i][0] = e.dac.couleurs[i][1] = static_cast<uint8_t>(i % 64);
        // The references are copied before SauveEcran runs, so they also catch a save that
        // disturbs what it reads.
        const std::string video(e.video, e.video + 800 * 600 * 4),
            texte(e.memoire + 0xB8000, e.memoire + 0xB8000 + 4000);
        const std::string dac(&e.dac.couleurs[0][0], &e.dac.couleurs[0][0] + 768);
        const uint16_t modeAvant = e.vbe.modeActuel;
        // The save has to precede the viewer's mode set, which replaces the mode, the DAC and the
        // picture.
        const visionneuse::EcranTrouve trouve = visionneuse::SauveEcran();
        Image image = Rvb(1024, 768);
        ModeChoisi mode;
        ASSERT_TRUE(visionneuse::ChoisitMode(image, mode));
        visionneuse::Ecran ecran;
        std::string erreur;
        ASSERT_TRUE(ecran.Demarre(mode, image, erreur));
        ecran.Dessine(image, Vue(1024, 768, mode.largeur, mode.hauteur).Place());
        visionneuse::RestaureEcran(trouve);
        EXPECT_EQ(e.vbe.modeActuel, modeAvant);
        // The screen as it stands after the restore decides what is compared: text page and
        // cursor, or frame.
        const pc::DescriptionEcran d = M().Video().Ecran();
        if (d.texte) {
            EXPECT_EQ(std::string(e.memoire + 0xB8000, e.memoire + 0xB8000 + 4000), texte);
            EXPECT_EQ(e.memoire[0x450], 17);
            EXPECT_EQ(e.memoire[0x451], 9);
            // The CRTC has its own cursor position, counted in cells: row 9, column 17 is 9 * 80 +
            // 17 = 737. The BIOS bytes could be right while the visible cursor stood elsewhere.
            EXPECT_EQ(e.crtc.registres[0x0E] << 8 | e.crtc.registres[0x0F], 9 * 80 + 17);
        } else {
            // Only the displayed frame is compared; video memory beyond it is not part of what is
            // promised back.
            const std::size_t taille = std::size_t{d.octetsParLigne} * d.hauteur;
            EXPECT_EQ(std::string(e.video, e.video + taille), video.substr(0, taille));
        }
        EXPECT_EQ(std::string(&e.dac.couleurs[0][0], &e.dac.couleurs[0][0] + 768), dac);
    }
}

// Three frames played headless: each look at the keyboard (a snapshot)
// shows the next frame while the listed key is F11, which only AH=10h
// reports; the first other key ends the play and is the one returned.
TEST_F(Ecran, AnAnimationShowsItsFramesInOrderUntilAKey) {
    const Couleur couleurs[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    visionneuse::Decodage decodage;
    for (const Couleur& c : couleurs) {
        Image image = visionneuse::ImageRvb(16, 16);
        for (int i = 0; i < 16 * 16; ++i) image.PoseRvb(i % 16, i / 16, c);
        decodage.trames.push_back({image, 50});
    }
    // The decoder's still image is set to the first frame, and decodage is complete before it is
    // moved into the animation.
    decodage.image = decodage.trames[0].image;
    visionneuse::Animation animation(std::move(decodage));
    ASSERT_TRUE(animation.Animee());
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(animation.Courante(), mode));
    visionneuse::Ecran ecran;
    std::string erreur;
    ASSERT_TRUE(ecran.Demarre(mode, animation.Courante(), erreur));
    const Vue vue(16, 16, ecran.Largeur(), ecran.Hauteur());
    ecran.Dessine(animation.Courante(), vue.Place());

    essai::DossierTemporaire instantanes;
    constexpr uint16_t F11 = 0x8500;
    frontal::SansEcran sansEcran;
    M().Etat().frontal.sansEcran = true;
    ASSERT_TRUE(frontal::SansEcran::Prepare(M(), {F11, F11, F11, F11, Espace}, instantanes.Chemin().string()));
    // sansEcran is local and goes away before the fixture's machine, so it is unlinked again after
    // the play.
    M().Relie(&sansEcran);
    EXPECT_EQ(animation.JoueJusquaTouche(ecran, vue), Espace);
    M().Relie(nullptr);

    // After frame 2 the play wraps to 0. The fifth look finds the space bar, so the frame does not
    // advance again and frame 1 is seen twice.
    const int attendues[] = {0, 1, 2, 0, 1, 1};  // the last one before the read
    ASSERT_EQ(essai::DernierInstantane(instantanes.Chemin()), 6);
    for (int k = 0; k < 6; ++k) {
        const essai::Instantane v = essai::LitInstantane(instantanes.Chemin(), k + 1);
        const Couleur& c = couleurs[attendues[k]];
        // The pixel at the centre of a 640x480 frame in 32 bits, stored as blue, green, red and a
        // zero byte. The 16x16 picture is enlarged to 480x480 around it.
        EXPECT_EQ(v.trame.substr((240 * 640 + 320) * 4, 4),
                  std::string({static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), '\0'}))
            << "snapshot " << k + 1;
    }
}

// Delays of 0 and 10 ms are replaced by 100, while 20 ms and more are kept as given.
TEST(Animation, ShortDelaysTakeTheUsualTenthOfASecond) {
    EXPECT_EQ(visionneuse::Animation::Delai(0), 100u);
    EXPECT_EQ(visionneuse::Animation::Delai(10), 100u);
    EXPECT_EQ(visionneuse::Animation::Delai(20), 20u);
    EXPECT_EQ(visionneuse::Animation::Delai(1500), 1500u);
}

}  // namespace
