// The VBE card: 4F00h to 4F05h, the window function, the two windows at
// A000h, the built-in profiles and card files, and whole runs on odd cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "fuzz/carte_coherente.h"
#include "machine.h"
#include "outils_test.h"
#include "plateforme.h"

namespace {

using plateforme::Lointain;
using plateforme::Registres;

// The offset is 10h rather than 0 so that a byte lies in front of the block: Octet(-1) reads
// 1000h:000Fh, and a write that starts too early shows there.
constexpr Lointain Bloc{0x1000, 0x0010};  // inside the transfer buffer
// Differs from the 00h that pads the information blocks, so a byte the card left alone can be told
// from one it cleared.
constexpr uint8_t Garde = 0xAA;

// Fixture for calls made the way a DOS program makes them. Vbe raises INT 10h with ES:DI on Bloc,
// then Octet and Mot read the answer at the offsets of the VBE blocks. Functions 4F00h and 4F01h
// write to the same place, so a field has to be read before the next such call. Video reaches the
// card's memory directly, past the windows, which lets a test check what a far access really
// touched. Profil or Avec goes first when a test needs a particular card.
class Carte : public essai::AvecMachine {
protected:
    // The assertion leaves this helper alone, not the test that called it: with an unknown name
    // Demarre is skipped and the test goes on with the machine it had.
    void Profil(const std::string& nom) {
        pc::Configuration c;
        ASSERT_TRUE(pc::CarteIntegree(nom, c.carte));
        Demarre(c);
    }
    // For cards a test has altered by hand. The structure goes in as it is, without passing
    // through the card file reader and its checks.
    void Avec(const pc::CarteVbe& carte) {
        pc::Configuration c;
        c.carte = carte;
        Demarre(c);
    }
    // Returns the registers as the interrupt left them, so one call gives the status in AX and
    // results such as the mode in BX or the position in DX. Vbe(0x02, 0x101) sends AX=4F02h,
    // BX=0101h. In the answer AL=4Fh means the function exists and AH tells how it went: 004Fh is
    // success, 014Fh a failure.
    Registres Vbe(uint8_t fonction, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Registres r;
        r.ax(static_cast<uint16_t>(0x4F00 | fonction));
        r.bx(bx);
        r.cx(cx);
        r.dx(dx);
        r.es(Bloc.segment);
        r.di(Bloc.offset);
        plateforme::Interruption(0x10, r);
        return r;
    }
    // Starts at offset 0, not at Bloc.offset: the 768 bytes cover 16 before the block and 752 from
    // its start, enough for a 512-byte block and the guard after it. Call it before the function
    // under test.
    void RemplitGarde() {
        for (uint16_t i = 0; i < 0x300; ++i) plateforme::EcritOctet({Bloc.segment, i}, Garde);
    }
    // The index may be negative; the sum is cut to 16 bits, so -1 gives offset 000Fh.
    uint8_t Octet(int i) { return plateforme::LitOctet({Bloc.segment, static_cast<uint16_t>(Bloc.offset + i)}); }
    uint16_t Mot(int i) { return plateforme::LitMot({Bloc.segment, static_cast<uint16_t>(Bloc.offset + i)}); }
    // The limit of 80 characters ends the loop when no zero byte follows. The pointer is a copy,
    // so the caller's stays at the start of the string.
    std::string Chaine(Lointain a) {
        std::string s;
        for (uint8_t c; (c = plateforme::LitOctet(a)) != 0 && s.size() < 80; ++a.offset) s += static_cast<char>(c);
        return s;
    }
    // The mode list from VideoModePtr, up to FFFFh or 300 entries.
    std::vector<uint16_t> Liste() {
        // Calls 4F00h itself, which overwrites whatever block was in Bloc. The result is a copy,
        // so later calls do not disturb it.
        Vbe(0x00);
        // VideoModePtr is stored offset first, at 0Eh, then segment, at 10h, while Lointain takes
        // the segment first.
        Lointain a{Mot(0x10), Mot(0x0E)};
        std::vector<uint16_t> liste;
        for (uint16_t m; (m = plateforme::LitMot(a)) != 0xFFFF && liste.size() < 300; a.offset += 2) liste.push_back(m);
        return liste;
    }
    // Goes through the far call, not INT 10h, and so counts in appelsFenetre. BH stays 0, the
    // operation that sets a window; BL is the window, 0 for A and 1 for B. The position is in
    // granularity units, not bytes: 3 is 192 KB into video memory at 64 KB, but 12 KB at 4 KB.
    void Fenetre(uint8_t fenetre, uint16_t position) {
        Registres r;
        r.bx(fenetre);
        r.dx(position);
        plateforme::AppelLointain(pc::CarteVideo::AdresseFonctionFenetre, r);
        ASSERT_EQ(r.ax(), 0x004F);
    }
    // Indexed by byte from the start of video memory. The array is larger than the memory of a
    // small card, which lets a test look past that card's end.
    uint8_t* Video() { return M().Etat().video; }
};

// The size depends on the version the card reports: 512 bytes for 2.0, 256 for 1.2. Writing 512
// bytes for a 1.2 card would overrun a caller that reserved 256, hence the guard right after the
// expected size.
TEST_F(Carte, ControllerBlockIs512BytesOr256ForVbe12) {
    for (const auto& [profil, taille, version] : {std::tuple{"default", 512, 0x0200}, {"vbe12", 256, 0x0102}}) {
        SCOPED_TRACE(profil);
        Profil(profil);
        RemplitGarde();
        EXPECT_EQ(Vbe(0x00).ax(), 0x004F);
        EXPECT_EQ(Octet(-1), Garde);
        // The signature has no terminator of its own. Version 0200h follows with a low byte of
        // 00h, which ends the string, but 0102h starts with 02h, so four characters are cut out
        // before comparing.
        EXPECT_EQ(Chaine({Bloc.segment, Bloc.offset}).substr(0, 4), "VESA");
        EXPECT_EQ(Mot(0x04), version);
        // Total memory is counted in 64 KB units: 8192 KB gives 128.
        EXPECT_EQ(Mot(0x12), 8192 / 64);
        EXPECT_EQ(Mot(0x0E), 0x0000);
        EXPECT_EQ(Mot(0x10), pc::SegmentListeModes);
        EXPECT_FALSE(Chaine({Mot(0x08), Mot(0x06)}).empty());
        // The last byte of the block is zero and the next still holds the guard, which together
        // fix the size exactly: bytes 511 and 512 for the default card, 255 and 256 for vbe12.
        EXPECT_EQ(Octet(taille - 1), 0x00);
        EXPECT_EQ(Octet(taille), Garde);
    }
}

TEST_F(Carte, ModeBlockIs256BytesWithTheModeFields) {
    RemplitGarde();
    EXPECT_EQ(Vbe(0x01, 0, 0x101).ax(), 0x004F);
    EXPECT_EQ(Octet(-1), Garde);
    EXPECT_EQ(Octet(255), 0x00);
    EXPECT_EQ(Octet(256), Garde);
    EXPECT_EQ(Mot(0x00), 0x001B);  // supported colour graphics, no linear frame buffer
    EXPECT_EQ(Octet(0x02), 0x07);  // window A readable and writable
    EXPECT_EQ(Octet(0x03), 0x00);  // no window B
    EXPECT_EQ(Mot(0x04), 64);      // granularity
    EXPECT_EQ(Mot(0x06), 64);      // size
    EXPECT_EQ(Mot(0x08), 0xA000);
    EXPECT_EQ(Mot(0x0A), 0x0000);
    // The far pointer a program would call to move the window, the same address that Fenetre
    // calls.
    EXPECT_EQ(Mot(0x0C), pc::CarteVideo::AdresseFonctionFenetre.offset);
    EXPECT_EQ(Mot(0x0E), pc::CarteVideo::AdresseFonctionFenetre.segment);
    EXPECT_EQ(Mot(0x10), 640);
    EXPECT_EQ(Mot(0x12), 640);
    EXPECT_EQ(Mot(0x14), 480);
    EXPECT_EQ(Octet(0x18), 1);  // planes
    EXPECT_EQ(Octet(0x19), 8);
    EXPECT_EQ(Octet(0x1A), 1);  // banks
    EXPECT_EQ(Octet(0x1B), 4);  // packed pixel

    // The same block is filled again for a 16-bit mode: 640 pixels of 2 bytes make the 1280 bytes
    // per line below.
    Vbe(0x01, 0, 0x111);
    EXPECT_EQ(Octet(0x19), 16);
    EXPECT_EQ(Octet(0x1B), 6);  // direct colour
    EXPECT_EQ(Mot(0x10), 1280);
    EXPECT_EQ(Octet(0x1F), 5);  // red 5 bits at 11
    EXPECT_EQ(Octet(0x20), 11);
    EXPECT_EQ(Octet(0x21), 6);  // green 6 bits at 5
}

// Modes 3 and 13h exist but belong to the BIOS, 1FFh is not in the list, and FFFFh is the list's
// end mark. The guard is laid again for each number so that a write by one call cannot hide behind
// the previous one.
TEST_F(Carte, ModeBlockRefusesBiosAndUnlistedNumbersWithoutTouchingTheBuffer) {
    for (uint16_t mode : {0x0003, 0x0013, 0x01FF, 0xFFFF}) {
        RemplitGarde();
        EXPECT_EQ(Vbe(0x01, 0, mode).ax(), 0x014F) << std::hex << mode;
        EXPECT_EQ(Octet(0), Garde);
    }
}

// One row per built-in profile. The window attributes are bits: 1 the window exists, 2 readable, 4
// writable. So 07h is an ordinary window, 05h can be written but not read, 03h can be read but not
// written, and 00h is absent. a320 tells whether the list holds a 320x200 mode in 8 bits.
struct Attendu {
    const char* profil;
    uint16_t version;
    uint16_t granularite;
    uint8_t fenetreA, fenetreB;
    bool a320;
};

TEST_F(Carte, EachProfileAnswersItsOwnDifference) {
    const Attendu attendus[] = {
        {"default", 0x0200, 64, 0x07, 0x00, true}, {"gran4k", 0x0200, 4, 0x07, 0x00, true},
        {"split", 0x0200, 64, 0x05, 0x03, true},   {"vbe12", 0x0102, 64, 0x07, 0x00, true},
        {"no320", 0x0200, 64, 0x07, 0x00, false},  {"badlist", 0x0200, 64, 0x07, 0x00, true},
        {"nogran", 0x0200, 0, 0x07, 0x00, true},
    };
    for (const Attendu& a : attendus) {
        SCOPED_TRACE(a.profil);
        Profil(a.profil);
        Vbe(0x00);
        EXPECT_EQ(Mot(0x04), a.version);
        // Offset 04h is the version in the controller block but the granularity in the mode block,
        // so the version has to be checked before this call replaces it.
        Vbe(0x01, 0, 0x101);
        EXPECT_EQ(Mot(0x04), a.granularite);
        EXPECT_EQ(Octet(0x02), a.fenetreA);
        EXPECT_EQ(Octet(0x03), a.fenetreB);
        bool a320 = false;
        for (uint16_t mode : Liste()) {
            // badlist has no FFFFh, and Liste then returns the zeros after the last mode; they are
            // not mode numbers.
            if (mode == 0) break;
            Vbe(0x01, 0, mode);
            // Width, height and bits per pixel of the mode just queried. The result accumulates,
            // so one matching mode in the list is enough.
            a320 |= Mot(0x12) == 320 && Mot(0x14) == 200 && Octet(0x19) == 8;
        }
        EXPECT_EQ(a320, a.a320);
    }
    EXPECT_FALSE(pc::CarteIntegree("nosuchcard", M().Etat().carte));
}

// A count of 22 also proves that the end mark was found, since without it Liste would stop at 300.
// Counting each number, rather than searching for it, catches a mode listed twice.
TEST_F(Carte, DefaultListHoldsEveryModeOnceAndEndsWithFFFFh) {
    const std::vector<uint16_t> liste = Liste();
    EXPECT_EQ(liste.size(), 22u);
    for (uint16_t mode : {0x100, 0x101, 0x103, 0x105, 0x107, 0x10D, 0x10E, 0x10F, 0x110, 0x111, 0x112, 0x118}) {
        EXPECT_EQ(std::count(liste.begin(), liste.end(), mode), 1) << std::hex << mode;
    }
}

TEST_F(Carte, ListWithoutItsEndRunsIntoZerosToTheEndOfItsSegment) {
    Profil("badlist");
    const std::vector<uint16_t> liste = Liste();
    // Exactly 300 means that Liste stopped at its own limit and met no FFFFh.
    ASSERT_EQ(liste.size(), 300u);
    const int n = M().Etat().carte.nbModes;
    EXPECT_NE(liste[n - 1], 0);
    for (int i = n; i < 300; ++i) ASSERT_EQ(liste[i], 0) << i;
    // The words above reach offset 598; this one is the last word of the segment, far beyond what
    // Liste reads.
    EXPECT_EQ(plateforme::LitMot({pc::SegmentListeModes, 0xFFFE}), 0);
}

// Marks bytes at both edges of the frame, sets the mode, then checks which marks survive: the
// clear has to cover the 307200 bytes of 640x480 in 8 bits and nothing before or after them.
TEST_F(Carte, SetModeClearsItsFrameLoadsThePaletteAndBecomesCurrent) {
    constexpr std::size_t Trame = 640 * 480;
    // A clear rounded to whole pages would wipe this byte, which belongs to the machine's memory
    // and not to the card.
    uint8_t& avant = M().Etat().memoire[sizeof M().Etat().memoire - 1];  // shares a page with the frame
    avant = Video()[0] = Video()[Trame / 2] = Video()[Trame - 1] = Video()[Trame] = Video()[8 * 1024 * 1024 - 1] = 0x55;
    // Colour 1 of the standard palette is blue, 2Ah in its third component. Zeroing it first
    // proves that the mode set reloads it.
    M().Etat().dac.couleurs[1][2] = 0;
    EXPECT_EQ(Vbe(0x02, 0x101).ax(), 0x004F);
    EXPECT_EQ(avant, 0x55);
    EXPECT_EQ(Video()[0], 0);
    EXPECT_EQ(Video()[Trame / 2], 0);
    EXPECT_EQ(Video()[Trame - 1], 0);
    EXPECT_EQ(Video()[Trame], 0x55);  // past the frame: kept
    EXPECT_EQ(Video()[8 * 1024 * 1024 - 1], 0x55);
    EXPECT_EQ(M().Etat().dac.couleurs[1][2], 0x2A);
    // A byte cannot hold 101h, so the BIOS data area carries 69h while 4F03h reports the full
    // number.
    EXPECT_EQ(M().Mem().OctetBda(pc::bda::ModeVideo), 0x69);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0101);
    const pc::DescriptionEcran e = M().Video().Ecran();
    EXPECT_FALSE(e.texte);
    EXPECT_EQ(e.mode, 0x101);
    EXPECT_EQ(e.largeur, 640);
    EXPECT_EQ(e.octetsParLigne, 640);

