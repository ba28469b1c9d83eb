// The window: host keys to BIOS codes, where the picture goes, the last
// text screen for the terminal, and the real window under Xvfb, driven
// with xdotool and compared with the headless snapshots of the same keys.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Clavier.h"
#include "clavier_sdl.h"
#include "disposition.h"
#include "ecran_ansi.h"
#include "execution.h"
#include "fenetre.h"
#include "lancement.h"
#include "machine.h"
#include "outils_test.h"
#include "plateforme.h"
#include "processus.h"
#include "rendu.h"
#include "titre.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using essai::AvecMachine;
using essai::DossierTemporaire;
using frontal::ClavierSdl;
using frontal::Image;

// ---------------------------------------------------------------- keys

class Clavier : public AvecMachine {
protected:
    // The code the system's LitTouche gets for a word the window queued.
    uint8_t Lu(uint16_t mot) {
        // Queues the word and reads it back at once, so the byte returned belongs to this word as
        // long as nothing else is pending. A refused word fails the test here, but the read still
        // takes place.
        EXPECT_TRUE(M().LeClavier().AjouteTouche(mot));
        return LitTouche();
    }
};

TEST_F(Clavier, KeysGiveTheWordsOfTheBiosInEachShiftState) {
    struct Cas {
        SDL_Scancode scancode;
        uint16_t mod;
        std::optional<uint16_t> mot;
    };
    // The high byte is the key's scan code, the low byte its character: A gives 1E61 (61h is 'a'),
    // 1E41 with Shift or Caps Lock, 1E61 again with both since they cancel out, and 1E01 with Ctrl
    // (61h & 1Fh). On the keypad Shift undoes Num Lock in the same way: 7 gives 4737, then 4700. A
    // nullopt means that the press must queue nothing, as for a modifier key alone.
    const Cas cas[] = {
        {SDL_SCANCODE_A, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01},
        {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
        {SDL_SCANCODE_1, KMOD_CAPS, 0x0231},  // Caps Lock leaves digits alone
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        {SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x353F},
        {SDL_SCANCODE_KP_7, KMOD_NUM, 0x4737},
        {SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT, 0x4700},
        {SDL_SCANCODE_HOME, KMOD_NUM, 0x47E0},  // grey keys ignore Num Lock
        {SDL_SCANCODE_HOME, KMOD_LCTRL, 0x77E0},
        {SDL_SCANCODE_HOME, KMOD_LALT, 0x9700},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0xE00D},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
        {SDL_SCANCODE_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, std::nullopt},
    };
    for (const Cas& c : cas) {
        // A new translator for each row: it keeps state between calls (the digits typed under Alt,
        // for one), and a row must not depend on those before it.
        ClavierSdl clavier;
        EXPECT_EQ(clavier.Appui(c.scancode, c.mod), c.mot) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    }
}

TEST_F(Clavier, TheSystemReadsItsKeyTableFromBothCursorBlocks) {
    struct Cas {
        SDL_Scancode grise, pave;
        uint8_t code;
    };
    // The grey key and its keypad twin queue different words, such as 47E0 and 4700 for Home, yet
    // both must read as one code. For the cursor keys that code is the scan code plus 80h: 47h
    // gives C7h. Return and keypad Enter both read as their character, 0Dh, though the latter's
    // word has E0h as its scan code.
    const Cas cas[] = {
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 0xC7},        {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0xC8},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 0xC9},      {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 0xCB},
        {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 0xCD},       {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 0xCF},
        {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0xD0},        {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 0xD1},
        {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER, 0x0D},  {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 0xD2},
        {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 0xD3},
    };
    ClavierSdl clavier;
    // The result of Appui is dereferenced without a check, so a key may be listed here only if it
    // queues a word with no modifier held.
    for (const Cas& c : cas) {
        EXPECT_EQ(Lu(*clavier.Appui(c.grise, KMOD_NONE)), c.code) << SDL_GetScancodeName(c.grise);
        EXPECT_EQ(Lu(*clavier.Appui(c.pave, KMOD_NONE)), c.code) << SDL_GetScancodeName(c.pave);
    }
    EXPECT_EQ(Lu(*clavier.Appui(SDL_SCANCODE_ESCAPE, KMOD_NONE)), 0x1B);
    // A function key follows the rule of the cursor keys: F1 is scan code 3Bh with no character,
    // and 3Bh + 80h is BBh.
    EXPECT_EQ(Lu(*clavier.Appui(SDL_SCANCODE_F1, KMOD_NONE)), 0xBB);
}

TEST_F(Clavier, AltAndKeypadDigitsTypeTheCharacterWhenTheLastAltIsReleased) {
    ClavierSdl clavier;
    // Both Alt keys are held, to show that the first release types nothing. The second argument of
    // Relache is the modifier state left after the release: with KMOD_LALT still in it the number
    // stays pending, with KMOD_NONE it is typed.
    const uint16_t deux = KMOD_LALT | KMOD_RALT;
    EXPECT_EQ(clavier.Appui(SDL_SCANCODE_KP_2, deux), std::nullopt);
    EXPECT_EQ(clavier.Appui(SDL_SCANCODE_KP_0, deux), std::nullopt);
    // The third digit comes with Num Lock on and counts like the others. The digits 2, 0, 0 make
    // 200, which is C8h, and the word carries it with a scan code of 0, hence 00C8.
    EXPECT_EQ(clavier.Appui(SDL_SCANCODE_KP_0, KMOD_NUM | deux), std::nullopt);
    EXPECT_EQ(clavier.Relache(SDL_SCANCODE_RALT, KMOD_LALT), std::nullopt);
    const std::optional<uint16_t> mot = clavier.Relache(SDL_SCANCODE_LALT, KMOD_NONE);
    ASSERT_EQ(mot, 0x00C8);
    EXPECT_EQ(Lu(*mot), 0xC8);  // the code of Up, as a character

    // The number must start again from nothing after each release. Were the 200 above kept, these
    // digits would make 200257, which is 41h in a byte, and not the 01h expected.
    for (SDL_Scancode chiffre : {SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_7})
        clavier.Appui(chiffre, KMOD_LALT);
    EXPECT_EQ(clavier.Relache(SDL_SCANCODE_LALT, KMOD_NONE), 0x0001);  // 257 wraps in a byte
    clavier.Appui(SDL_SCANCODE_KP_0, KMOD_LALT);
    EXPECT_EQ(clavier.Relache(SDL_SCANCODE_LALT, KMOD_NONE), std::nullopt);  // 0 types nothing
}

// ---------------------------------------------------------------- layout

TEST(Disposition, EveryModeFillsTheWindowAtItsShapeAndScaleFixesAWholeFactor) {
    struct Cas {
        frontal::Taille trame, sortie;
        int echelle;
        frontal::Rectangle cible;
        frontal::Taille etape;
        bool lisse;
    };
    // Scale 0 fills the window. 640x480 in 1280x1024 grows to 1280x960 and is centred, (1024 -
    // 960) / 2 = 32 lines down. A step size is given only when the picture grows by a factor that
    // is not whole: it is the frame times the next whole factor, so 800x600 at 1.6 goes through
    // 1600x1200, and 320x200 in 1024x768 (3.2 by 3.84) through 1280x800. Whole factors and
    // shrinking have the step {0, 0}, and shrinking is still filtered.
    const Cas cas[] = {
        {{640, 480}, {1280, 1024}, 0, {0, 32, 1280, 960}, {0, 0}, false},
        {{1024, 768}, {2048, 1536}, 0, {0, 0, 2048, 1536}, {0, 0}, false},
        {{800, 600}, {1280, 960}, 0, {0, 0, 1280, 960}, {1600, 1200}, true},        // 1.6: blocks of 2, then linear
        {{1280, 1024}, {1920, 1080}, 0, {285, 0, 1350, 1080}, {2560, 2048}, true},  // square pixels kept
        {{320, 200}, {1600, 1200}, 0, {0, 0, 1600, 1200}, {0, 0}, false},           // blocks of 5 by 6
        {{320, 200}, {1024, 768}, 0, {0, 0, 1024, 768}, {1280, 800}, true},
        {{640, 400}, {640, 480}, 0, {0, 0, 640, 480}, {640, 800}, true},
        {{1280, 1024}, {640, 480}, 0, {20, 0, 600, 480}, {0, 0}, true},  // shrunk to fit
        {{640, 480}, {1920, 1080}, 1, {640, 300, 640, 480}, {0, 0}, false},
        {{800, 600}, {1280, 960}, 1, {240, 180, 800, 600}, {0, 0}, false},
        {{640, 400}, {3300, 2500}, 5, {50, 50, 3200, 2400}, {0, 0}, false},
        {{640, 480}, {1600, 1000}, 4, {160, 20, 1280, 960}, {0, 0}, false},  // at most what fits
        {{800, 600}, {700, 500}, 2, {16, 0, 667, 500}, {0, 0}, true},        // not even 1: shrunk
    };
    for (const Cas& c : cas) {
        // A scale above 0 is a wish, limited by the window: 4 for 640x480 in 1600x1000 would need
        // 2560x1920, so 2 is used, at (160, 20). A 640x400 frame keeps its 4:3 shape here too: at
        // 5 it is 3200 wide and 400 * 5 * 1.2 = 2400 high.
        const frontal::Disposition d = frontal::Dispose(c.trame, c.sortie, c.echelle);
        // The checks below compare bare numbers, so the trace says which row of the table failed.
        SCOPED_TRACE(std::to_string(c.trame.largeur) + "x" + std::to_string(c.trame.hauteur) + " in " +
                     std::to_string(c.sortie.largeur) + "x" + std::to_string(c.sortie.hauteur) + " scale " +
                     std::to_string(c.echelle));
        EXPECT_EQ(d.cible.x, c.cible.x);
        EXPECT_EQ(d.cible.y, c.cible.y);
        EXPECT_EQ(d.cible.largeur, c.cible.largeur);
        EXPECT_EQ(d.cible.hauteur, c.cible.hauteur);
        EXPECT_EQ(d.etape.largeur, c.etape.largeur);
        EXPECT_EQ(d.etape.hauteur, c.etape.hauteur);
        EXPECT_EQ(d.lisse, c.lisse);
    }
}

