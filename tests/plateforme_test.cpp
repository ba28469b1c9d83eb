// The machine's core: registers, far memory, the transfer buffer, the
// keyboard ring, the XMS check and process exit.
#include <gtest/gtest.h>

#include "outils_test.h"
#include "plateforme.h"

namespace {

using essai::AvecMachine;
using plateforme::Lointain;
using plateforme::Registres;

TEST(Registres, HalvesShareTheirRegister) {
    Registres r;
    r.ax(0x1234);
    r.ah(0xAB);
    EXPECT_EQ(r.ax(), 0xAB34);
    r.al(0xCD);
    EXPECT_EQ(r.ax(), 0xABCD);
    EXPECT_EQ(r.ah(), 0xAB);
    EXPECT_EQ(r.al(), 0xCD);
}

class Machine : public AvecMachine {};

TEST_F(Machine, FarMemoryIsLittleEndianAndWrapsInItsSegment) {
    plateforme::EcritDouble({0x2000, 0xFFFE}, 0x11223344);
    EXPECT_EQ(plateforme::LitMot({0x2000, 0xFFFE}), 0x3344);
    EXPECT_EQ(plateforme::LitMot({0x2000, 0x0000}), 0x1122);
}

TEST_F(Machine, TransferBufferIsConventionalMemory) {
    const char texte[] = "abc";
    plateforme::CopieVersTransfert(10, texte, sizeof texte);
    const Lointain t = plateforme::TamponTransfert();
    EXPECT_EQ(plateforme::LitOctet({t.segment, 11}), 'b');
    char lu[4] = {};
    plateforme::CopieDepuisTransfert(10, lu, sizeof lu);
    EXPECT_STREQ(lu, "abc");
}

TEST_F(Machine, XmsCheckAnswers80hUnlessDisabled) {
    Registres r;
    r.ax(0x4300);
    plateforme::Interruption(0x2F, r);
    EXPECT_EQ(r.al(), 0x80);
    pc::Configuration sans;
    sans.sansXms = true;
    Demarre(sans);
    r.ax(0x4300);
    plateforme::Interruption(0x2F, r);
    EXPECT_NE(r.al(), 0x80);
}

TEST_F(Machine, KeyRingGivesKeysInOrderAndTranslatesGreyKeys) {
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x48E0));  // grey Up
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x8500));  // F11: extended only
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0xE00D));  // keypad Enter
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x1E61));
    Registres r;
    auto lit = [&] {
        r.ax(0x0000);
        plateforme::Interruption(0x16, r);
        return r.ax();
    };
    EXPECT_EQ(lit(), 0x4800);
    EXPECT_EQ(lit(), 0x1C0D);
    EXPECT_EQ(lit(), 0x1E61);
}

// AH=01h looks without taking: the same translation, keys that AH=00h
// passes over dropped, ZF set once the ring is empty.
TEST_F(Machine, KeyCheckShowsTheNextKeyAndLeavesItInTheRing) {
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x8500));  // F11: extended only
    ASSERT_TRUE(M().LeClavier().AjouteTouche(0x48E0));  // grey Up
    Registres r;
    auto regarde = [&] {
        r.ax(0x0100);
        plateforme::Interruption(0x16, r);
        return r.zero() ? -1 : r.ax();
    };
    EXPECT_EQ(regarde(), 0x4800);
    EXPECT_EQ(regarde(), 0x4800);
    r.ax(0x0000);
    plateforme::Interruption(0x16, r);
    EXPECT_EQ(r.ax(), 0x4800);
    EXPECT_EQ(regarde(), -1);
}

// INT 15h AH=86h with no front-end returns at once; other functions set CF.
TEST_F(Machine, WaitReturnsWithoutAFrontEndAndOtherSystemServicesFail) {
    Registres r;
    r.ax(0x8600);
    r.cx(0x0098);  // 10 s
    plateforme::Interruption(0x15, r);
    EXPECT_FALSE(r.retenue());
    r.ax(0xC000);
    plateforme::Interruption(0x15, r);
    EXPECT_TRUE(r.retenue());
}

TEST_F(Machine, KeyRingHoldsFifteenKeys) {
    int acceptees = 0;
    while (M().LeClavier().AjouteTouche(0x3920)) ++acceptees;
    EXPECT_EQ(acceptees, 15);
}

TEST_F(Machine, EndOfProcessCarriesItsCode) {
    try {
        plateforme::TermineProcessus(8);
        FAIL();
    } catch (const pc::FinProcessus& fin) {
        EXPECT_EQ(fin.code, 8);
    }
}

}  // namespace
