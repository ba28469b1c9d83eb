// DOS through INT 21h: handle 1 on standard output and the screen, files,
// drives, and the run of a host program with its exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "execution.h"
#include "outils_test.h"
#include "plateforme.h"
#include "queue_commande.h"

namespace {

namespace fs = std::filesystem;
using essai::AvecMachine;
using plateforme::Registres;

// Offsets within the segment of the transfer buffer: the text or path sent to a call goes at 0000h
// and the bytes read come back at 1000h. A text with its final NUL therefore has to stay within
// 1000h bytes to keep clear of the read area.
constexpr uint16_t PlaceTexte = 0x0000;
constexpr uint16_t PlaceDonnees = 0x1000;

// Drives the DOS layer as a guest program would, by loading registers and raising INT 21h. The
// same Registres object carries the results back: carry set means failure, with the error code in
// AX.
class Dos : public AvecMachine {
protected:
    static uint16_t Segment() { return plateforme::TamponTransfert().segment; }
    // INT 21h with DS:DX on a copy of texte in the transfer buffer.
    static Registres Appel(uint16_t ax, const std::string& texte = "", uint16_t bx = 0, uint16_t cx = 0) {
        // The extra byte copies the NUL that ends a DOS path. For a write it does no harm, since
        // CX alone sets how many bytes are sent.
        plateforme::CopieVersTransfert(PlaceTexte, texte.c_str(), texte.size() + 1);
        Registres r;
        r.ax(ax);
        r.bx(bx);
        r.cx(cx);
        r.ds(Segment());
        r.dx(PlaceTexte);
        plateforme::Interruption(0x21, r);
        return r;
    }
    static Registres Lit(uint16_t poignee, uint16_t nombre, std::string& octets) {
        Registres r;
        r.ax(0x3F00);
        r.bx(poignee);
        r.cx(nombre);
        r.ds(Segment());
        r.dx(PlaceDonnees);
        plateforme::Interruption(0x21, r);
        // On failure AX holds an error code rather than a byte count, so it must not size the
        // string; octets then comes back empty and the copy below moves nothing.
        octets.assign(r.retenue() ? 0 : r.ax(), '\0');
        plateforme::CopieDepuisTransfert(PlaceDonnees, octets.data(), octets.size());
        return r;
    }
    // Function 42h takes the origin in AL (0 start, 1 current position, 2 end) and a signed 32-bit
    // offset split over CX:DX. An offset of -1 is sent as FFFFh:FFFFh. The new position comes back
    // in DX:AX.
    static Registres Deplace(uint16_t poignee, uint8_t origine, int32_t decalage) {
        Registres r;
        r.ax(static_cast<uint16_t>(0x4200 | origine));
        r.bx(poignee);
        r.cx(static_cast<uint16_t>(static_cast<uint32_t>(decalage) >> 16));
        r.dx(static_cast<uint16_t>(decalage));
        plateforme::Interruption(0x21, r);
        return r;
    }
    // A text cell takes two bytes, the character first and its attribute next, in rows of 80
    // cells. Column 0 of row 1 is thus at offset 160.
    uint8_t Ecran(int colonne, int ligne) {
        return M().Mem().Octet(pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>(2 * (80 * ligne + colonne))));
    }
};

TEST_F(Dos, HandleOneGoesToStandardOutputAsUtf8AndToTheScreen) {
    Registres r;
    std::string texte;
    {
        // The inner block ends the capture object's life before the checks, so a failure message
        // is not printed while it exists.
        essai::CaptureSortie sortie;
        r = Appel(0x4000, "ab\tc\x82\r\nz", 1, 8);
        texte = sortie.Texte();
    }
    EXPECT_FALSE(r.retenue());
    EXPECT_EQ(r.ax(), 8);
    EXPECT_EQ(texte, "ab\tc\xC3\xA9\r\nz");
    // The screen keeps the raw byte 82h where standard output gets its UTF-8 form. Column 7 is
    // read to show that the TAB's gap from column 2 is blank.
    const std::string ligne = {static_cast<char>(Ecran(0, 0)), static_cast<char>(Ecran(1, 0)),
                               static_cast<char>(Ecran(7, 0)), static_cast<char>(Ecran(8, 0)),
                               static_cast<char>(Ecran(9, 0))};
    EXPECT_EQ(ligne, "ab c\x82");  // the TAB reaches column 8
    EXPECT_EQ(Ecran(0, 1), 'z');
}