// ---------------------------------------------------------------- the last text screen

void Ecrit(int ligne, int colonne, const std::string& texte, uint8_t attribut) {
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto position = static_cast<uint16_t>((ligne * 80 + colonne + static_cast<int>(i)) * 2);
        plateforme::EcritOctet({0xB800, position}, static_cast<uint8_t>(texte[i]));
        plateforme::EcritOctet({0xB800, static_cast<uint16_t>(position + 1)}, attribut);
    }
}

class EcranFinal : public AvecMachine {};

TEST_F(EcranFinal, ColoursAsAnsiAndBlankEndsLeftOut) {
    // A screen with nothing on it gives an empty string and not 25 empty lines, so a run that
    // wrote no text adds nothing to the terminal.
    EXPECT_EQ(frontal::EcranEnAnsi(M()), "");
    Ecrit(0, 0, "Vizlot", 0x1F);
    Ecrit(0, 6, " v", 0x17);
    Ecrit(0, 8, "0.1.0", 0x1E);
    // An octal escape on purpose: 82h is é in code page 437, but a hexadecimal escape has no fixed
    // length and would take the 'a' that follows as another digit.
    Ecrit(1, 0, "Cr\202ateur: ", 0x07);
    Ecrit(1, 10, "Moi", 0x0A);
    Ecrit(3, 0, "\xC0> ", 0x0F);
    Ecrit(3, 78, " ", 0x10);  // a blue space shows
    // An attribute holds the background in its high digit and the colour in its low one: 1F is
    // bright white (97) on blue (44). An escape is written where the attribute changes, and
    // attribute 07 is printed with none. On the fourth line the text ends at column 3, so 75 plain
    // spaces lead to the blue one at column 78. The blank third line stays as an empty line
    // because something follows it.
    EXPECT_EQ(frontal::EcranEnAnsi(M()),
              "\x1b[0;97;44mVizlot\x1b[0;37;44m v\x1b[0;93;44m0.1.0\x1b[0m\n"
              "Créateur: \x1b[0;92;40mMoi\x1b[0m\n"
              "\n"
              "\x1b[0;97;40m└> \x1b[0m" +
                  std::string(75, ' ') + "\x1b[0;30;44m \x1b[0m\n");
}

// ---------------------------------------------------------------- the title

class Titre : public AvecMachine {};

TEST_F(Titre, NamesTheCurrentDirectoryOrTheFileGivenToTheRunningProgramInUtf8) {
    // The directory is made on the host under its UTF-8 name and entered below by its code page
    // 437 name, where 90h is É and 82h is é. The title has to turn it back into UTF-8.
    dossier_.Repertoire("\u00C9t\u00E9");
    std::string depart;
    ASSERT_EQ(M().LesDisques().RepertoireCourant(0, depart), 0);
    ASSERT_EQ(M().LesDisques().ChangeRepertoire("C:\\" + depart + "\\\x90t\x82"), 0);
    const std::string ici = "C:\\" + pc::Cp437VersHote(depart) + "\\\u00C9t\u00E9";
    EXPECT_EQ(frontal::TitreFenetre(M()), "Vizlot - " + ici + " - 80x25 text");

    struct Cas {
        const char* queue;
        std::string lieu;
    };
    // The first argument that is not a switch is the file, before or after /p. Quotes are dropped
    // and keep a space within the name. A relative name is joined to the current directory, one
    // that starts with a backslash gets the current drive, and one with its own drive is left as
    // it is.
    const Cas cas[] = {
        {"", ici},
        {"MOTIF.BMP /p", ici + "\\MOTIF.BMP"},
        {"/p \"A B\x82.GIF\"", ici + "\\A B\u00E9.GIF"},
        {"D:\\X\\Y.PCX /p", "D:\\X\\Y.PCX"},
        {"\\Y.TGA", "C:\\Y.TGA"},
    };
    // The table relies on this change: with the first program's PSP in place the title was the
    // directory alone, and now the command tail written for each row decides it. An empty tail
    // falls back to the directory.
    M().Etat().dos.psp = pc::SegmentPspEnfant;  // a child runs
    for (const Cas& c : cas) {
        M().LeDos().EcritQueue(c.queue);
        EXPECT_EQ(frontal::TitreFenetre(M()), "Vizlot - " + c.lieu + " - 80x25 text") << c.queue;
    }
}

// ---------------------------------------------------------------- the real window

// A stand-in system: a few colours, then each key read shown (its word on
// the screen, the cursor after it) and printed, until Esc ends with 3.
void PlaceCurseur(int ligne, int colonne) {
    const int position = ligne * 80 + colonne;
    plateforme::EcritPortMot(0x3D4, static_cast<uint16_t>(0x0E | ((position >> 8) << 8)));
    plateforme::EcritPortMot(0x3D4, static_cast<uint16_t>(0x0F | ((position & 0xFF) << 8)));
    // The BIOS keeps its own copy of the cursor's place at 0040:0050, the column first and then
    // the line. Both are set, so that the card and the BIOS data agree.
    plateforme::EcritOctet({0x0040, 0x50}, static_cast<uint8_t>(colonne));
    plateforme::EcritOctet({0x0040, 0x51}, static_cast<uint8_t>(ligne));
}

void SystemeEssai() {
    Ecrit(0, 0, "Vizlot", 0x1F);
    Ecrit(0, 6, " v", 0x17);
    Ecrit(0, 8, "0.1.0", 0x1E);
    Ecrit(1, 0, "\xC0> \xDB\xB1 Cr\202ateur", 0x4E);
    PlaceCurseur(2, 0);
    for (int n = 0;; n = (n + 1) % (16 * 22)) {
        plateforme::Registres r;
        r.ah(0x00);
        plateforme::Interruption(0x16, r);
        char mot[8];
        std::snprintf(mot, sizeof mot, "%04X", r.ax());
        Ecrit(2 + n / 16, (n % 16) * 5, mot, 0x0A);
        // The cursor goes just after the word's four digits. For the last word of a line that is
        // 15 * 5 + 4 = 79, still on the same line.
        PlaceCurseur(2 + n / 16, (n % 16) * 5 + 4);
        std::printf("%s\n", mot);
        // Standard output is a file in these tests, so it is buffered in blocks. Flushing after
        // each word puts it in the file before the next key is waited for, however the run ends.
        std::fflush(stdout);
        if (r.al() == 0x1B) plateforme::TermineProcessus(3);
    }
}

std::string Chemin(const char* outil) {
    const char* path = std::getenv("PATH");
    std::string dossiers = path != nullptr ? path : "/usr/bin:/bin";
    // The bound includes the end of the string, so that an empty last entry is tried as well; an
    // empty entry means the current directory, as it does for a shell. An empty result means that
    // the tool was not found in PATH, and the fixtures then skip the test.
    for (std::size_t debut = 0; debut <= dossiers.size();) {
        std::size_t fin = dossiers.find(':', debut);
        if (fin == std::string::npos) fin = dossiers.size();
        const fs::path p = fs::path(dossiers.substr(debut, fin - debut)) / outil;
        if (access(p.c_str(), X_OK) == 0) return p.string();
        debut = fin + 1;
    }
    return "";
}