    // Written again because the first mode set cleared it. 8111h is mode 111h with bit 15, and
    // that bit is absent from the number 4F03h returns afterwards.
    Video()[0] = 0x55;
    EXPECT_EQ(Vbe(0x02, 0x8111).ax(), 0x004F);  // bit 15: memory kept
    EXPECT_EQ(Video()[0], 0x55);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0111);
}

// 1FFh is not listed, 4101h is mode 101h with bit 14, a request for the linear frame buffer this
// card does not offer, and 12h is a BIOS graphics mode. After the refusals the machine must still
// be in text mode 3.
TEST_F(Carte, SetModeRefusesWhatTheCardLacks) {
    for (uint16_t mode : {0x01FF, 0x4101, 0x0012}) EXPECT_EQ(Vbe(0x02, mode).ax(), 0x014F) << std::hex << mode;
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
    EXPECT_TRUE(M().Video().Ecran().texte);
}

// 4F03h has to follow mode sets made through the plain BIOS function as well as 4F02h. Mode 3 is
// accepted through 4F02h, which is how a program can return to text.
TEST_F(Carte, CurrentModeAfterBiosModeSets) {
    Vbe(0x02, 0x101);
    Registres r;
    r.ax(0x0013);
    plateforme::Interruption(0x10, r);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0013);
    EXPECT_EQ(Vbe(0x02, 0x0003).ax(), 0x004F);
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
}