TEST_F(Dos, AFailedStandardOutputIsAnError) {
    struct Cas {
        const char* quoi;
        int descripteur;
        uint16_t erreur;
    };
    // A descriptor of -1 selects the case where standard output is closed. Writes to /dev/full
    // fail for lack of space, which must come back as write fault 1Dh and not as invalid handle
    // 06h.
    const Cas cas[] = {{"closed", -1, 0x06}, {"full", open("/dev/full", O_WRONLY | O_CLOEXEC), 0x1D}};
    for (const Cas& c : cas) {
        // Text still buffered by stdio has to leave before descriptor 1 is swapped, or it could be
        // lost with the broken output.
        std::fflush(stdout);
        const int sauvegarde = dup(STDOUT_FILENO);
        if (c.descripteur < 0) close(STDOUT_FILENO);
        else dup2(c.descripteur, STDOUT_FILENO);
        const Registres r = Appel(0x4000, "text", 1, 4);
        // Standard output is put back before the checks, because the test framework reports
        // failures on it.
        dup2(sauvegarde, STDOUT_FILENO);
        close(sauvegarde);
        EXPECT_TRUE(r.retenue()) << c.quoi;
        EXPECT_EQ(r.ax(), c.erreur) << c.quoi;
        if (c.descripteur >= 0) close(c.descripteur);
    }
}

TEST_F(Dos, FilesOpenReadSeekAndClose) {
    dossier_.Fichier("data.bin", "0123456789");
    // The name differs in case from the host file, so the open also proves that lookup ignores
    // case.
    Registres r = Appel(0x3D00, "DATA.BIN");
    ASSERT_FALSE(r.retenue());
    const uint16_t poignee = r.ax();
    // Handles 0 to 4 are the standard DOS devices, so a file cannot get one of them.
    EXPECT_GE(poignee, 5);
    std::string octets;
    EXPECT_EQ(Lit(poignee, 4, octets).ax(), 4);
    EXPECT_EQ(octets, "0123");
    // Four bytes have been read, so two further on from the current position gives 6.
    r = Deplace(poignee, 1, 2);
    EXPECT_EQ(r.dx() << 16 | r.ax(), 6);
    // Only four bytes remain, and asking for 100 gives a short read rather than an error.
    Lit(poignee, 100, octets);
    EXPECT_EQ(octets, "6789");
    r = Deplace(poignee, 2, -1);
    EXPECT_EQ(r.dx() << 16 | r.ax(), 9);
    // From position 9 this would land at -91, before the start of the file, hence seek error 19h.
    r = Deplace(poignee, 1, -100);
    EXPECT_TRUE(r.retenue());
    EXPECT_EQ(r.ax(), 0x19);
    r = Deplace(poignee, 3, 0);
    EXPECT_EQ(r.ax(), 0x01);
    r = Deplace(poignee, 0, 0);
    EXPECT_EQ(r.dx() << 16 | r.ax(), 0);
    r = Appel(0x4000, "x", poignee, 1);  // host files are never written
    EXPECT_TRUE(r.retenue());
    EXPECT_EQ(r.ax(), 0x05);
    EXPECT_EQ(essai::LitFichier(dossier_.Chemin() / "data.bin"), "0123456789");
    EXPECT_FALSE(Appel(0x3E00, "", poignee).retenue());
    r = Appel(0x3E00, "", poignee);
    EXPECT_EQ(r.ax(), 0x06);
    EXPECT_EQ(Lit(poignee, 1, octets).ax(), 0x06);
}

// A read lands byte for byte where DS:DX points: a whole transfer buffer at
// once, and a buffer running past the end of its segment wraps to its start.
TEST_F(Dos, ReadsLandAtDsDxAndWrapInTheirSegment) {
    std::string contenu(plateforme::TailleTransfert, '\0');
    // A period of 23 shares no factor with a power of two, so a block copied to an offset wrong by
    // such a size would show up as different bytes.
    for (std::size_t i = 0; i < contenu.size(); ++i) contenu[i] = static_cast<char>('a' + i % 23);
    dossier_.Fichier("data.bin", contenu);
    const uint16_t poignee = Appel(0x3D00, "DATA.BIN").ax();
    Registres r;
    r.ax(0x3F00);
    r.bx(poignee);
    r.cx(plateforme::TailleTransfert);
    r.ds(Segment());
    r.dx(0);
    plateforme::Interruption(0x21, r);
    ASSERT_FALSE(r.retenue());
    EXPECT_EQ(r.ax(), plateforme::TailleTransfert);
    std::string lu(contenu.size(), '\0');
    plateforme::CopieDepuisTransfert(0, lu.data(), lu.size());
    EXPECT_EQ(lu, contenu);
    Deplace(poignee, 0, 0);
    // The earlier read left its count in AX, so the function number must be loaded again; BX and
    // DS are reused from that call.
    r.ax(0x3F00);
    r.cx(4);
    // Of the four bytes, two fit at FFFEh and FFFFh and the other two go to 0000h and 0001h of the
    // same segment.
    r.dx(0xFFFE);
    plateforme::Interruption(0x21, r);
    ASSERT_FALSE(r.retenue());
    EXPECT_EQ(r.ax(), 4);
    std::string bouts;
    for (const uint16_t offset : {0xFFFE, 0xFFFF, 0x0000, 0x0001})
        bouts += static_cast<char>(plateforme::LitOctet({Segment(), offset}));
    EXPECT_EQ(bouts, "abcd");
}

