// The fatal error screens, the DOS error texts and the file-exists test,
// hexadecimal formatting, the keyboard read and the return to text mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Clavier.h"
#include "Console.h"
#include "ErreurFatale.h"
#include "ErreursDos.h"
#include "Hexa.h"
#include "ModeTexte.h"
#include "cp437.h"
#include "outils_test.h"

namespace {

// Conversion goes through unsigned char so that a byte at 80h or above reaches Cp437EnUtf8 as 128
// to 255 and not as a negative number. The expectations can then be plain UTF-8 literals: the byte
// 82h compares equal to "é".
std::string EnUtf8(const std::string& cp437) {
    std::string s;
    for (unsigned char c : cp437) s += pc::Cp437EnUtf8(c);
    return s;
}

// Neighbouring letters differ, so a text cut one character too early or too late fails the
// comparison. A length of 0 or below gives an empty string, which the -1 of CasFatal relies on.
std::string Lettres(int longueur) {
    std::string t;
    for (int i = 0; i < longueur; ++i) t += static_cast<char>('a' + i % 26);
    return t;
}

class Diagnostics : public essai::AvecMachine {
protected:
    void SetUp() override {
        AvecMachine::SetUp();
        InitialiseConsole();
    }
    uint32_t Cellule(int colonne, int ligne) const {
        // A row is 80 cells of two bytes, the character first and its attribute after it. Column 3
        // of row 2 is at offset 2 * 160 + 3 * 2 = 326.
        return pc::Lineaire(pc::SegmentTexte, static_cast<uint16_t>(ligne * 160 + colonne * 2));
    }
    // A row of the text screen in UTF-8, without its trailing spaces.
    std::string Rangee(int ligne) {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(M().Mem().Octet(Cellule(c, ligne)));
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
        // goes and the row reads as "". The spaces are cut while one byte is still one column.
        s.erase(s.find_last_not_of(' ') + 1);
        return EnUtf8(s);
    }
    // The attributes of a row's cells from one column to another.
    std::string Attributs(int ligne, int de, int a) {
        // The column a is excluded, so a - de cells are read; the + 1 steps from the character to
        // its attribute.
        std::string s;
        for (int c = de; c < a; ++c) s += static_cast<char>(M().Mem().Octet(Cellule(c, ligne) + 1));
        return s;
    }
    // INT 10h reads the mode from AL when AH is 00h, and from BX for the VESA call 4F02h, hence
    // the optional second argument.
    void Mode(uint16_t ax, uint16_t bx = 0) {
        plateforme::Registres r;
        r.ax(ax);
        r.bx(bx);
        plateforme::Interruption(0x10, r);
    }
    // The cursor is read from the BIOS data area, not from a variable of the console, so these
    // checks see what other BIOS users would see. Both positions count from 0.
    int Colonne() { return M().Mem().OctetBda(pc::bda::CurseurColonne); }
    int Ligne() { return M().Mem().OctetBda(pc::bda::CurseurLigne); }
};

// A program's end arrives here as a pc::FinProcessus exception carrying the exit code. A programme
// that simply returns gives -1, so expecting 1 also proves that the fatal call did not come back.
int CodeDeFin(const std::function<void()>& programme) {
    try {
        programme();
    } catch (const pc::FinProcessus& fin) {
        return fin.code;
    }
    return -1;
}

TEST_F(Diagnostics, FatalScreenFromGraphicsShowsThreeColouredRowsAndEndsWith1) {
    // Starting in graphics mode 13h makes the error screen bring back text mode itself before
    // anything can be read from the text cells.
    Mode(0x0013);
    const int code = CodeDeFin([] {
        // The é is written in octal because such an escape ends after three digits; in
        // "\x82cution" the c would be taken as one more hexadecimal digit.
        ErreurFatale2("ex\202cution du programme d'affichage", "Fichier introuvable",
                      "programme: C:\\Util\\Wk\\Exe_Wku\\Monstra.exe");
    });
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(M().Video().Ecran().texte);
    EXPECT_EQ(Rangee(0), "Erreur lors de exécution du programme d'affichage :");
    EXPECT_EQ(Rangee(1), "└> Fichier introuvable.");
    EXPECT_EQ(Rangee(2), "(programme: C:\\Util\\Wk\\Exe_Wku\\Monstra.exe)");
    EXPECT_EQ(Rangee(3), "");
    // The widths follow from the texts: 15 for "Erreur lors de ", 34 for the context and 2 for "
    // :" make 51. Below, 3 columns of arrow and 20 of message make 23, and 41 characters in
    // parentheses make 43.
    EXPECT_EQ(Attributs(0, 0, 51), std::string(51, '\x0C'));
    EXPECT_EQ(Attributs(1, 0, 3), std::string(3, '\x0F'));
    EXPECT_EQ(Attributs(1, 3, 23), std::string(20, '\x07'));
    EXPECT_EQ(Attributs(2, 0, 43), std::string(43, '\x0D'));
    EXPECT_EQ(Colonne(), 0);
    EXPECT_EQ(Ligne(), 3);
    EXPECT_EQ(Attribut, 0x07);
}

struct CasFatal {
    int contexte, message, detail;  // lengths; detail -1: ErreurFatale
};

// Long arguments are cut so that each line fits its row exactly.
TEST_F(Diagnostics, FatalScreenCutsItsTexts) {
    // The limits come from the 80 columns: 15 + 63 + 2 for the context line and 3 + 76 + 1 for the
    // message line. The cases lie above the limits, right on them, and at empty texts.
    const CasFatal cas[] = {{70, 80, -1}, {63, 76, -1}, {63, 76, 0}, {10, 5, 90}, {0, 0, 76}};
    for (const CasFatal& c : cas) {
        SCOPED_TRACE(testing::Message() << c.contexte << " " << c.message << " " << c.detail);
        const std::string contexte = Lettres(c.contexte), message = Lettres(c.message), detail = Lettres(c.detail);
        const int code = CodeDeFin([&] {
            // ErreurFatale has to end the program here. If it returned, ErreurFatale2 would run
            // with an empty detail, and the "()" in row 2 would fail the check below.
            if (c.detail < 0) ErreurFatale(contexte.c_str(), message.c_str());
            ErreurFatale2(contexte.c_str(), message.c_str(), detail.c_str());
        });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(Rangee(0), "Erreur lors de " + contexte.substr(0, 63) + " :");
        EXPECT_EQ(Rangee(1), "└> " + message.substr(0, 76) + ".");
        // An empty detail still prints its parentheses; only the two-text form leaves row 2 blank.
        EXPECT_EQ(Rangee(2), c.detail < 0 ? "" : '(' + detail.substr(0, 76) + ')');
        EXPECT_EQ(Rangee(3), "");
        // A line of exactly 80 characters must move the cursor down once. If the wrap at the
        // margin and the line end both counted, the cursor would be lower than row 2 or 3.
        EXPECT_EQ(Ligne(), c.detail < 0 ? 2 : 3);
    }
}

// Codes without a sentence of their own fall back to a text holding the number in decimal; 0 and
// 255 check both ends of the byte. The spelling of each sentence is compared exactly, so a change
// to one must be made here too.
TEST(TexteErreurDos, GivesTheSentenceOfEachCode) {
    const struct {
        uint8_t code;
        const char* texte;
    } cas[] = {
        {2, "Fichier introuvable"},
        {3, "Chemin ou partie du chemin introuvable"},
        {5, "Accès refusé (protection contre écriture, par exemple)"},
        {8, "Mémoire insuffisante (pour charger le fichier en mémoire)"},
        {15, "Spécification d'unité incorrecte"},
        {16, "Suppression du répertoire courant interdite"},
        {18, "Recherche terminée"},
        {100, "Lecture dans un fichier hors de ses limites"},
        {150, "Fichier déjà ouvert (par un application Windows,par exemple)"},
        {152, "Unité non prête ou occupée"},
        {160, "Erreur d'écriture (support physique endomagé)"},
        {161, "Erreur de lecture (support physique endomagé)"},
        {162, "Lecteur (de disquette) occupé ou inaccessible"},
        {0, "Erreur inconnue, n°0"},
        {4, "Erreur inconnue, n°4"},
        {255, "Erreur inconnue, n°255"},
    };
    for (const auto& c : cas) EXPECT_EQ(EnUtf8(TexteErreurDos(c.code).Texte()), c.texte) << int(c.code);
    // The length counts CP437 bytes, one for each character: 60 here, where the UTF-8 form takes
    // 62 because of é and à.
    EXPECT_EQ(TexteErreurDos(150).Longueur(), 60);
}

class FichierExisteTest : public essai::AvecMachine {};

TEST_F(FichierExisteTest, TrueExactlyForFilesThatOpenForReading) {
    namespace fs = std::filesystem;
    dossier_.Fichier("vue.exe", "x");
    dossier_.Fichier("lecture.exe", "x");
    // With only the read right left, this file tells opening for reading apart from opening for
    // writing, which an ordinary user would be refused.
    fs::permissions(dossier_.Chemin() / "lecture.exe", fs::perms::owner_read);
    dossier_.Repertoire("rep");
    const std::string long79(79, 'n');
    dossier_.Fichier(long79, "x");
    EXPECT_TRUE(FichierExiste("vue.exe"));
    EXPECT_TRUE(FichierExiste("VUE.EXE"));
    EXPECT_TRUE(FichierExiste("lecture.exe"));
    // The ten bytes are "vue.exe", a zero and "zz". The name has to end at the zero, although the
    // string's own length goes past it.
    EXPECT_TRUE(FichierExiste(Chaine::DeOctets(reinterpret_cast<const uint8_t*>("vue.exe\0zz"), 10)));
    // Of these 82 characters only the first 79 may count, since the file on disk has a name of
    // exactly 79.
    EXPECT_TRUE(FichierExiste((long79 + "zzz").c_str()));
    EXPECT_FALSE(FichierExiste("absent.exe"));
    EXPECT_FALSE(FichierExiste("rep"));
    EXPECT_FALSE(FichierExiste("manque\\vue.exe"));
    EXPECT_FALSE(FichierExiste(""));
}

TEST_F(FichierExisteTest, LeavesNoFileOpen) {
    dossier_.Fichier("vue.exe", "x");
    // One handle left open by each call would soon use up the DOS handles: the open test in
    // dos_test.cpp gets 32 of them before error 04h.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(FichierExiste("vue.exe")) << "call " << i;
}

// A 0 goes in front only when the first digit is a letter, so A0h becomes 0A0h while 4Fh stays as
// it is. Values have no other leading zeros, and 100h and 0A00h check that zeros inside the number
// are kept.
TEST(Hexa, ShortFormsStartWithADigit) {
    const struct {
        uint16_t valeur;
        const char* octet;  // nullptr: not a byte
        const char* mot;
    } cas[] = {
        {0, "0h", "0h"},
        {5, "5h", "5h"},
        {8, "8h", "8h"},
        {0x0A, "0Ah", "0Ah"},
        {0x0C, "0Ch", "0Ch"},
        {0x13, "13h", "13h"},
        {0x4F, "4Fh", "4Fh"},
        {0xA0, "0A0h", "0A0h"},
        {0xF0, "0F0h", "0F0h"},
        {0xFF, "0FFh", "0FFh"},
        {0x100, nullptr, "100h"},
        {0x101, nullptr, "101h"},
        {0xA00, nullptr, "0A00h"},
        {0xF00, nullptr, "0F00h"},
        {0x4001, nullptr, "4001h"},
        {0xFFFF, nullptr, "0FFFFh"},
    };
    for (const auto& c : cas) {
        // Values above FFh are skipped for HexOctet because the cast would cut them: 101h would be
        // tested as 1.
        if (c.octet != nullptr) {
            EXPECT_EQ(HexOctet(static_cast<uint8_t>(c.valeur)).Texte(), c.octet) << c.valeur;
        }
        EXPECT_EQ(HexMot(c.valeur).Texte(), c.mot) << c.valeur;
    }
}

class Touches : public essai::AvecMachine {};

// Characters come back as they are, even at 80h and above; keys without a
// character as their scan code OR 80h.
TEST_F(Touches, LitToucheTellsKeysWithoutACharacterByBit7) {
    // A low byte of 00h means no character, and so does E0h in 48E0h, giving 48h OR 80h = C8h. The
    // entry 00C8h has a character but no scan code and gives C8h too, so a caller cannot tell
    // these two apart by the result.
    const struct {
        uint16_t touche;  // AH scan code, AL character
        uint8_t code;
    } cas[] = {
        {0x1C0D, 0x0D}, {0x011B, 0x1B}, {0x1E61, 'a'},  {0x0231, '1'},  {0x3920, ' '},  {0x4700, 0xC7}, {0x4800, 0xC8},
        {0x4900, 0xC9}, {0x4B00, 0xCB}, {0x4D00, 0xCD}, {0x4F00, 0xCF}, {0x5000, 0xD0}, {0x5100, 0xD1}, {0x48E0, 0xC8},
        {0x3B00, 0xBB}, {0x5300, 0xD3}, {0x1E00, 0x9E}, {0x00C8, 0xC8}, {0x0082, 0x82},
    };
    for (const auto& c : cas) {
        ASSERT_TRUE(M().LeClavier().AjouteTouche(c.touche));
        EXPECT_EQ(LitTouche(), c.code) << std::hex << c.touche;
    }
}

TEST_F(Diagnostics, ModeTexteFromGraphicsGivesAnEmptyScreenAndKeepsAttribut) {
    const struct { uint16_t ax, bx; } modes[] = {{0x0013, 0}, {0x4F02, 0x0101}, {0x4F02, 0x0112}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << std::hex << m.ax << " " << m.bx);
        // Text left on the screen before the mode change would show up in the row checks if
        // ModeTexte did not clear it.
        Ecrit("reste");
        Mode(m.ax, m.bx);
        // Without this check a refused mode change would leave the machine in text mode, and the
        // test would prove nothing about leaving graphics.
        ASSERT_FALSE(M().Video().Ecran().texte);
        // 1Eh differs from the 07h expected in the cells, so the test separates the colour used
        // for clearing from the variable, which must come through unchanged.
        Attribut = 0x1E;
        ModeTexte();
        EXPECT_TRUE(M().Video().Ecran().texte);
        EXPECT_EQ(M().Video().Ecran().largeur, 80);
        EXPECT_EQ(M().Video().Ecran().hauteur, 25);
        for (int l = 0; l < 25; ++l) {
            ASSERT_EQ(Rangee(l), "") << "row " << l;
            ASSERT_EQ(Attributs(l, 0, 80), std::string(80, '\x07')) << "row " << l;
        }
        EXPECT_EQ(Colonne(), 0);
        EXPECT_EQ(Ligne(), 0);
        EXPECT_EQ(Attribut, 0x1E);
    }
}

}  // namespace