// Both entries share one window position, so each reads back what the other set: 3 set by far call
// and read by 4F05h, then 5 the other way round. BH=1 asks for the position instead of setting it.
// Each entry is used twice, hence the two counters at 2.
TEST_F(Carte, FarCallAndInt10SetTheSameWindowAndCountApart) {
    Vbe(0x02, 0x101);
    Fenetre(0, 3);
    Registres r = Vbe(0x05, 0x0100);
    EXPECT_EQ(r.ax(), 0x004F);
    EXPECT_EQ(r.dx(), 3);
    EXPECT_EQ(Vbe(0x05, 0x0000, 0, 5).ax(), 0x004F);
    // DX still holds the 3 from the earlier answer, so the 5 below can only come from this call.
    r.bx(0x0100);
    plateforme::AppelLointain(pc::CarteVideo::AdresseFonctionFenetre, r);
    EXPECT_EQ(r.dx(), 5);
    EXPECT_EQ(M().Etat().vbe.appelsFenetre, 2u);
    EXPECT_EQ(M().Etat().vbe.appels4F05, 2u);
}

// The refusals differ in kind. A bad window or operation gives 014Fh, a known function that
// failed; a function the card does not have gives 4F00h, where AL is not 4Fh and so reports it as
// unsupported.
TEST_F(Carte, WindowControlRefusesAMissingWindowAndUnknownOperations) {
    Vbe(0x02, 0x101);
    EXPECT_EQ(Vbe(0x05, 0x0001).ax(), 0x014F);  // no window B
    EXPECT_EQ(Vbe(0x05, 0x0200).ax(), 0x014F);
    EXPECT_EQ(Vbe(0x05, 0x0002).ax(), 0x014F);
    for (uint8_t f : {0x04, 0x06, 0x09, 0x15}) EXPECT_EQ(Vbe(f).ax(), 0x4F00) << int(f);
}

TEST_F(Carte, SplitWindowsReadAndWriteDifferentBanks) {
    Profil("split");
    Vbe(0x02, 0x101);
    Fenetre(0, 1);  // A writes bank 1
    Fenetre(1, 2);  // B reads bank 2
    // Planted directly in bank 2 at the offset written next through A. The same address
    // A000h:0010h then has to reach 10010h when written and 20010h when read.
    Video()[0x20010] = 0x66;
    plateforme::EcritOctet({0xA000, 0x0010}, 0x55);
    EXPECT_EQ(Video()[0x10010], 0x55);
    EXPECT_EQ(Video()[0x00010], 0x00);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0010}), 0x66);
}