TEST_F(Dos, OpenRefusesWhatIsNotAnExistingRegularFile) {
    dossier_.Fichier("data.bin", "x");
    dossier_.Repertoire("sub");
    // Opening a FIFO for reading normally blocks until a writer appears, so the refusal has to
    // come without such a wait.
    ASSERT_EQ(mkfifo((dossier_.Chemin() / "fifo").c_str(), 0644), 0);
    struct Cas {
        const char* chemin;
        uint16_t ax;
        uint16_t erreur;
    };
    // A missing file gives 02h, but a missing directory or drive gives 03h. The 3D03h case names a
    // valid file and fails on its access mode alone, with 0Ch.
    const Cas cas[] = {
        {"missing.bin", 0x3D00, 0x02}, {"nodir\\x.bin", 0x3D00, 0x03}, {"sub", 0x3D00, 0x05},
        {"fifo", 0x3D00, 0x05},        {"data.bin", 0x3D03, 0x0C},     {"Q:\\data.bin", 0x3D00, 0x03},
    };
    for (const Cas& c : cas) {
        const Registres r = Appel(c.ax, c.chemin);
        EXPECT_TRUE(r.retenue()) << c.chemin;
        EXPECT_EQ(r.ax(), c.erreur) << c.chemin;
    }
    std::vector<uint16_t> poignees;
    // Opens the same file until DOS refuses. Reaching exactly 32 also shows that the refused opens
    // above kept no handle.
    for (Registres r = Appel(0x3D00, "data.bin"); !r.retenue(); r = Appel(0x3D00, "data.bin"))
        poignees.push_back(r.ax());
    EXPECT_EQ(poignees.size(), 32u);
    EXPECT_EQ(Appel(0x3D00, "data.bin").ax(), 0x04);
    for (uint16_t p : poignees) Appel(0x3E00, "", p);
    EXPECT_FALSE(Appel(0x3D02, "data.bin").retenue());
}

TEST_F(Dos, DrivesAreTheMountedOnes) {
    // Drives are numbered from 0 for A:, so 2 is C:.
    EXPECT_EQ(Appel(0x1900).al(), 2);
    Registres r;
    r.ah(0x0E);
    r.dl(3);
    plateforme::Interruption(0x21, r);
    EXPECT_TRUE(r.retenue());
    EXPECT_EQ(Appel(0x1900).al(), 2);
    pc::Configuration c;
    c.montages.emplace_back("E:", dossier_.Chemin().string());
    Demarre(c);
    r.ah(0x0E);
    r.dl(0);
    plateforme::Interruption(0x21, r);
    EXPECT_TRUE(r.retenue());
    r.ah(0x0E);
    r.dl(4);
    plateforme::Interruption(0x21, r);
    EXPECT_FALSE(r.retenue());
    // A successful selection returns a drive count in AL, here 5 for the letters up to E:, while
    // function 19h below gives the zero-based number 4.
    EXPECT_EQ(r.al(), 5);
    EXPECT_EQ(Appel(0x1900).al(), 4);
}

TEST(Execution, TheCommandTailSplitsByTheMicrosoftCRules) {
    // Backslashes are literal unless a quote follows. Then each pair gives one backslash, and an
    // odd one left over makes the quote literal: three and a quote give \", four and a quote give
    // two backslashes and open a quoted part. A doubled quote inside quotes gives one quote and
    // the quoting goes on, so the sixth case stays a single argument.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cas = {
        {R"( "a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
        {R"(a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
        {R"(a\\\"b c d)", {"a\\\"b", "c", "d"}},
        {R"(a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
        {R"(a"b"" c d)", {"ab\" c d"}},
        {"\tone\t two ", {"one", "two"}},
        {R"("" x)", {"", "x"}},
        {"", {}},
    };
    for (const auto& [queue, arguments] : cas) EXPECT_EQ(commande::DecoupeQueue(queue), arguments) << queue;
}

