// Monstra on the virtual PC: its command tail, the mode it chooses for an
// image, and what it draws.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "MonstraEcran.h"
#include "MonstraProgramme.h"
#include "outils_test.h"

namespace {

using visionneuse::Arguments;
using visionneuse::Image;
using visionneuse::ModeChoisi;

struct CasQueue {
    const char* queue;
    const char* fichier;
    bool attend;
};

class Queues : public ::testing::TestWithParam<CasQueue> {};

TEST_P(Queues, SplitByTheRunTimeRules) {
    const Arguments a = visionneuse::LitArguments(GetParam().queue);
    EXPECT_EQ(a.fichier, GetParam().fichier);
    EXPECT_EQ(a.attendTouche, GetParam().attend);
}

// The file's letters and digits, and whether /p was given.
std::string NomQueue(const CasQueue& c) {
    std::string nom;
    for (const char* p = c.fichier; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) nom.push_back(*p);
    }
    return (nom.empty() ? std::string("NoFile") : "File_" + nom) + (c.attend ? "_Waits" : "");
}
void PrintTo(const CasQueue& c, std::ostream* os) { *os << "tail [" << c.queue << "]"; }

INSTANTIATE_TEST_SUITE_P(Monstra, Queues,
                         ::testing::Values(CasQueue{" image.bmp /p", "image.bmp", true},
                                           CasQueue{"\"long name.gif\" /p", "long name.gif", true},
                                           CasQueue{"a\"b c\"d /P", "ab cd", true},
                                           CasQueue{"x.pcx", "x.pcx", false},
                                           CasQueue{"  ", "", false},
                                           CasQueue{"dir\\x.tga /p", "dir\\x.tga", true}),
                         [](const ::testing::TestParamInfo<CasQueue>& i) { return NomQueue(i.param); });

Image Indexee(int largeur, int hauteur) {
    Image image = visionneuse::ImageIndexee(largeur, hauteur, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(1 + i % 2);
    return image;
}

Image Rvb(int largeur, int hauteur) {
    Image image = visionneuse::ImageRvb(largeur, hauteur);
    std::fill(image.pixels.begin(), image.pixels.end(), 200);
    return image;
}

class Ecran : public essai::AvecMachine {
protected:
    uint32_t Pixel(uint32_t x, uint32_t y, uint32_t octets, uint32_t ligne) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < octets; ++i) v |= static_cast<uint32_t>(M().Etat().video[y * ligne + x * octets + i]) << (8 * i);
        return v;
    }
};

TEST_F(Ecran, PalettisedImagesTakeTheSmallest8BitModeOfAtLeast640x480) {
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(Indexee(320, 200), mode));
    EXPECT_EQ(mode.bits, 8);
    EXPECT_EQ(mode.largeur, 640);
    EXPECT_EQ(mode.hauteur, 480);
    ASSERT_TRUE(visionneuse::ChoisitMode(Indexee(1100, 900), mode));
    EXPECT_EQ(mode.largeur, 1280);
}

TEST_F(Ecran, DirectColourTakesTheDeepestModeAndTheLargestWhenNoneHoldsIt) {
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(Rvb(800, 600), mode));
    EXPECT_EQ(mode.bits, 32);
    EXPECT_EQ(mode.largeur, 800);
    ASSERT_TRUE(visionneuse::ChoisitMode(Rvb(1600, 1200), mode));
    EXPECT_EQ(mode.bits, 32);
    EXPECT_EQ(mode.largeur, 1024);
}

TEST_F(Ecran, TheImageIsCentredWithItsPaletteInTheDac) {
    const Image image = Indexee(320, 200);
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(image, mode));
    std::string erreur;
    ASSERT_TRUE(visionneuse::Affiche(image, mode, erreur));
    EXPECT_EQ(M().Etat().dac.couleurs[1][0], 63);
    EXPECT_EQ(M().Etat().dac.couleurs[2][2], 63);
    EXPECT_EQ(Pixel(159, 139, 1, 640), 0u);  // border
    EXPECT_EQ(Pixel(160, 140, 1, 640), 1u);
    EXPECT_EQ(Pixel(161, 140, 1, 640), 2u);
    EXPECT_EQ(Pixel(479, 339, 1, 640), 2u);
    EXPECT_EQ(Pixel(480, 339, 1, 640), 0u);
}

TEST_F(Ecran, ALargerImageIsScaledDownWithItsAspect) {
    const Image image = Rvb(2048, 768);  // 8:3 on a 1024x768 screen: 1024x384
    ModeChoisi mode;
    ASSERT_TRUE(visionneuse::ChoisitMode(image, mode));
    std::string erreur;
    ASSERT_TRUE(visionneuse::Affiche(image, mode, erreur));
    const uint32_t ligne = 1024 * 4;
    EXPECT_EQ(Pixel(0, 191, 4, ligne), 0u);
    EXPECT_EQ(Pixel(0, 192, 4, ligne), 0x00C8C8C8u);
    EXPECT_EQ(Pixel(1023, 575, 4, ligne), 0x00C8C8C8u);
    EXPECT_EQ(Pixel(1023, 576, 4, ligne), 0u);
}

}  // namespace