// With 4 KB units, position 16 is 16 x 4096 = 10000h. Position 3 starts at 12288, and the window
// is still 64 KB long from there: its last byte is 12288 + 65535 = 77823, past the first 64 KB of
// video memory.
TEST_F(Carte, PositionsCountGranularityUnits) {
    Profil("gran4k");
    Vbe(0x02, 0x101);
    Fenetre(0, 16);
    plateforme::EcritOctet({0xA000, 0x0001}, 0x11);
    EXPECT_EQ(Video()[0x10001], 0x11);
    Fenetre(0, 3);
    plateforme::EcritOctet({0xA000, 0xFFFF}, 0x22);
    EXPECT_EQ(Video()[3 * 4096 + 0xFFFF], 0x22);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0xFFFF}), 0x22);
}

TEST_F(Carte, BytesBeyondTheMemoryReadFFhAndIgnoreWrites) {
    pc::CarteVbe carte;
    pc::CarteIntegree("default", carte);
    carte.memoireKo = 512;
    Avec(carte);
    Vbe(0x02, 0x101);
    // 512 KB are banks 0 to 7, so position 8 starts on the first byte past the card. The window
    // function still reports success for these positions; it is the access that finds no memory.
    for (uint16_t position : {8, 255, 0xFFFF}) {
        Fenetre(0, position);
        plateforme::EcritOctet({0xA000, 0x0000}, 0x33);
        EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0000}), 0xFF) << position;
    }
    // Where the write at position 8 would have landed had it not been dropped.
    EXPECT_EQ(Video()[512 * 1024], 0x00);
    // The other side of the limit: bank 7, offset FFFFh is byte 524287, the last of the 512 KB.
    Fenetre(0, 7);
    plateforme::EcritOctet({0xA000, 0xFFFF}, 0x33);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0xFFFF}), 0x33);
}