// Adds host programs in a bin directory mounted as X:. The base SetUp runs first because the
// scripts are written into dossier_, and the machine is then started again with the mount.
class Exec : public Dos {
protected:
    void SetUp() override {
        Dos::SetUp();
        // The script records its working directory, then one argument per line, in a file named
        // after its own path, here bin/args.out. The first redirection truncates, so each run
        // starts a fresh record.
        Script("args", "pwd > \"$0.out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.out\"; done\nexit 7\n");
        Script("killed", "kill -KILL $$\n");
        dossier_.Fichier("bin/plain.txt", "#!/bin/sh\n");
        dossier_.Fichier("bin/garbage", "not a program\n");
        // This file may be executed but has no program format, whereas plain.txt has a script
        // header and is given no execute permission. They lead to different start errors.
        fs::permissions(dossier_.Chemin() / "bin/garbage", fs::perms::owner_all);
        dossier_.Repertoire("bin/adir");
        pc::Configuration c;
        c.montages.emplace_back("X:", (dossier_.Chemin() / "bin").string());
        Demarre(c);
    }
    void Script(const std::string& nom, const std::string& corps) {
        dossier_.Fichier("bin/" + nom, "#!/bin/sh\n" + corps);
        fs::permissions(dossier_.Chemin() / "bin" / nom, fs::perms::owner_all);
    }
    // 4B00h with the tail (count byte, text, 0Dh) behind a parameter block.
    static Registres Execute(const std::string& programme, const std::string& texte) {
        // The count byte covers the text only, not the closing 0Dh.
        const std::string queue = static_cast<char>(texte.size()) + texte + "\r";
        plateforme::CopieVersTransfert(0x0200, queue.data(), queue.size());
        // The parameter block starts with the environment segment, where 0 means the caller's own,
        // followed by the far pointer to the tail, offset before segment. Path, block and tail sit
        // at 0000h, 0100h and 0200h, so the path with its NUL must fit in 100h bytes.
        const uint16_t bloc[] = {0, 0x0200, Segment()};
        plateforme::CopieVersTransfert(0x0100, bloc, sizeof bloc);
        plateforme::CopieVersTransfert(PlaceTexte, programme.c_str(), programme.size() + 1);
        Registres r;
        r.ax(0x4B00);
        r.ds(Segment());
        r.dx(PlaceTexte);
        r.es(Segment());
        r.bx(0x0100);
        plateforme::Interruption(0x21, r);
        return r;
    }
};

TEST_F(Exec, RunsAHostProgramWithItsArgumentsAndGivesItsExitCode) {
    const Registres r = Execute("X:\\ARGS", " \"two words\" caf\x82 a\\\"b");
    ASSERT_FALSE(r.retenue()) << r.ax();
    // Function 4Dh returns the exit code in AL and the kind of ending in AH; 0 in AH is a normal
    // exit.
    EXPECT_EQ(Appel(0x4D00).ax(), 0x0007);
    EXPECT_EQ(Appel(0x4D00).ax(), 0x0000);  // given once
    // The working directory is the root of dossier_, not the program's own bin directory. The path
    // is made canonical so that symbolic links in it do not upset the comparison.
    EXPECT_EQ(essai::LitFichier(dossier_.Chemin() / "bin/args.out"),
              fs::weakly_canonical(dossier_.Chemin()).string() + "\ntwo words\ncaf\xC3\xA9\na\"b\n");
    ASSERT_FALSE(Execute("X:\\killed", "").retenue());
    // A killed program still counts as started, so the call itself succeeds. AH is 2 for an
    // abnormal end and AL is 128 + 9 = 89h.
    EXPECT_EQ(Appel(0x4D00).ax(), 0x0289);  // signal 9
}

TEST_F(Exec, StartErrorsAreDosCodes) {
    const std::vector<std::pair<std::string, uint16_t>> cas = {
        {"X:\\missing", 0x02}, {"X:\\nodir\\prog", 0x03}, {"X:\\plain.txt", 0x05},
        {"X:\\adir", 0x05},    {"X:\\garbage", 0x0B},
    };
    for (const auto& [programme, erreur] : cas) {
        const Registres r = Execute(programme, "");
        EXPECT_TRUE(r.retenue()) << programme;
        EXPECT_EQ(r.ax(), erreur) << programme;
    }
}

// The program runs in the host directory of the DOS current directory;
// when that directory is gone, nothing runs and the error is 03h.
TEST_F(Exec, AProgramRunsInTheCurrentDirectoryOrNotAtAll) {
    dossier_.Repertoire("ici");
    ASSERT_EQ(M().LesDisques().ChangeRepertoire("ici"), 0);
    const fs::path sortie = dossier_.Chemin() / "bin/args.out";
    ASSERT_FALSE(Execute("X:\\ARGS", "").retenue());
    EXPECT_EQ(essai::LitFichier(sortie), (fs::weakly_canonical(dossier_.Chemin()) / "ici").string() + "\n");
    // The first run's record is deleted so that its absence at the end proves the second run never
    // started. The script writes into bin, which leaves "ici" empty and removable.
    fs::remove(sortie);
    fs::remove(dossier_.Chemin() / "ici");
    const Registres r = Execute("X:\\ARGS", "");
    EXPECT_TRUE(r.retenue());
    EXPECT_EQ(r.ax(), 0x03);
    EXPECT_FALSE(fs::exists(sortie));
}

}  // namespace