// A child process, killed if it still runs at the end.
class Processus {
public:
    Processus() = default;
    explicit Processus(pid_t pid) : pid_(pid) {}
    // One object alone holds a pid. The source is left with -1, so its destructor does nothing and
    // the child is not ended when a temporary goes away.
    Processus(Processus&& autre) noexcept : pid_(autre.pid_) { autre.pid_ = -1; }
    Processus& operator=(Processus&& autre) noexcept {
        // Swapping hands the child held until now to the source object, whose destructor then ends
        // it; assigning over a running child does not lose it.
        std::swap(pid_, autre.pid_);
        return *this;
    }
    ~Processus() {
        // This guard matters beyond saving a call: kill() takes 0 as the caller's whole process
        // group and -1 as every process it may signal. A failed fork, a moved object and a child
        // already waited for all come here with -1.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);  // Xvfb then removes its lock and socket
        if (Attend(2s) >= 0) return;
        // The last resort for a child that did not end within the two seconds. SIGKILL cannot be
        // ignored, so the wait that follows needs no limit, and it leaves no zombie behind.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // True as long as a pid is held. A child that has ended but was not yet waited for still
    // counts.
    bool Vivant() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // To be called only while a child is held, that is before Attend has returned a status; there
    // is no test of the pid here as there is in the destructor.
    void Signale(int signal) const { kill(pid_, signal); }
    // The exit status, or -1 when it still runs after the delay.
    int Attend(std::chrono::milliseconds delai) {
        const int statut = processus::AttendFin(pid_, delai);
        // The pid is dropped with the status: the system may give the number to another process,
        // which the destructor would then signal. After a timeout it is kept, so Attend can be
        // called again.
        if (statut >= 0) pid_ = -1;
        return statut;
    }

private:
    pid_t pid_ = -1;
};

// Where a child's standard output and error go (-1: nowhere, and the
// test's own standard error).
struct Sorties {
    int sortie = -1;
    int erreurs = -1;
};

// With `environnement` added to this process's environment.
Processus Demarre(const std::vector<std::string>& arguments, Sorties sorties,
                  const std::vector<std::string>& environnement = {}) {
    using processus::Flux;
    processus::Lancement lancement;
    lancement.commande = arguments;
    // A descriptor of -1 chooses the default for each stream, and the two differ: output is thrown
    // away, while errors stay visible with the test's own.
    lancement.sortie = sorties.sortie >= 0 ? Flux::Descripteur(sorties.sortie) : Flux::Nul();
    lancement.erreurs = sorties.erreurs >= 0 ? Flux::Descripteur(sorties.erreurs) : Flux::Herite();
    lancement.variables = environnement;
    return Processus(processus::Demarre(lancement));
}

// The stand-in system under the front-end, in a child of this test.
Processus DemarreEssai(const std::vector<std::string>& arguments, Sorties sorties) {
    // Text still in the stdio buffers would be copied by fork() and could come out twice, once
    // from each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    // The parent leaves here. A failed fork gives -1, which Processus holds as no child at all.
    if (pid != 0) return Processus(pid);
    const int vide = open("/dev/null", O_RDWR);
    dup2(vide, STDIN_FILENO);
    dup2(sorties.sortie >= 0 ? sorties.sortie : vide, STDOUT_FILENO);
    if (sorties.erreurs >= 0) dup2(sorties.erreurs, STDERR_FILENO);
    std::vector<std::string> copie = {"vizlot"};
    copie.insert(copie.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `copie`, which must not be changed or grown from here on.
    // The null pointer added after them ends the list, as for main().
    for (std::string& a : copie) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    frontal::InstalleFenetre(frontal::LanceFenetre);
    // _exit and not exit: this child is a copy of the test program, and must not run the exit
    // handlers and static destructors that belong to the parent, nor return into the test.
    _exit(frontal::Lance(static_cast<int>(copie.size()), argv.data(), SystemeEssai));
}

// A terminal for a child's standard error: what it prints there, '\r' left out.
class Terminal {
public:
    Terminal() {
        // The master side does not block, so that Lit can stop when there is nothing more to read,
        // and O_NOCTTY keeps the pair from becoming the test's controlling terminal. If a step
        // fails, Esclave() gives -1, which Sorties takes as no redirection.
        maitre_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (maitre_ >= 0 && grantpt(maitre_) == 0 && unlockpt(maitre_) == 0) {
            esclave_ = open(ptsname(maitre_), O_RDWR | O_NOCTTY);
        }
    }
    ~Terminal() {
        if (esclave_ >= 0) close(esclave_);
        if (maitre_ >= 0) close(maitre_);
    }
    int Esclave() const { return esclave_; }
    std::string Lit() {
        // Returns what has come since the last call and does not wait for more, so the tests call
        // it once the child has ended. The terminal turns each "\n" into "\r\n"; dropping the '\r'
        // lets the text be compared with plain lines.
        std::string texte;
        char bloc[4096];
        ssize_t n;
        while ((n = read(maitre_, bloc, sizeof bloc)) > 0) texte.append(bloc, static_cast<std::size_t>(n));
        std::erase(texte, '\r');
        return texte;
    }

private:
    int maitre_ = -1;
    int esclave_ = -1;
};

bool Attend(const fs::path& fichier, std::chrono::milliseconds delai) {
    return processus::AttendQue([&] { return fs::exists(fichier); }, delai, 20ms);
}

std::string Numero(int n) {
    // Snapshots are numbered with at least four digits, so 11 gives "0011", to which the callers
    // add .json or .png.
    char nom[8];
    std::snprintf(nom, sizeof nom, "%04d", n);
    return nom;
}

Image LitPng(const fs::path& chemin) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    // A file that is missing or unreadable gives an empty image, not an error. MemeImage and
    // Proche report it as "no picture", so a retry loop can simply try again.
    if (!png_image_begin_read_from_file(&png, chemin.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> octets(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, octets.data(), 0, nullptr)) return image;
    image = {static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::size_t i = 0; i + 2 < octets.size(); i += 3) {
        image.pixels.push_back((uint32_t{octets[i]} << 16) | (uint32_t{octets[i + 1]} << 8) | octets[i + 2]);
    }
    return image;
}

// A binary PPM as ImageMagick writes it.
Image LitPpm(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::string magie;
    int largeur = 0, hauteur = 0, maximum = 0;
    f >> magie >> largeur >> hauteur >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Left in place, it would be
    // read as the first red component and shift all those after it by one.
    f.get();
    Image image;
    // With a maximum of 255 each component is one byte, which the size computed below counts on.
    // Any other kind of PPM gives an empty image.
    if (!f || magie != "P6" || maximum != 255) return image;
    std::vector<char> octets(static_cast<std::size_t>(largeur) * hauteur * 3);
    if (!f.read(octets.data(), static_cast<std::streamsize>(octets.size()))) return image;
    image = {largeur, hauteur, {}};
    for (std::size_t i = 0; i < octets.size(); i += 3) {
        // The bytes go through uint8_t first because char may be signed: F0h would otherwise widen
        // to FFFFFFF0h and spoil the components beside it.
        image.pixels.push_back((uint32_t{static_cast<uint8_t>(octets[i])} << 16) |
                               (uint32_t{static_cast<uint8_t>(octets[i + 1])} << 8) |
                               static_cast<uint8_t>(octets[i + 2]));
    }
    return image;
}

// A frame's pixels, a cell excepted, against the window's picture: each
// frame pixel a block of fx by fy window pixels, the window just that size.
struct Masque {
    // In pixels of the frame, not of the window. The default has no width and no height, so it
    // covers nothing and the whole picture is compared.
    int x = 0, y = 0, largeur = 0, hauteur = 0;
    bool Couvre(int px, int py) const { return px >= x && px < x + largeur && py >= y && py < y + hauteur; }
};

::testing::AssertionResult MemeImage(const Image& trame, const Image& capture, int fx, int fy, Masque masque) {
    // Tested before the sizes: two pictures that both failed to load are each 0 by 0 and would
    // otherwise pass as equal.
    if (trame.pixels.empty() || capture.pixels.empty()) return ::testing::AssertionFailure() << "no picture";
    if (capture.largeur != trame.largeur * fx || capture.hauteur != trame.hauteur * fy) {
        return ::testing::AssertionFailure() << "the window is " << capture.largeur << "x" << capture.hauteur;
    }
    for (int y = 0; y < capture.hauteur; ++y) {
        for (int x = 0; x < capture.largeur; ++x) {
            // Dividing by the factors gives the frame pixel that a window pixel belongs to. With
            // blocks of 5 by 6, window pixel (12, 13) shows frame pixel (2, 2). The size check
            // above keeps these indexes within the frame.
            if (masque.Couvre(x / fx, y / fy)) continue;
            const uint32_t attendu = trame.pixels[static_cast<std::size_t>(y / fy) * trame.largeur + x / fx];
            const uint32_t vu = capture.pixels[static_cast<std::size_t>(y) * capture.largeur + x];
            if (attendu != vu) {
                char texte[160];
                std::snprintf(texte, sizeof texte, "window pixel (%d, %d) is %06X, frame pixel (%d, %d) is %06X", x, y,
                              vu, x / fx, y / fy, attendu);
                return ::testing::AssertionFailure() << texte;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A 24-bit BMP of blocks of 7 by 5 pixels in changing colours: any error
// of place, size or filtering shows.
std::string Bmp24(int largeur, int hauteur) {
    // Writes the low bytes of a number, the least significant first, as BMP stores them: 54 on
    // four bytes becomes 36 00 00 00.
    auto mot = [](std::string& o, uint32_t v, int octets) {
        for (int i = 0; i < octets; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Each row of a BMP is padded to a multiple of four bytes: 7 pixels take 21 bytes and a row of
    // 24, while 800 pixels take 2400 and need no padding.
    const int rang = (largeur * 3 + 3) / 4 * 4;
    std::string o = "BM";
    // 54 is where the pixels start: 14 bytes of file header and 40 of picture header. The same
    // number is written again below as the offset of the pixels.
    mot(o, static_cast<uint32_t>(54 + rang * hauteur), 4);
    mot(o, 0, 4);
    mot(o, 54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(largeur), static_cast<uint32_t>(hauteur)}) mot(o, v, 4);
    mot(o, 1, 2);
    mot(o, 24, 2);
    for (int i = 0; i < 6; ++i) mot(o, 0, 4);
    // A positive height means that the rows are stored from the bottom up, so the last line is
    // written first.
    for (int y = hauteur - 1; y >= 0; --y) {
        for (int x = 0; x < largeur; ++x) {
            // The parity of this sum alternates light and dark blocks like a chessboard. The
            // exclusive or then mixes in red growing with x and blue growing with y, so blocks far
            // apart differ in colour too and a shifted picture does not match by luck.
            const int bloc = x / 7 + y / 5;
            mot(o,
                (bloc % 2 != 0 ? 0xF0F0F0u : 0x101010u) ^
                    static_cast<uint32_t>((x * 255 / largeur) << 16 | (y * 255 / hauteur)),
                3);
        }
        o.append(static_cast<std::size_t>(rang - largeur * 3), '\0');
    }
    return o;
}

// The frame scaled as the window does: each pixel repeated a whole number
// of times to just above the size, then a linear filter down to it.
Image Agrandie(const Image& trame, int largeur, int hauteur) {
    // The quotients are rounded up: 800 pixels to 1280 give a factor of 2, hence 1600 pixels, and
    // `ex` is 1600 / 1280 = 1.25 of them for each pixel drawn. When the picture shrinks the factor
    // is 1 and the filter alone does the work.
    const int fx = (largeur + trame.largeur - 1) / trame.largeur, fy = (hauteur + trame.hauteur - 1) / trame.hauteur;
    const double ex = static_cast<double>(trame.largeur * fx) / largeur,
                 ey = static_cast<double>(trame.hauteur * fy) / hauteur;
    // Reads the enlarged picture without building it: the coordinates are in its pixels, and the
    // division finds the frame pixel that each block repeats. The clamp is needed at the far edge,
    // where the neighbour x0 + 1 can lie one past the last pixel, as it does when the sizes match.
    auto source = [&](int x, int y, int decalage) {
        x = std::clamp(x, 0, trame.largeur * fx - 1);
        y = std::clamp(y, 0, trame.hauteur * fy - 1);
        return (trame.pixels[static_cast<std::size_t>(y / fy) * trame.largeur + x / fx] >> decalage) & 0xFF;
    };
    Image image{largeur, hauteur, std::vector<uint32_t>(static_cast<std::size_t>(largeur) * hauteur)};
    for (int y = 0; y < hauteur; ++y) {
        const double sy = (y + 0.5) * ey - 0.5;
        const int y0 = static_cast<int>(std::floor(sy));
        const double py = sy - y0;
        for (int x = 0; x < largeur; ++x) {
            const double sx = (x + 0.5) * ex - 0.5;
            const int x0 = static_cast<int>(std::floor(sx));
            const double px = sx - x0;
            uint32_t pixel = 0;
            // Each component is blended on its own, across on the two lines and then between them,
            // and rounded once at the end.
            for (int decalage : {16, 8, 0}) {
                const double haut = source(x0, y0, decalage) * (1 - px) + source(x0 + 1, y0, decalage) * px;
                const double bas = source(x0, y0 + 1, decalage) * (1 - px) + source(x0 + 1, y0 + 1, decalage) * px;
                pixel |= static_cast<uint32_t>(std::lround(haut * (1 - py) + bas * py)) << decalage;
            }
            image.pixels[static_cast<std::size_t>(y) * largeur + x] = pixel;
        }
    }
    return image;
}

// Two pictures of one size that differ by at most `ecart` in any component.
::testing::AssertionResult Proche(const Image& attendue, const Image& vue, int ecart) {
    if (attendue.pixels.empty() || vue.pixels.empty()) return ::testing::AssertionFailure() << "no picture";
    if (vue.largeur != attendue.largeur || vue.hauteur != attendue.hauteur) {
        return ::testing::AssertionFailure() << "the window is " << vue.largeur << "x" << vue.hauteur;
    }
    for (std::size_t i = 0; i < vue.pixels.size(); ++i) {
        for (int decalage : {16, 8, 0}) {
            // Components are compared one by one: a single step of red is 65536 in the packed
            // pixel, so a tolerance on the whole value would mean nothing.
            const int a = static_cast<int>((attendue.pixels[i] >> decalage) & 0xFF);
            const int v = static_cast<int>((vue.pixels[i] >> decalage) & 0xFF);
            if (std::abs(a - v) <= ecart) continue;
            char texte[160];
            std::snprintf(texte, sizeof texte, "window pixel (%zu, %zu) is %06X, expected %06X", i % vue.largeur,
                          i / vue.largeur, vue.pixels[i], attendue.pixels[i]);
            return ::testing::AssertionFailure() << texte;
        }
    }
    return ::testing::AssertionSuccess();
}

std::string Lit(const fs::path& chemin) { return essai::LitFichier(chemin); }

std::string SansEchappements(const std::string& texte) {
    std::string vu;
    // Skips from each escape character to the next 'm', which ends a colour sequence. This fits
    // text whose only escapes are colours; any other sequence would take the text after it along,
    // up to the next 'm'. An escape that is never closed ends the result there.
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] != '\x1b') vu += texte[i];
        else if ((i = texte.find('m', i)) == std::string::npos) break;
    }
    return vu;
}

// An X server of our own, on a free display, large enough for the text
// screen at factor 5.
class SousXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of this list matters: Outil picks its program by index. 1 is xdotool, 2
        // import, 3 timeout, 4 xwininfo and 5 xprop; a new tool goes at the end.
        for (const char* outil : {"Xvfb", "xdotool", "import", "timeout", "xwininfo", "xprop"}) {
            outils_.push_back(Chemin(outil));
            if (outils_.back().empty()) GTEST_SKIP() << outil << " is not installed";
        }
        int tube[2];
        // Both ends are made to close in any program started, and then the write end alone is
        // opened up again for Xvfb. The read end stays with the test.
        ASSERT_EQ(pipe2(tube, O_CLOEXEC), 0);
        fcntl(tube[1], F_SETFD, 0);  // Xvfb writes its display number there
        xvfb_ = Demarre(
            {outils_[0], "-displayfd", std::to_string(tube[1]), "-screen", "0", "3300x2500x24", "-nolisten", "tcp"},
            {-1, silence_});
        // The test's own copy of the write end must go before the read below. Otherwise an Xvfb
        // that fails to start would never give an end of file, and the read would wait for ever
        // instead of leaving `numero` empty.
        close(tube[1]);
        std::string numero;
        char c;
        while (read(tube[0], &c, 1) == 1 && c != '\n') numero += c;
        close(tube[0]);
        ASSERT_FALSE(numero.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", (":" + numero).c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
    }
    void TearDown() override {
        ::unsetenv("DISPLAY");
        // The X server is not stopped here: the destructor of xvfb_ does that when the fixture
        // goes away, after this method.
        close(silence_);
    }

    // A tool with its arguments, bounded in time; its standard output.
    std::string Outil(int outil, std::vector<std::string> arguments) {
        // Builds "timeout 20 tool arguments...", with timeout itself as the program run. A tool
        // that hangs, such as a search for a window that never appears, is ended after 20 seconds
        // with a status other than 0, which fails the check below.
        arguments.insert(arguments.begin(), {"20", outils_[outil]});
        const essai::Resultat r = essai::Lance(arguments, ".", outils_[3]);
        EXPECT_EQ(r.statut, 0) << outils_[outil] << ": " << r.erreurs;
        return r.sortie;
    }
    // The window of a process, found by its name (WM_NAME) as a person's
    // tools find it; it must be that process's.
    std::string Fenetre(const Processus& p) {
        // --sync waits until a window matches, so this also serves to wait for the program to open
        // one. The search may print several ids, one to a line, and the first is kept.
        std::string id = Outil(1, {"search", "--sync", "--onlyvisible", "--name", "^Vizlot - "});
        id = id.substr(0, id.find('\n'));
        EXPECT_EQ(Outil(1, {"getwindowpid", id}), std::to_string(p.Pid()) + "\n");
        return id;
    }
    // WM_NAME as its type and its bytes: "STRING Vizlot - ...".
    std::string NomIcccm(const std::string& id) {
        // The format asks xprop for the name as hexadecimal bytes, so bytes outside ASCII arrive
        // as they are stored. The first word of the output holds the type in parentheses, the
        // others one byte each; std::stoi reads "0x56," and stops at the comma.
        std::istringstream texte(Outil(5, {"-id", id, "-f", "WM_NAME", "8x", " $0+", "WM_NAME"}));
        std::string type, octet, nom;
        texte >> type;
        while (texte >> octet) nom += static_cast<char>(std::stoi(octet, nullptr, 16));
        return type.substr(type.find('(') + 1, type.find(')') - type.find('(') - 1) + " " + nom;
    }
    frontal::Rectangle Geometrie(const std::string& id) {
        const std::string texte = Outil(4, {"-id", id});
        auto valeur = [&](const std::string& nom) {
            // The number follows its label, after blanks that atoi skips. A label that is not
            // found gives -1, which as a width or a height matches no expected window.
            const std::size_t i = texte.find(nom);
            return i == std::string::npos ? -1 : std::atoi(texte.c_str() + i + nom.size());
        };
        return {valeur("Absolute upper-left X:"), valeur("Absolute upper-left Y:"), valeur("Width:"),
                valeur("Height:")};
    }
    // The window's geometry once it is `attendue`.
    ::testing::AssertionResult Occupe(const std::string& id, frontal::Rectangle attendue) {
        // A window is moved and resized some time after it was asked for, so the geometry is read
        // again until it fits. The failure message gives the last one seen.
        return Enfin([&] {
            const frontal::Rectangle g = Geometrie(id);
            if (g.x == attendue.x && g.y == attendue.y && g.largeur == attendue.largeur &&
                g.hauteur == attendue.hauteur) {
                return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure()
                   << "the window is " << g.largeur << "x" << g.hauteur << "+" << g.x << "+" << g.y;
        });
    }
    // The window's title once it is `attendu`.
    ::testing::AssertionResult Intitule(const std::string& id, const std::string& attendu) {
        return Enfin([&] {
            std::string titre = Outil(1, {"getwindowname", id});
            if (!titre.empty() && titre.back() == '\n') titre.pop_back();
            if (titre == attendu) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the title is " << titre;
        });
    }
    Image Capture(const std::string& id) {
        const fs::path capture = captures_.Chemin() / "fenetre.ppm";
        // The same file is written over by each capture. A depth of 8 gives components of one
        // byte, the only kind LitPpm accepts.
        Outil(2, {"-window", id, "-depth", "8", "ppm:" + capture.string()});
        return LitPpm(capture);
    }
    void Touches(const std::vector<std::string>& touches) {
        // No window is named, so xdotool types as a keyboard would and the keys go to whichever
        // window has the focus. The delay keeps them 40 ms apart.
        std::vector<std::string> arguments = {"key", "--delay", "40"};
        arguments.insert(arguments.end(), touches.begin(), touches.end());
        Outil(1, arguments);
    }
    // Screenshots of the window until one shows the frame (the picture
    // follows the screen within a few frames).
    ::testing::AssertionResult MontreEnfin(const std::string& id, const Image& trame, int fx, int fy, Masque masque) {
        return Enfin([&] { return MemeImage(trame, Capture(id), fx, fy, masque); });
    }
    // A check of the window, again until it passes or 10 seconds have gone.
    template <typename Verification>
    static ::testing::AssertionResult Enfin(Verification verification) {
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        // The result of each try is kept in `r` on purpose: when time runs out, the caller gets
        // the message of the last try and not a bare failure.
        processus::AttendQue([&] { return static_cast<bool>(r = verification()); }, 10s, 50ms);
        return r;
    }

    std::vector<std::string> outils_;
    const int silence_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Processus xvfb_;
    DossierTemporaire captures_;
};

TEST_F(SousXvfb, TextScreenAndKeysAsHeadlessThenTheLastScreenOnTheTerminal) {
    DossierTemporaire sansEcran, fenetre, sorties;
    // The same keys are typed by hand further down, so both lists must change together. raw:2E03
    // is the word of Ctrl+C, which the window run types as such.
    const std::string touches = "Home,Up,a,A,raw:2E03,F1,Tab,Backspace,Space,Del,Esc";
    {
        const int sortie = open((sorties.Chemin() / "sans").c_str(), O_WRONLY | O_CREAT, 0600);
        Processus p =
            DemarreEssai({"--headless", "--keys", touches, "--snapshots", sansEcran.Chemin().string()}, {sortie, -1});
        close(sortie);
        ASSERT_EQ(p.Attend(20s), 3);
    }
    const int sortie = open((sorties.Chemin() / "fenetre").c_str(), O_WRONLY | O_CREAT, 0600);
    Terminal terminal;
    Processus p =
        DemarreEssai({"--scale", "5", "--snapshots", fenetre.Chemin().string()}, {sortie, terminal.Esclave()});
    close(sortie);
    const std::string id = Fenetre(p);
    Touches({"Home", "Up", "a", "shift+a", "ctrl+c", "F1", "Tab", "BackSpace", "space", "Delete"});
    // Snapshot 1 is the screen before any key, and each key adds one, so the ten keys above lead
    // to number 11. Esc is held back until the picture has been compared.
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(11) + ".json"), 10s));

    const essai::Instantane dernier = essai::LitInstantane(sansEcran.Chemin(), 11);
    const Masque curseur{dernier.colonne * 8, dernier.ligne * 16, 8, 16};
    // 640x400 at 4:3 and factor 5: blocks of 5 by 6.
    EXPECT_TRUE(MontreEnfin(id, LitPng(sansEcran.Chemin() / (Numero(11) + ".png")), 5, 6, curseur));

    // Alt+Enter goes to full screen and back and belongs to the window. Had the system received
    // it, its word would be in the output and the comparison with the headless run would fail.
    Touches({"alt+Return", "alt+Return", "Escape"});
    EXPECT_EQ(p.Attend(20s), 3);
    EXPECT_EQ(Lit(sorties.Chemin() / "fenetre"), Lit(sorties.Chemin() / "sans"));
    const std::string terminalVu = terminal.Lit();
    EXPECT_NE(terminalVu.find("\x1b[0;97;44mVizlot\x1b[0;37;44m v\x1b[0;93;44m0.1.0\x1b[0m\n"), std::string::npos)
        << terminalVu;
    // The words are green and the gaps between them are not, so the colours are taken out first.
    // Finding the "\n" right after 011B also shows that the blank end of the line was left out.
    EXPECT_NE(SansEchappements(terminalVu).find("4700 4800 1E61 1E41 2E03 3B00 0F09 0E08 3920 5300 011B\n"),
              std::string::npos)
        << terminalVu;
}

TEST_F(SousXvfb, ClosingTheWindowEndsTheRunWithStatus0) {
    DossierTemporaire fenetre;
    Processus p = DemarreEssai({"--scale", "1", "--snapshots", fenetre.Chemin().string()}, {});
    // Called for what it checks, not for the id: it waits for the window and makes sure that it
    // belongs to this process.
    Fenetre(p);
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(1) + ".json"), 10s));
    p.Signale(SIGTERM);  // SDL turns it into the same quit event as the close button
    EXPECT_EQ(p.Attend(20s), 0);
    EXPECT_TRUE(fs::exists(fenetre.Chemin() / (Numero(2) + ".json")));  // the last snapshot, as headless
}