// Block copies through far memory against the same bytes one at a time:
// the same memory afterwards, the same bytes read, the same notice.
struct CasBloc {
    // Also the suffix of the test's name, so it has to be unique and made of letters and digits.
    const char* nom;
    const char* profil;
    uint32_t memoireKo;  // 0: the profile's
    uint8_t fenetreA;    // attributes of window A; 0: the profile's
    uint16_t mode;       // 0: text mode
    uint16_t position;   // of window A (and B)
    Lointain debut;
    std::size_t taille;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the
// structure's raw bytes.
void PrintTo(const CasBloc& c, std::ostream* os) { *os << c.nom; }

// Builds the machine from the case before the test body runs: profile, changes to the card, mode,
// then window position, since the window can be placed once a graphics mode is set. A fatal
// failure on the way makes GoogleTest skip the body.
class Blocs : public Carte, public ::testing::WithParamInterface<CasBloc> {
protected:
    void SetUp() override {
        Carte::SetUp();
        const CasBloc& c = GetParam();
        pc::CarteVbe carte;
        ASSERT_TRUE(pc::CarteIntegree(c.profil, carte));
        if (c.memoireKo != 0) carte.memoireKo = c.memoireKo;
        // The test on fenetreA sits in the loop condition, so a case with 0 changes no mode.
        // Otherwise window B is removed, leaving window A to serve alone with the given
        // attributes.
        for (int i = 0; c.fenetreA != 0 && i < carte.nbModes; ++i) {
            carte.modes[i].attributsFenetreA = c.fenetreA;
            carte.modes[i].attributsFenetreB = 0;
        }
        Avec(carte);
        // Text cases keep the mode the machine started in and have no window to place.
        if (c.mode == 0) return;
        ASSERT_EQ(Vbe(0x02, c.mode).ax(), 0x004F);
        Fenetre(0, c.position);
        // With split windows, reads go through B and writes through A; the same position for both
        // makes them meet the same bytes. The string_view compares the characters, where the bare
        // pointers would compare addresses.
        if (std::string_view(c.profil) == "split") Fenetre(1, c.position);
    }
    // Memory and video memory filled with a pattern that no block writes.
    void Remplit() {
        // The odd multipliers give 256 different values in 256 consecutive bytes, so a copy
        // shifted by 1 to 255 bytes reads something else.
        for (uint32_t i = 0; i < pc::TailleMemoire; ++i) M().Etat().memoire[i] = static_cast<uint8_t>(i * 7 + 1);
        for (uint32_t i = 0; i < pc::TailleVideoMax; ++i) Video()[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    // Values run from 80h to FEh and so exclude FFh, the answer of absent memory. The period of
    // 127 does not divide a segment: byte 0 is 80h but byte 65536 is 84h, so when a copy longer
    // than 64 KB overwrites its own start, the result shows which bytes came last.
    std::vector<uint8_t> Motif() const {
        std::vector<uint8_t> m(GetParam().taille);
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(0x80 | (i % 0x7F));
        return m;
    }
    // Machine memory first, then video memory: in a reported difference, a position of
    // TailleMemoire or more lies in video memory, at the position minus TailleMemoire.
    std::vector<uint8_t> Etat() {
        std::vector<uint8_t> e(M().Etat().memoire, M().Etat().memoire + pc::TailleMemoire);
        e.insert(e.end(), Video(), Video() + pc::TailleVideoMax);
        return e;
    }
    // The counter behind the notice: the test looks at whether a write moved it, not at its value.
    uint64_t Generation() { return M().Etat().generation.load(); }
};

TEST_P(Blocs, CopiesActAsTheirBytesOneByOne) {
    const CasBloc& c = GetParam();
    const std::vector<uint8_t> motif = Motif();
    Remplit();
    std::vector<uint8_t> luUnParUn(c.taille);
    for (std::size_t i = 0; i < c.taille; ++i) {
        // The offset wraps inside the segment, as on the processor: FFF0h + 10h is 0000h of the
        // same segment. The block copies have to wrap in the same way.
        luUnParUn[i] = plateforme::LitOctet({c.debut.segment, static_cast<uint16_t>(c.debut.offset + i)});
    }
    std::vector<uint8_t> luEnBloc(c.taille);
    plateforme::CopieDepuisLointain(c.debut, luEnBloc.data(), c.taille);
    EXPECT_EQ(luEnBloc, luUnParUn);

    uint64_t avant = Generation();
    bool avisUnParUn = false;
    for (std::size_t i = 0; i < c.taille; ++i) {
        plateforme::EcritOctet({c.debut.segment, static_cast<uint16_t>(c.debut.offset + i)}, motif[i]);
    }
    // Single writes may move the counter many times; what is kept is whether it moved at all.
    avisUnParUn = Generation() != avant;
    const std::vector<uint8_t> attendu = Etat();

    // Restores the starting state, so that the block copy begins from the same bytes as the single
    // writes. The expected state has to be saved before this.
    Remplit();
    avant = Generation();
    plateforme::CopieVersLointain(c.debut, motif.data(), motif.size());
    // A block gives one notice at most, whatever its length, and the next line requires it exactly
    // when the single writes gave one.
    EXPECT_LE(Generation() - avant, 1u);
    EXPECT_EQ(Generation() != avant, avisUnParUn);
    const std::vector<uint8_t> obtenu = Etat();
    ASSERT_EQ(obtenu.size(), attendu.size());
    // This form of mismatch takes the length from the first range, so the sizes have to be equal
    // before it runs.
    const auto difference = std::mismatch(obtenu.begin(), obtenu.end(), attendu.begin());
    // A plain truth test, because comparing the vectors with EXPECT_EQ would print megabytes on
    // failure.
    EXPECT_TRUE(difference.first == obtenu.end())
        << "first difference at state byte " << (difference.first - obtenu.begin());
}

constexpr uint8_t LectureSeule = pc::attribut_fenetre::Existe | pc::attribut_fenetre::Lisible;

// Most cases put a border inside the block. FFF0h with 40h bytes leaves 16 at the end of the
// segment and 48 at its start. 9F00h:0FF0h is linear 9FFF0h, 16 bytes below the window;
// AFF0h:00F0h and B7F0h:00F0h lie as close to B0000h and B8000h, and FFFFh:0000h to the first
// megabyte. With gran4k, position 7Fh is 127 x 4096 = 520192; adding 0F00h gives 524032, so 256 of
// the 1024 bytes fall inside the 512 KB and 768 beyond.
INSTANTIATE_TEST_SUITE_P(
    CopiesLointaines, Blocs,
    ::testing::Values(CasBloc{"InsideTheWindow", "default", 0, 0, 0x101, 2, {0xA000, 0x1234}, 0x3000},
                      CasBloc{"WrappingInTheWindowSegment", "default", 0, 0, 0x101, 1, {0xA000, 0xFFF0}, 0x40},
                      CasBloc{"MoreThanASegment", "default", 0, 0, 0x101, 0, {0xA000, 0x8000}, 0x18000},
                      CasBloc{"ConventionalMemoryIntoTheWindow", "default", 0, 0, 0x101, 3, {0x9F00, 0x0FF0}, 0x40},
                      CasBloc{"WindowIntoTheMemoryBelowText", "default", 0, 0, 0x101, 0, {0xAFF0, 0x00F0}, 0x40},
                      CasBloc{"IntoTheTextFrame", "default", 0, 0, 0x101, 0, {0xB7F0, 0x00F0}, 0x40},
                      CasBloc{"PastTheFirstMegabyte", "default", 0, 0, 0x101, 0, {0xFFFF, 0x0000}, 0x40},
                      CasBloc{"PartlyBeyondTheCardsMemory", "gran4k", 512, 0, 0x101, 0x7F, {0xA000, 0x0F00}, 0x400},
                      CasBloc{"WhollyBeyondTheCardsMemory", "default", 512, 0, 0x101, 8, {0xA000, 0x0100}, 0x100},
                      CasBloc{"SplitWindows", "split", 0, 0, 0x101, 1, {0xA000, 0xFF00}, 0x200},
                      CasBloc{"ReadOnlyWindow", "default", 0, LectureSeule, 0x101, 1, {0xA000, 0x0000}, 0x100},
                      CasBloc{"TextModeAtA000h", "default", 0, 0, 0, 0, {0xA000, 0x0010}, 0x100},
                      CasBloc{"TextFrameInTextMode", "default", 0, 0, 0, 0, {0xB800, 0x0F00}, 0x200},
                      CasBloc{"ConventionalMemoryOnly", "default", 0, 0, 0x101, 0, {0x1000, 0x0000}, 0x800}),
    [](const ::testing::TestParamInfo<CasBloc>& cas) { return std::string(cas.param.nom); });

// A start in text mode leaves no graphics window at this address: the write is dropped and the
// read gives FFh, although the card has memory.
TEST_F(Carte, TextModeShowsNothingAtA000h) {
    plateforme::EcritOctet({0xA000, 0x0000}, 0x33);
    EXPECT_EQ(plateforme::LitOctet({0xA000, 0x0000}), 0xFF);
    EXPECT_EQ(Video()[0], 0x00);
}

TEST_F(Carte, ForcedStatusesAnswerInsteadOfTheFunction) {
    pc::CarteVbe carte;
    pc::CarteIntegree("default", carte);
    // A row holds the function, whether it is tied to one mode, that mode, and the status to
    // return. The row for mode 101h answers for it although the next row fits too; mode 103h falls
    // to the general one.
    carte.statuts[carte.nbStatuts++] = {0x02, true, 0x101, 0x024F};
    carte.statuts[carte.nbStatuts++] = {0x02, false, 0, 0x034F};
    carte.statuts[carte.nbStatuts++] = {0x00, false, 0, 0x0100};
    Avec(carte);
    EXPECT_EQ(Vbe(0x02, 0x101).ax(), 0x024F);
    EXPECT_EQ(Vbe(0x02, 0x103).ax(), 0x034F);
    // The forced status replaces the work as well as the answer: no mode was set, and below, 4F00h
    // leaves the buffer as it was. A function without a row, such as 4F01h, works as usual.
    EXPECT_EQ(Vbe(0x03).bx(), 0x0003);
    RemplitGarde();
    EXPECT_EQ(Vbe(0x00).ax(), 0x0100);
    EXPECT_EQ(Octet(0), Garde);
    EXPECT_EQ(Vbe(0x01, 0, 0x101).ax(), 0x004F);
}

// DecritCarte writes the card as text and LitFichierCarte has to read back an equal structure. A
// field added to the card but left out of either side shows here once a profile gives it a value
// other than its default.
TEST(FichierCarte, EveryProfileSurvivesTheRoundTrip) {
    essai::DossierTemporaire dossier;
    for (const char* nom : {"default", "gran4k", "split", "vbe12", "no320", "badlist", "nogran"}) {
        pc::CarteVbe carte, relue;
        ASSERT_TRUE(pc::CarteIntegree(nom, carte));
        // One status tied to a mode and one without, so that both written forms make the trip.
        carte.statuts[carte.nbStatuts++] = {0x01, true, 0x105, 0x014F};
        carte.statuts[carte.nbStatuts++] = {0x05, false, 0, 0x024F};
        dossier.Fichier(nom, pc::DecritCarte(carte));
        std::string erreur;
        ASSERT_TRUE(pc::LitFichierCarte((dossier.Chemin() / nom).string(), relue, erreur)) << erreur;
        EXPECT_TRUE(relue == carte) << nom;
    }
}

// The text mixes a CR LF ending, comments, an empty line and both number forms: 300 in decimal is
// the 0x12C of the status row. Fields that a mode row does not name come from ModeOrdinaire.
TEST(FichierCarte, ShortFormsTakeTheDefaultRow) {
    pc::CarteVbe carte;
    std::string erreur;
    ASSERT_TRUE(
        pc::LitTexteCarte("# a small card\r\nversion 1.2\nmemory_kb 1024\nlist_end no\n\n"
                          "mode 0x101 640x480x8   # the only mode\n"
                          "mode 300 320x200x15 window_b=0x03 granularity_kb=16\n"
                          "status 4F02 0x014F mode=0x12C\n",
                          carte, erreur))
        << erreur;
    EXPECT_EQ(carte.version, 0x0102);
    EXPECT_EQ(carte.memoireKo, 1024u);
    EXPECT_FALSE(carte.listeTerminee);
    ASSERT_EQ(carte.nbModes, 2);
    EXPECT_TRUE(carte.modes[0] == pc::ModeOrdinaire(0x101, 640, 480, 8));
    EXPECT_EQ(carte.modes[1].numero, 300);
    // 15 bits per pixel take two bytes, so 320 pixels make 640 bytes.
    EXPECT_EQ(carte.modes[1].octetsParLigne, 640);
    EXPECT_EQ(carte.modes[1].attributsFenetreB, 0x03);
    EXPECT_EQ(carte.modes[1].granulariteKo, 16);
    ASSERT_EQ(carte.nbStatuts, 1);
    // The text gives the status before the mode, the structure the mode before the status. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_TRUE(carte.statuts[0] == (pc::StatutImpose{0x02, true, 0x12C, 0x014F}));
}

TEST(FichierCarte, BadFilesAreRejectedByLineAndLeaveTheCard) {
    std::string modes;
    // The loop includes its bound and so writes one mode more than allowed: 129 rows, refused on
    // the last.
    for (int i = 0; i <= pc::MaxModesCarte; ++i) modes += "mode " + std::to_string(0x100 + i) + " 8x8x8\n";
    const std::pair<std::string, std::string> cas[] = {
        {"versoin 2.0", "line 1: unknown keyword"},
        {"\nversion 2", "line 2: bad version"},
        {"version 2.0 3", "line 1: bad version"},
        {"memory_kb 0", "line 1: bad memory_kb"},
        {"memory_kb 16385", "line 1: bad memory_kb"},
        {"list_end maybe", "line 1: list_end"},
        {"mode 0x13 320x200x8", "line 1: bad mode number"},
        {"mode 0x101 640x480x7", "line 1: bad mode size"},
        {"mode 0x101 640x0x8", "line 1: bad mode size"},
        {"mode 0x101 640x480x8 window_a=0x100", "line 1: bad mode field"},
        {"mode 0x101 640x480x8 colour=1", "line 1: bad mode field"},
        {"mode 0x101 70000x480x8", "line 1: bad mode size"},
        {"mode 0x101 8x8x8\nmode 0x101 8x8x8", "line 2: mode listed twice"},
        {modes, "line 129: more than 128 modes"},
        {"status 4F02", "line 1: bad status"},
        {"status 1234 0x004F", "line 1: bad status"},
        {"status 4F02 0x014F 0x101", "line 1: bad status mode"},
        {std::string("mode\0 0x101", 11), "line 1: unknown keyword"},
        {"mode 0x101 640x480x8 granularity_kb=3", "line 1: bad granularity_kb"},
        {"mode 0x101 640x480x8 granularity_kb=24", "line 1: bad granularity_kb"},
        {"mode 0x101 640x480x8 granularity_kb=65", "line 1: bad granularity_kb"},
        {"mode 0x101 640x480x8 granularity_kb=128", "line 1: bad granularity_kb"},
        {"mode 0x101 640x480x8 granularity_kb=65535", "line 1: bad granularity_kb"},
        {"mode 0x101 640x480x8 bytes_per_line=639", "line 1: bytes_per_line below the 640 "},
        {"mode 0x112 640x480x24 bytes_per_line=1280", "line 1: bytes_per_line below the 1920 "},
        {"mode 0x102 12x8x4 bytes_per_line=1", "line 1: bytes_per_line below the 2 "},
        {"mode 0x163 16384x1x32", "line 1: a scan line of this mode needs more than 65535 bytes"},
        {"mode 0x163 65535x65535x32", "line 1: a scan line of this mode needs more than 65535 bytes"},
        {"mode 0x163 16383x65535x32", "line 1: a frame of 4294639620 bytes does not fit in the card's 8192 KB"},
        {"memory_kb 256\nmode 0x150 320x200x8\nmode 0x101 640x480x8", "line 3: a frame of 307200 bytes"},
        {"mode 0x150 320x200x8\nmode 0x101 640x480x8 bytes_per_line=1024\nmemory_kb 448", "line 2: a frame of"},
        {"mode 0x102 800x600x4\nmemory_kb 192", "line 1: a frame of 240000 bytes"},
    };
    for (const auto& [texte, message] : cas) {
        pc::CarteVbe carte;
        // A mark that the reader must leave in place when it refuses the text.
        carte.memoireKo = 77;
        std::string erreur;
        EXPECT_FALSE(pc::LitTexteCarte(texte, carte, erreur)) << texte;
        EXPECT_EQ(erreur.substr(0, message.size()), message) << texte;
        EXPECT_EQ(erreur.find('\n'), std::string::npos);
        EXPECT_EQ(carte.memoireKo, 77u);
    }
    pc::CarteVbe carte;
    std::string erreur;
    EXPECT_FALSE(pc::LitFichierCarte("/nonexistent/card", carte, erreur));
    EXPECT_NE(erreur.find("/nonexistent/card"), std::string::npos);
}

// Rows that no BIOS shows often but a VBE card can have.
TEST(FichierCarte, OddButPossibleRowsAreAccepted) {
    // The accepted side of the same limits. 1024x768 in 8 bits is exactly 768 KB, and in four
    // planes 128 x 768 x 4 = 384 KB. 65535 x 256 falls 256 bytes short of 16 MB, and 16383 x 4 =
    // 65532 still fits a scan line. Attributes 1Ah have bit 0 clear, so the mode is listed as
    // unsupported and its frame need not fit in memory.
    const std::pair<std::string, std::string> cas[] = {
        {"granularity 0 (none reported)", "mode 0x101 640x480x8 granularity_kb=0"},
        {"every power of two up to 64 KB",
         "mode 0x101 8x8x8 granularity_kb=1\nmode 0x102 8x8x8 granularity_kb=2\n"
         "mode 0x103 8x8x8 granularity_kb=4\nmode 0x104 8x8x8 granularity_kb=8\n"
         "mode 0x105 8x8x8 granularity_kb=16\nmode 0x106 8x8x8 granularity_kb=32\n"
         "mode 0x107 8x8x8 granularity_kb=64"},
        {"a frame exactly the memory", "memory_kb 768\nmode 0x105 1024x768x8"},
        {"the largest frame", "memory_kb 16384\nmode 0x120 4096x4096x8"},
        {"a planar frame exactly the memory", "memory_kb 384\nmode 0x104 1024x768x4"},
        {"scan lines longer than the width", "memory_kb 16384\nmode 0x101 640x256x8 bytes_per_line=65535"},
        {"an unsupported mode larger than the memory", "memory_kb 64\nmode 0x101 640x480x8 attributes=0x1A"},
        {"the widest scan line", "mode 0x163 16383x1x32"},
    };
    for (const auto& [nom, texte] : cas) {
        pc::CarteVbe carte;
        std::string erreur;
        EXPECT_TRUE(pc::LitTexteCarte(texte, carte, erreur)) << nom << ": " << erreur;
        EXPECT_EQ(essai::Incoherence(carte), "") << nom;
    }
    pc::CarteVbe carte;
    std::string erreur;
    ASSERT_TRUE(pc::LitTexteCarte("mode 0x102 12x8x4", carte, erreur)) << erreur;
    // 12 pixels at 8 per byte in each plane, rounded up.
    EXPECT_EQ(carte.modes[0].octetsParLigne, 2);
}

TEST(FichierCarte, AFileRefusalReadsFileColonLine) {
    essai::DossierTemporaire dossier;
    dossier.Fichier("odd.card", "# a card\n\nmode 0x101 640x480x8 granularity_kb=128\n");
    const std::string chemin = (dossier.Chemin() / "odd.card").string();
    pc::CarteVbe carte;
    std::string erreur;
    EXPECT_FALSE(pc::LitFichierCarte(chemin, carte, erreur));
    EXPECT_EQ(erreur, chemin + ":3: bad granularity_kb (0, or a power of two from 1 to 64)");
}

// Each text is either a sound card or a refusal that names one of its
// lines, leaving the card as it was.
void VerifieLecture(const std::string& texte, int& lues, int& refusees) {
    pc::CarteVbe carte;
    std::string erreur;
    // The counters let the caller check that both outcomes really occurred, since a reader that
    // refused everything would pass the checks of the other branch.
    if (pc::LitTexteCarte(texte, carte, erreur)) {
        ++lues;
        EXPECT_EQ(essai::Incoherence(carte), "") << texte;
    } else {
        ++refusees;
        EXPECT_EQ(essai::RefusIncorrect(texte, erreur), "") << texte;
        // The card was a fresh one, so equality with a default card means that nothing of the
        // refused text remained in it.
        EXPECT_TRUE(carte == pc::CarteVbe{}) << texte;
    }
}

TEST(FichierCarte, AnyBytesGiveASoundCardOrARefusalByLine) {
    int lues = 0, refusees = 0;
    std::string octets;
    // A fixed formula, so the bytes are the same on each run. The first is 0, which starts no
    // keyword, and all four prefixes must be refused.
    for (int i = 0; i < 4096; ++i) octets += static_cast<char>((i * 7919) ^ (i >> 3));
    for (std::size_t longueur : {1u, 17u, 300u, 4096u}) VerifieLecture(octets.substr(0, longueur), lues, refusees);
    EXPECT_EQ(refusees, 4);

    // A sound card file damaged in one to four bytes.
    pc::CarteVbe modele;
    ASSERT_TRUE(pc::CarteIntegree("split", modele));
    modele.statuts[modele.nbStatuts++] = {0x02, true, 0x101, 0x014F};
    const std::string sain = pc::DecritCarte(modele);
    // The length is given because the last character is a zero byte, which would otherwise end the
    // string.
    constexpr std::string_view Remplacants("0123456789x \n#=.abcdefghijklmnopqrstuvwxyz\xff\0", 44);
    uint32_t graine = 12345;
    for (int tour = 0; tour < 3000; ++tour) {
        std::string texte = sain;
        for (int n = 0; n <= tour % 4; ++n) {
            // A linear congruential generator with a fixed seed, so a failing text comes back on
            // the next run. Its low bits repeat quickly, hence the shifts before they choose the
            // place and the character.
            graine = graine * 1103515245u + 12345u;
            texte[(graine >> 8) % texte.size()] = Remplacants[(graine >> 20) % Remplacants.size()];
        }
        VerifieLecture(texte, lues, refusees);
    }
    // More than 20 damaged texts must go each way; the second bound adds the 4 refusals counted
    // before the loop.
    EXPECT_GT(lues, 20);
    EXPECT_GT(refusees, 24);
}

// Odd cards: a headless run of the browser that shows two images in the
// viewer (one with a palette, one in direct colour) ends, and each image
// reaches the screen; a card that no VBE BIOS could describe stops the run
// at start with the file and the line.
struct CarteEtrange {
    std::string nom;
    std::string texte;
    std::string modeDepart;
    // Exit status of the program. 0 is a full run whose snapshots are checked, and 2 goes with a
    // card file refused by the reader. Granularity 0 gets past the reader but ends the run with 1.
    int statut = 0;
    std::string erreur = "";  // what follows the file name on standard error
};

void PrintTo(const CarteEtrange& cas, std::ostream* sortie) { *sortie << cas.nom; }

std::string Modes(const std::string& champs) {
    std::string texte;
    for (const char* mode : {"0x150 320x200x8", "0x101 640x480x8", "0x110 640x480x15", "0x111 640x480x16",
                             "0x112 640x480x24", "0x161 640x480x32"}) {
        texte += std::string("mode ") + mode + " " + champs + "\n";
    }
    return texte;
}

// Runs the built program as a separate process, so it needs no machine of its own.
class CartesEtranges : public ::testing::TestWithParam<CarteEtrange> {};

TEST_P(CartesEtranges, BrowserAndViewerRunsEnd) {
    const CarteEtrange& cas = GetParam();
    essai::DossierTemporaire dossier;
    dossier.Fichier("odd.card", cas.texte);
    for (const char* image : {"b8.bmp", "b32_v5.bmp"}) {
        // The images get their own folder, so the card file and the snapshots stay out of the
        // folder being browsed.
        dossier.Fichier(std::string("images/") + image,
                        essai::LitFichier(std::string(VIZLOT_SOURCES "/tests/fuzz/corpus/bmp/") + image));
    }
    // Arguments for timeout, which runs the program: it is stopped after 240 seconds and killed 5
    // seconds later if still alive. A hang thus becomes a wrong exit status instead of a blocked
    // test.
    const std::vector<std::string> arguments = {"-k",
                                                "5",
                                                "240",
                                                VIZLOT_BINAIRE,
                                                "--headless",
                                                "--card",
                                                (dossier.Chemin() / "odd.card").string(),
                                                "--start-mode",
                                                cas.modeDepart,
                                                "--keys",
                                                "Down,Enter,Esc,Down,Enter,Esc,Esc",
                                                "--snapshots",
                                                (dossier.Chemin() / "snap").string(),
                                                (dossier.Chemin() / "images").string()};
    const essai::Resultat r = essai::Lance(arguments, dossier.Chemin().string(), "/usr/bin/timeout");
    ASSERT_EQ(r.statut, cas.statut) << r.erreurs;
    if (!cas.erreur.empty()) {
        // Compares the whole of standard error, so a second message would fail too.
        EXPECT_EQ(r.erreurs, "vizlot: " + (dossier.Chemin() / "odd.card").string() + cas.erreur);
    }
    if (cas.statut != 0) return;
    // One screen before the first key and one after each of the seven keys make 8. By that count 3
    // and 6 follow the two Enter keys, when an image is shown, and 8 follows the last Esc.
    ASSERT_EQ(essai::DernierInstantane(dossier.Chemin() / "snap"), 8);
    for (int vue : {3, 6}) {
        const essai::Instantane i = essai::LitInstantane(dossier.Chemin() / "snap", vue);
        EXPECT_FALSE(i.texte) << vue;
        // A frame of zeros is what a mode set leaves behind, so one other byte shows that
        // something was drawn.
        EXPECT_NE(i.trame.find_first_not_of('\0'), std::string::npos) << vue;
    }
    EXPECT_TRUE(essai::LitInstantane(dossier.Chemin() / "snap", 8).texte);
}

// The cards vary what drawing through the window depends on: the size of a bank step, which window
// can be read or written, the length of a line, and memory that holds exactly one frame, as 1024 x
// 768 x 4 = 3072 KB. Lines of 2600 bytes do not divide 64 KB, so some straddle the end of the
// window. The last cases are the refusals, with the line the message must name.
INSTANTIATE_TEST_SUITE_P(
    Cartes, CartesEtranges,
    ::testing::Values(
        CarteEtrange{"Granularity1k", Modes("granularity_kb=1"), "3"},
        CarteEtrange{"Granularity2kIn24Bits", Modes("granularity_kb=2"), "640x480x24"},
        CarteEtrange{"Granularity4kIn32Bits", Modes("granularity_kb=4"), "640x480x32"},
        CarteEtrange{"Granularity16kIn15Bits", Modes("granularity_kb=16"), "640x480x15"},
        CarteEtrange{"Granularity32kIn16Bits", Modes("granularity_kb=32"), "640x480x16"},
        CarteEtrange{"SplitWindows8k", Modes("window_a=0x05 window_b=0x03 granularity_kb=8"), "3"},
        CarteEtrange{"SplitWindowsSwappedIn24Bits", Modes("window_a=0x03 window_b=0x05 granularity_kb=2"),
                     "640x480x24"},
        CarteEtrange{"WindowBOnly", Modes("window_a=0x00 window_b=0x07"), "3"},
        CarteEtrange{"MemoryExactlyOne8BitFrame",
                     "memory_kb 768\nmode 0x150 320x200x8\nmode 0x101 640x480x8\nmode 0x105 1024x768x8\n"
                     "mode 0x107 1280x1024x8 attributes=0x1A\n",
                     "3"},
        CarteEtrange{"MemoryExactlyOne32BitFrame",
                     "memory_kb 3072\n" + Modes("granularity_kb=4") + "mode 0x162 1024x768x32 granularity_kb=4\n",
                     "1024x768x32"},
        CarteEtrange{"ScanLinesLongerThanTheWidth", Modes("bytes_per_line=4096"), "640x480x32"},
        CarteEtrange{"ScanLinesLongerIn8Bits", Modes("bytes_per_line=2600 granularity_kb=1"), "3"},
        CarteEtrange{"A16MegabyteFrame", "memory_kb 16384\n" + Modes("") + "mode 0x120 4096x4096x8\n", "4096x4096x8"},
        CarteEtrange{"NoGranularity", Modes("granularity_kb=0"), "3", 1},
        CarteEtrange{"Granularity65Refused", Modes("granularity_kb=65"), "3", 2,
                     ":1: bad granularity_kb (0, or a power of two from 1 to 64)\n"},
        CarteEtrange{"Granularity128Refused", "# 128 KB\n" + Modes("granularity_kb=128"), "3", 2,
                     ":2: bad granularity_kb (0, or a power of two from 1 to 64)\n"},
        CarteEtrange{"ModeLargerThanMemoryRefused", Modes("") + "mode 0x17F 16383x65535x32\n", "3", 2,
                     ":7: a frame of 4294639620 bytes does not fit in the card's 8192 KB of memory\n"}),
    [](const ::testing::TestParamInfo<CarteEtrange>& cas) { return cas.param.nom; });

}  // namespace