// The browser itself: the list with a moved highlight, then the credits,
// which are all the terminal gets (the mode's line goes to the window).
TEST_F(SousXvfb, BrowserListAsHeadlessAndOnTheTerminalOnlyTheCredits) {
    DossierTemporaire images, visionneuse, sansEcran, fenetre;
    for (const char* nom : {"alpha.bmp", "beta.gif", "gamma.pcx", "delta.tga"}) images.Fichier(nom);
    images.Repertoire("sous");
    visionneuse.Fichier("Monstra.exe", "#!/bin/sh\nexit 0\n");
    fs::permissions(visionneuse.Chemin() / "Monstra.exe", fs::perms::owner_all);
    const std::vector<std::string> communs = {"--mount", "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.Chemin().string()};
    // Keeps the order of the command line: the program, the options of this run, the mount shared
    // by both runs, and the directory to show at the end.
    auto arguments = [&](std::vector<std::string> autres) {
        autres.insert(autres.begin(), VIZLOT_BINAIRE);
        autres.insert(autres.end(), communs.begin(), communs.end());
        autres.push_back(images.Chemin().string());
        return autres;
    };
    {
        Processus p = Demarre(
            arguments({"--headless", "--keys", "Down,Down,Esc", "--snapshots", sansEcran.Chemin().string()}), {});
        ASSERT_EQ(p.Attend(20s), 0);
    }
    // Two moves after the first screen make the list snapshot 3, and the Esc that leaves the
    // browser makes the credits snapshot 4, read further down. The list must be a graphic screen,
    // or the comparison would prove nothing.
    const essai::Instantane liste = essai::LitInstantane(sansEcran.Chemin(), 3);
    ASSERT_FALSE(liste.texte || liste.largeur == 0) << "the headless run shows no list";

    Terminal terminal;
    // Mesa and D-Bus, which SDL loads for a real display, leak at exit.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Output and errors both go to the terminal, so a stray line on either of them would show
    // before the credits.
    Processus p = Demarre(arguments({"--scale", "2", "--snapshots", fenetre.Chemin().string()}),
                          {terminal.Esclave(), terminal.Esclave()},
                          {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"});
    const std::string id = Fenetre(p);
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(1) + ".json"), 10s));
    Touches({"Down", "Down"});
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(3) + ".json"), 10s));
    EXPECT_TRUE(MontreEnfin(id, LitPng(sansEcran.Chemin() / (Numero(3) + ".png")), 2, 2, {}));

    Touches({"Escape"});
    EXPECT_EQ(p.Attend(20s), 0);
    const essai::Instantane credits = essai::LitInstantane(sansEcran.Chemin(), 4);
    ASSERT_TRUE(credits.texte);
    const std::string vu = SansEchappements(terminal.Lit());
    std::string attendu;
    for (int ligne = 0; ligne < 4; ++ligne) {
        std::string texte = credits.lignes[static_cast<std::size_t>(ligne)];
        // Takes off the blanks at the end of the line. On a line of blanks alone the search gives
        // npos, and npos + 1 is 0, so the whole line goes.
        texte.erase(texte.find_last_not_of(' ') + 1);
        attendu += texte + "\n";
    }
    // Compared from the very first character: a line printed before the credits fails the test.
    // What may follow them is not checked.
    EXPECT_EQ(vu.substr(0, attendu.size()), attendu) << vu;
}

// An 800x600 picture in a 1280x960 window fills it: blocks of 2, then a
// linear filter down to 1.6. The title names the directory (in UTF-8, and
// in Latin-1 in WM_NAME), then the file the viewer shows.
TEST_F(SousXvfb, TheViewersPictureFillsTheWindowAndTheTitleSaysWhereItIs) {
    DossierTemporaire images, sansEcran;
    images.Fichier("\u00C9t\u00E9/motif.bmp", Bmp24(800, 600));
    const fs::path ete = images.Chemin() / "\u00C9t\u00E9";
    const std::string visionneuse = std::string(VIZLOT_DOSSIER_VISIONNEUSE) + "/Monstra.exe";
    {
        // The reference is the frame that the viewer itself draws without a window. The browser
        // run below has to show that same frame through a window.
        Processus p = Demarre({visionneuse, "--headless", "--keys", "Esc", "--snapshots", sansEcran.Chemin().string(),
                               (ete / "motif.bmp").string()},
                              {});
        ASSERT_EQ(p.Attend(20s), 0);
    }
    const Image trame = LitPng(sansEcran.Chemin() / (Numero(1) + ".png"));
    ASSERT_EQ(trame.largeur, 800);

    const char* asan = std::getenv("ASAN_OPTIONS");
    Processus p = Demarre({VIZLOT_BINAIRE, ete.string()}, {},
                          {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"});
    const std::string id = Fenetre(p);
    // Drive C: stands for the root of the host's files here, so the title has the host path with
    // its slashes turned round.
    std::string dos = ete.string();
    std::replace(dos.begin(), dos.end(), '/', '\\');
    EXPECT_TRUE(Intitule(id, "Vizlot - C:" + dos + " - 640x480x8"));
    std::string latin1;  // É and é, in Latin-1: C3 xx is U+00C0 + (xx - 80h)
    for (std::size_t i = 0; i < dos.size(); ++i) {
        const bool c3 = static_cast<unsigned char>(dos[i]) == 0xC3 && i + 1 < dos.size();
        // The second byte of the pair is consumed by the ++i. É is C3 89, and 89h + 40h is C9h; é
        // is C3 A9, which gives E9h. Bytes other than this pair are copied as they are.
        latin1 += c3 ? static_cast<char>(dos[++i] + 0x40) : dos[i];
    }
    EXPECT_EQ(NomIcccm(id), "STRING Vizlot - C:" + latin1 + " - 640x480x8");
    Outil(1, {"windowsize", id, "1280", "960"});
    // End goes to the last entry of the list, the only file there, and Return opens it. The title
    // checked next proves that the viewer runs before the picture is compared.
    Touches({"End", "Return"});
    EXPECT_TRUE(Intitule(id, "Vizlot - C:" + dos + "\\motif.bmp - 800x600x32"));
    const Image attendue = Agrandie(trame, 1280, 960);
    // A few steps of difference are accepted in each component, since the window's filter need not
    // round as the computation in Agrandie does. An error of place or factor moves whole blocks
    // and goes far beyond 8.
    EXPECT_TRUE(Enfin([&] { return Proche(attendue, Capture(id), 8); }));
    Touches({"Escape"});  // the list again, in the mode the viewer found
    EXPECT_TRUE(Intitule(id, "Vizlot - C:" + dos + " - 640x480x8"));
    Touches({"Escape"});
    EXPECT_EQ(p.Attend(20s), 0);
}

// Where a renderer draws (SDL_RENDER_DRIVER names one; a GPU), the frame
// goes through its textures instead of the window's framebuffer: the
// same picture, the GPU's linear copy of the blocks.
TEST_F(SousXvfb, SdlsOpenGlRendererShowsTheViewersPictureAsTheFramebufferDoes) {
    DossierTemporaire images, sansEcran;
    images.Fichier("motif.bmp", Bmp24(800, 600));
    const std::string visionneuse = std::string(VIZLOT_DOSSIER_VISIONNEUSE) + "/Monstra.exe";
    {
        Processus p = Demarre({visionneuse, "--headless", "--keys", "Esc", "--snapshots", sansEcran.Chemin().string(),
                               (images.Chemin() / "motif.bmp").string()},
                              {});
        ASSERT_EQ(p.Attend(20s), 0);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    Processus p = Demarre(
        {VIZLOT_BINAIRE, images.Chemin().string()}, {},
        {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0", "SDL_RENDER_DRIVER=opengl"});
    const std::string id = Fenetre(p);
    Outil(1, {"windowsize", id, "1280", "960"});
    Touches({"End", "Return"});
    // Both renderers are held to the same computed picture and the same tolerance, so they are
    // compared with each other through it.
    const Image attendue = Agrandie(LitPng(sansEcran.Chemin() / (Numero(1) + ".png")), 1280, 960);
    EXPECT_TRUE(Enfin([&] { return Proche(attendue, Capture(id), 8); }));
    // The first Escape leaves the viewer, the second the browser.
    Touches({"Escape", "Escape"});
    EXPECT_EQ(p.Attend(20s), 0);
}

// Without a window manager, full screen covers the display, and the
// window comes back where it was, at its size.
TEST_F(SousXvfb, FullScreenCoversTheDisplayAndComesBackToTheWindow) {
    const frontal::Rectangle ecran{0, 0, 3300, 2500};
    for (const bool auDepart : {false, true}) {
        SCOPED_TRACE(auDepart ? "--fullscreen" : "Alt+Enter");
        DossierTemporaire instantanes;
        std::vector<std::string> arguments = {"--scale", "1", "--snapshots", instantanes.Chemin().string()};
        if (auDepart) arguments.push_back("--fullscreen");
        Processus p = DemarreEssai(arguments, {});
        const std::string id = Fenetre(p);
        ASSERT_TRUE(Attend(instantanes.Chemin() / (Numero(1) + ".json"), 10s));
        // The 400 lines become 480, and the window sits in the middle of the 3300x2500 screen:
        // (3300 - 640) / 2 = 1330 and (2500 - 480) / 2 = 1010.
        const frontal::Rectangle fenetre{1330, 1010, 640, 480};  // 640x400 at 4:3, centred
        // A start in full screen needs one more Alt+Enter to reach the window; from there both
        // cases follow the same path. It also shows that a window that was never on screen before
        // gets its normal place.
        if (auDepart) {
            EXPECT_TRUE(Occupe(id, ecran));
            Touches({"alt+Return"});
        }
        EXPECT_TRUE(Occupe(id, fenetre));
        Touches({"alt+Return"});
        EXPECT_TRUE(Occupe(id, ecran));
        Touches({"alt+Return"});
        EXPECT_TRUE(Occupe(id, fenetre));
        Touches({"Escape"});
        EXPECT_EQ(p.Attend(20s), 3);
    }
}

// Wayland: Weston's X11 back-end inside our X server (its headless
// back-end has no seat, and SDL 2.26 crashes at start without one), the
// kiosk shell showing our window over its whole output.
class SousWeston : public SousXvfb {
protected:
    void SetUp() override {
        SousXvfb::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that method, so it has to
        // be looked at here before going on without a display.
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string weston = Chemin("weston");
        if (weston.empty()) GTEST_SKIP() << "weston is not installed";
        weston_ = Demarre({weston, "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--socket=vizlot",
                           "--width=1280", "--height=960", "--idle-time=0", "--no-config"},
                          {-1, silence_}, {"XDG_RUNTIME_DIR=" + execution_.Chemin().string()});
        // The lock and the socket appear when Weston is ready for clients; a program started
        // earlier would find no display to connect to.
        ASSERT_TRUE(Attend(execution_.Chemin() / "vizlot.lock", 10s)) << "weston did not start";
        ASSERT_TRUE(Attend(execution_.Chemin() / "vizlot", 10s)) << "weston did not start";
        sortie_ = Outil(1, {"search", "--sync", "--onlyvisible", "--class", "^Weston"});
        sortie_ = sortie_.substr(0, sortie_.find('\n'));
    }
    // The runtime directory and the socket's name together lead SDL to this Weston and to no
    // other. They are given to the child alone, and the X tools of the test keep their own
    // environment.
    std::vector<std::string> Environnement() const {
        return {"XDG_RUNTIME_DIR=" + execution_.Chemin().string(), "WAYLAND_DISPLAY=vizlot", "SDL_VIDEODRIVER=wayland"};
    }

    DossierTemporaire execution_;  // mode 0700, as Wayland wants
    // Declared after the directory, so destroyed before it: Weston ends while its socket's
    // directory still exists. Both go before the X server of the base class, in which Weston has
    // its window.
    Processus weston_;
    std::string sortie_;  // Weston's output, an X window
};

TEST_F(SousWeston, TheBrowserFillsTheOutputAndTakesTheKeysAsHeadless) {
    DossierTemporaire images, sansEcran, fenetre;
    for (const char* nom : {"alpha.bmp", "beta.gif", "gamma.pcx"}) images.Fichier(nom);
    {
        Processus p = Demarre({VIZLOT_BINAIRE, "--headless", "--keys", "Down,Down,Esc", "--snapshots",
                               sansEcran.Chemin().string(), images.Chemin().string()},
                              {});
        ASSERT_EQ(p.Attend(20s), 0);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environnement = Environnement();
    environnement.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
    Processus p = Demarre({VIZLOT_BINAIRE, "--snapshots", fenetre.Chemin().string(), images.Chemin().string()}, {},
                          environnement);
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(1) + ".json"), 10s)) << "no window under Wayland";
    // The keys typed by xdotool reach Weston only if its X window has the focus, and Weston then
    // passes them on to the program it shows.
    Outil(1, {"mousemove", "--window", sortie_, "10", "10"});
    Outil(1, {"windowfocus", sortie_});
    // Until the shell gives our window the keyboard, keys go nowhere.
    const auto limite = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(fenetre.Chemin() / (Numero(2) + ".json")) && std::chrono::steady_clock::now() < limite) {
        Touches({"Down"});
        // Gives a key that was taken the time to show its snapshot before another is sent. One
        // Down too many would move the highlight further than in the headless run.
        Attend(fenetre.Chemin() / (Numero(2) + ".json"), 300ms);
    }
    Touches({"Down"});
    ASSERT_TRUE(Attend(fenetre.Chemin() / (Numero(3) + ".json"), 10s));
    // 640x480 on a 1280x960 output: blocks of 2 by 2; Weston's pointer
    // kept out of the way, in the last corner.
    Outil(1, {"mousemove", "--window", sortie_, "1279", "959"});
    // The window has no X id of its own under Wayland, so the capture is of Weston's whole output.
    // The mask is in frame pixels: from (632, 472), 8 by 8, it covers the window's last 16 by 16
    // pixels, where the pointer was put.
    EXPECT_TRUE(MontreEnfin(sortie_, LitPng(sansEcran.Chemin() / (Numero(3) + ".png")), 2, 2, {632, 472, 8, 8}));
    Touches({"Escape"});
    EXPECT_EQ(p.Attend(20s), 0);
}

// ---------------------------------------------------------------- without a display

// Without a display (and without XDG_RUNTIME_DIR, which libwayland
// complains of), Vizlot's own two lines alone say what to do.
TEST(SansAffichage, NoDisplayPointsToADesktopOrHeadlessAndTheDummyDriverRunsTheSystem) {
    DossierTemporaire sorties, fenetre;
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const char* execution = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied before the variable is removed: the pointer from getenv need not stay
    // valid after a change to the environment.
    const std::string executionAvant = execution != nullptr ? execution : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    {
        const int erreurs = open((sorties.Chemin() / "erreurs").c_str(), O_WRONLY | O_CREAT, 0600);
        Processus p = DemarreEssai({}, {-1, erreurs});
        close(erreurs);
        EXPECT_EQ(p.Attend(20s), 1);
        const std::string texte = Lit(sorties.Chemin() / "erreurs");
        // Searching backwards from position 0 can only match at the start, so nothing may come
        // before this message, not even a warning from a library.
        EXPECT_EQ(texte.rfind("vizlot: no display available (SDL: ", 0), 0u) << texte;
        const std::string conseil =
            ")\nvizlot: start vizlot from a desktop session (X11 or Wayland), or use --headless with --keys and "
            "--snapshots\n";
        // The advice starts with ")\n", so its first newline is one character in. When that is
        // also the first newline of the whole text, SDL's reason fits on one line and the output
        // has exactly two.
        EXPECT_EQ(texte.find('\n'), texte.size() - conseil.size() + 1) << texte;
        EXPECT_TRUE(texte.ends_with(conseil)) << texte;
    }
    // Put back only if it was set before, for the tests that run after this one in the same
    // process.
    if (execution != nullptr) ::setenv("XDG_RUNTIME_DIR", executionAvant.c_str(), 1);
    {
        // The viewer on its own says so with its own name.
        const int erreurs = open((sorties.Chemin() / "visionneuse").c_str(), O_WRONLY | O_CREAT, 0600);
        sorties.Fichier("a.bmp", Bmp24(8, 8));
        Processus p =
            Demarre({std::string(VIZLOT_DOSSIER_VISIONNEUSE) + "/Monstra.exe", (sorties.Chemin() / "a.bmp").string()},
                    {-1, erreurs});
        close(erreurs);
        EXPECT_EQ(p.Attend(20s), 1);
        const std::string texte = Lit(sorties.Chemin() / "visionneuse");
        EXPECT_NE(texte.find("Monstra.exe: no display available (SDL: "), std::string::npos) << texte;
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    const int sortie = open((sorties.Chemin() / "sortie").c_str(), O_WRONLY | O_CREAT, 0600);
    Processus p = DemarreEssai({"--keys", "a,Esc", "--snapshots", fenetre.Chemin().string()}, {sortie, -1});
    close(sortie);
    EXPECT_EQ(p.Attend(20s), 3);
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(Lit(sorties.Chemin() / "sortie"), "1E61\n011B\n");
    // One snapshot for the first screen, one after 'a', and the last one at the end of the run,
    // after Esc.
    EXPECT_EQ(essai::DernierInstantane(fenetre.Chemin()), 3);
}

// The viewer, run by the browser, runs out of keys first, then the browser.
TEST(SansAffichage, EachProgramNamesItselfInItsMessages) {
    DossierTemporaire images;
    images.Fichier("motif.bmp", Bmp24(8, 8));
    // End and Enter are used up to open the picture, so the viewer finds no key left and stops,
    // and the browser stops for the same reason once it is back. That order gives the two lines of
    // the message.
    const essai::Resultat r = essai::Lance({"--headless", "--keys", "End,Enter", images.Chemin().string()});
    EXPECT_EQ(r.statut, 124);
    EXPECT_EQ(r.erreurs, "Monstra.exe: no more keys\nvizlot: no more keys\n");
}

// Whatever the browser shows, a window run ends as the headless run does;
// what it writes on DOS's standard output stays in the window.
TEST(SansAffichage, TheBrowserUnderTheDummyDriverEndsAsHeadless) {
    DossierTemporaire images, sorties;
    images.Fichier("alpha.bmp");
    // Both runs get the same keys and the same directory and differ only in the option and the
    // video driver, so a difference in status or output comes from the window.
    auto run = [&](const std::string& nom, std::vector<std::string> options, const std::string& pilote) {
        options.insert(options.begin(), VIZLOT_BINAIRE);
        options.insert(options.end(), {"--keys", "Down,Esc", images.Chemin().string()});
        const int sortie = open((sorties.Chemin() / nom).c_str(), O_WRONLY | O_CREAT, 0600);
        Processus p = Demarre(options, {sortie, -1}, {"SDL_VIDEODRIVER=" + pilote});
        close(sortie);
        return p.Attend(20s);
    };
    const int statut = run("sans", {"--headless"}, "");
    EXPECT_EQ(run("fenetre", {}, "dummy"), statut);
    EXPECT_EQ(Lit(sorties.Chemin() / "sans"), "640x480x8\r\n");
    EXPECT_EQ(Lit(sorties.Chemin() / "fenetre"), "");
}

}  // namespace

class Rendu : public essai::AvecMachine {
protected:
    frontal::Image EnMode(const std::string& mode) {
        // Starts the machine again in the given mode. Callers that change its memory afterwards
        // have to render once more, since the image returned here shows the screen as it was at
        // the start.
        pc::Configuration configuration;
        configuration.modeDepart = mode;
        Demarre(configuration);
        return frontal::RenduEcran(M(), true);
    }
    uint32_t Pixel(const frontal::Image& image, int x, int y) {
        return image.pixels[static_cast<std::size_t>(y) * image.largeur + x];
    }
};

// One pixel of each format as a person sees it (8 bits through the DAC's
// mask and 6-bit colours).
TEST_F(Rendu, EachPixelFormatAsItsColour) {
    struct Cas {
        const char* mode;
        std::vector<uint8_t> octets;
        uint32_t couleur;
    };
    // In 8 bits, 15h under the mask 0Fh is colour 5, set below to (63, 32, 0). Six bits are
    // widened by repeating their top bits: 32 gives 32 * 4 + 2 = 82h, and 63 gives FFh. The word
    // 4210h is 16 in each of three 5-bit fields, and 16 gives 84h; 8410h has 32 in a 6-bit green,
    // hence 82h there. With 24 and 32 bits blue comes first, and the fourth byte is not shown.
    const Cas cas[] = {
        {"640x480x8", {0x15}, 0xFF8200},
        {"640x480x15", {0x10, 0x42}, 0x848484},
        {"640x480x16", {0x10, 0x84}, 0x848284},
        {"640x480x24", {0x11, 0x22, 0x33}, 0x332211},
        {"640x480x32", {0x11, 0x22, 0x33, 0x44}, 0x332211},
    };
    for (const Cas& c : cas) {
        EnMode(c.mode);
        pc::EtatMachine& etat = M().Etat();
        const pc::DescriptionEcran ecran = M().Video().Ecran();
        ASSERT_FALSE(ecran.texte) << c.mode;
        etat.dac.masque = 0x0F;
        etat.dac.couleurs[5][0] = 63, etat.dac.couleurs[5][1] = 32, etat.dac.couleurs[5][2] = 0;
        std::copy(c.octets.begin(), c.octets.end(), etat.video + 2 * ecran.octetsParLigne + 3 * c.octets.size());
        const frontal::Image image = frontal::RenduEcran(M(), true);
        ASSERT_EQ(image.largeur, 640) << c.mode;
        EXPECT_EQ(Pixel(image, 3, 2), c.couleur) << c.mode;
    }
}

// A line that runs past the card's memory is cut there; the lines after
// it are black.
TEST_F(Rendu, TheCardsMemoryEndsTheFrame) {
    EnMode("640x480x32");
    pc::EtatMachine& etat = M().Etat();
    std::fill(etat.video, etat.video + 8192, uint8_t{0xFF});
    etat.carte.memoireKo = 4;  // 1024 pixels: the first line and 384 of the second
    const frontal::Image image = frontal::RenduEcran(M(), true);
    EXPECT_EQ(Pixel(image, 639, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, 383, 1), 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, 384, 1), 0u);
    EXPECT_EQ(Pixel(image, 0, 2), 0u);
}

// The window draws a copy again only when it shows another picture: the
// last pixel, a DAC entry, the DAC's mask or the cursor changed.
TEST_F(Rendu, TwoCopiesAreTheSamePictureUntilWhatIsSeenChanges) {
    struct Cas {
        const char* quoi;
        std::function<void(pc::EtatMachine&)> change;
        bool curseur = true;
    };
    // Each row changes one thing between the two copies. The last pixel is byte 640 * 480 - 1, as
    // a pixel is one byte in this mode. The cursor row leaves the machine alone and changes only
    // the flag given to the second copy.
    const Cas cas[] = {
        {"nothing", [](pc::EtatMachine&) {}},
        {"the last pixel", [](pc::EtatMachine& e) { e.video[640 * 480 - 1] ^= 1; }},
        {"a DAC entry", [](pc::EtatMachine& e) { e.dac.couleurs[200][2] ^= 1; }},
        {"the DAC's mask", [](pc::EtatMachine& e) { e.dac.masque = 0x7F; }},
        {"the cursor hidden", [](pc::EtatMachine&) {}, false},
    };
    frontal::Equipe seul(1);
    for (const Cas& c : cas) {
        // Starting again for each row undoes the change made by the one before, which both copies
        // would otherwise contain.
        EnMode("640x480x8");
        frontal::Releve avant, apres;
        frontal::Copie(M(), true, avant, seul);
        c.change(M().Etat());
        frontal::Copie(M(), c.curseur, apres, seul);
        // The conversion to std::string makes this a comparison of the texts; between two char
        // pointers it would compare addresses.
        EXPECT_EQ(frontal::MemeImage(avant, apres), c.quoi == std::string("nothing")) << c.quoi;
    }
}

// The window's one pass of blocks and filter gives what blocks of the
// whole factors, scaled down linearly, give; sizes kept or changed alike,
// and the same whether one thread draws it or a team shares its lines.
TEST(Agrandissement, BlocksThenLinearFilterInOnePass) {
    struct Cas {
        int largeur, hauteur, fx, fy, largeurCible, hauteurCible;
    };
    // The factors must be the target size over the frame size, rounded up, because Agrandie works
    // them out that way for the expected picture: 150 / 64 gives 3 and 130 / 40 gives 4.
    const Cas cas[] = {
        {80, 60, 2, 2, 128, 96},   // 800x600 in 1280x960
        {64, 40, 3, 4, 150, 130},  // unequal factors
        {64, 40, 3, 4, 150, 130},  // the same sizes again
        {7, 5, 2, 3, 13, 11},      // a few pixels, odd sizes
        {20, 15, 3, 3, 60, 45},    // whole blocks only
        {100, 75, 1, 1, 64, 48},   // a frame larger than the window
        {40, 300, 1, 1, 40, 100},  // more lines than the team's slices
    };
    // One object serves all the rows, so anything it keeps from one size to the next is put to the
    // test as well.
    frontal::Agrandissement agrandissement;
    frontal::Equipe seul(1), equipe(3);
    for (const Cas& c : cas) {
        Image trame{c.largeur, c.hauteur, {}};
        for (int y = 0; y < c.hauteur; ++y) {
            for (int x = 0; x < c.largeur; ++x)
                trame.pixels.push_back(((x + y) % 2 != 0 ? 0xF0F0F0u : 0x101010u) ^
                                       static_cast<uint32_t>((x * 255 / c.largeur) << 16 | (y * 255 / c.hauteur)));
        }
        // Supplies one line of the frame on request: it fills the buffer it is given and returns
        // it.
        const auto source = [&](int y, uint32_t* ligne) {
            std::copy_n(trame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.largeur, c.largeur, ligne);
            return static_cast<const uint32_t*>(ligne);
        };
        // Each target line is three pixels longer than the picture and filled with a marker
        // colour. The marker found intact after the last pixel shows that the drawing stayed
        // within its line.
        const std::size_t pas = static_cast<std::size_t>(c.largeurCible) + 3;
        std::vector<uint32_t> cibles[2];
        for (int i = 0; i < 2; ++i) {
            cibles[i].assign(pas * c.hauteurCible, 0xABCDEFu);
            // Prepared and drawn twice into separate targets, first by one thread and then by a
            // team of three. The two must be equal to the last bit, markers included.
            agrandissement.Prepare(c.largeur, c.hauteur, c.fx, c.fy, c.largeurCible, c.hauteurCible);
            agrandissement.Dessine(source, cibles[i].data(), pas, i == 0 ? seul : equipe);
        }
        EXPECT_EQ(cibles[0], cibles[1]) << c.largeur << "x" << c.hauteur << " shared out";
        Image vue{c.largeurCible, c.hauteurCible, {}};
        for (int y = 0; y < c.hauteurCible; ++y) {
            const auto ligne = cibles[1].begin() + static_cast<std::ptrdiff_t>(pas) * y;
            vue.pixels.insert(vue.pixels.end(), ligne, ligne + c.largeurCible);
            EXPECT_EQ(ligne[c.largeurCible], 0xABCDEFu) << "past line " << y;
        }
        // One step of tolerance, for the rounding alone; the picture from the team is the one
        // checked, and the other was found equal to it above.
        EXPECT_TRUE(Proche(Agrandie(trame, c.largeurCible, c.hauteurCible), vue, 1))
            << c.largeur << "x" << c.hauteur << " to " << c.largeurCible << "x" << c.hauteurCible;
    }
}

// A team runs every slice of its work once, whatever the count of lines
// against its members, and one work after another.
TEST(Equipe, EachLineOnceAndTheWorkDoneOnReturn) {
    frontal::Equipe equipe(4);
    // The counts sit around the edges: none, fewer lines than members, and one below, at and above
    // the slice of 32. The same team does them all in turn.
    for (const int n : {0, 1, 3, 31, 32, 33, 1000}) {
        // The counters are atomic because several members may be at work at once, and they start
        // at 0. If two slices overlapped, the count would show 2 and not lose one of the visits.
        std::vector<std::atomic<int>> vues(static_cast<std::size_t>(n));
        equipe.Partage(n, 32, [&](int membre, int debut, int fin) {
            EXPECT_TRUE(membre >= 0 && membre < equipe.Membres());
            EXPECT_LE(fin - debut, 32);
            for (int y = debut; y < fin; ++y) vues[static_cast<std::size_t>(y)].fetch_add(1);
        });
        // Read without any further wait, so a Partage that returned before its members were done
        // would leave some counters at 0.
        for (int y = 0; y < n; ++y) EXPECT_EQ(vues[static_cast<std::size_t>(y)].load(), 1) << n << " lines, line " << y;
    }
}
