// A child that scribbles random bytes over parts of the shared state: the
// browser ends with a message naming what is inconsistent and status 125,
// instead of running on; bytes that break nothing it depends on (the
// screen's) leave the run as it was. A child that leaves the machine's lock
// held, or a snapshot number it could not have reached, ends the run the
// same way; one that a signal ends gets the screen it found put back.
#include <signal.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fichier_etat.h"
#include "outils_test.h"
#include "processus.h"
#include "retour_enfant.h"

namespace fs = std::filesystem;

namespace {

// Runs the browser headless with a shell script in the viewer's place, lets that script overwrite
// one range of the shared state, and checks the exit status and standard error that follow. A
// table pairs each range with the reason expected in the message, and the parameterised test runs
// once per row. It puts the random bytes and the script in a temporary folder; Lance then spawns
// the browser, waits for it and hands back what the checks compare.
struct Cas {
    const char* nom;
    std::size_t debut;   // offset in the shared state
    std::size_t taille;  // bytes scribbled
    const char* raison;  // in the message; nullptr: the run goes on
};

constexpr std::size_t Ko64 = 0x10000;

const Cas Cases[] = {
    {"SixtyFourKilobytesFromTheStartOfMemory", offsetof(pc::EtatMachine, memoire), Ko64, "the key ring"},
    {"TheVideoModeAndWindows", offsetof(pc::EtatMachine, vbe), sizeof(pc::EtatCarte), "the video mode"},
    {"TheCard", offsetof(pc::EtatMachine, carte), sizeof(pc::CarteVbe), "the card, the mounts or the options"},
    {"TheMounts", offsetof(pc::EtatMachine, disques), Ko64, "the card, the mounts or the options"},
    {"TheFrontEndBlock", offsetof(pc::EtatMachine, frontal), sizeof(pc::EtatFrontalPartage),
     "the card, the mounts or the options"},
    {"TheCurrentDirectories", offsetof(pc::EtatMachine, disques.repertoires), sizeof(pc::EtatDisques::repertoires),
     "the current directories"},
    {"VideoMemoryOnly", offsetof(pc::EtatMachine, video) + 0x100000, Ko64, nullptr},
};

class EtatRendu : public ::testing::TestWithParam<Cas> {};

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the
// parameter as raw bytes.
void PrintTo(const Cas& cas, std::ostream* sortie) { *sortie << cas.nom; }

struct Issue {
    int statut = -1;
    std::string erreurs;
};

Issue Lance(const std::vector<std::string>& arguments, const fs::path& erreurs) {
    processus::Lancement lancement;
    lancement.commande = {VIZLOT_BINAIRE};
    lancement.commande.insert(lancement.commande.end(), arguments.begin(), arguments.end());
    lancement.erreurs = processus::Flux::Fichier(erreurs);
    lancement.variables = {"PATH=/usr/bin:/bin"};
    lancement.seulesVariables = true;
    Issue issue;
    issue.statut = processus::Lance(lancement);
    std::ifstream f(erreurs);
    issue.erreurs.assign(std::istreambuf_iterator<char>(f), {});
    return issue;
}

// A stand-in viewer with this body, in a folder of the work directory.
fs::path Visionneuse(const essai::DossierTemporaire& travail, const std::string& corps) {
    const fs::path visionneuse = travail.Chemin() / "visionneuse";
    fs::create_directories(visionneuse);
    std::ofstream(visionneuse / "Monstra.exe") << "#!/bin/sh\n" << corps;
    fs::permissions(visionneuse / "Monstra.exe", fs::perms::owner_all);
    return visionneuse;
}

// A shell line that writes the bytes at an offset of the shared state.
std::string Ecrit(std::size_t debut, const std::string& octets) {
    std::ostringstream ligne;
    ligne << "printf '";
    for (unsigned char o : octets) ligne << '\\' << std::oct << static_cast<int>(o) << std::dec;
    ligne << "' | dd of=/dev/fd/3 bs=1 seek=" << debut << " conv=notrunc status=none\n";
    return ligne.str();
}

TEST_P(EtatRendu, AnInconsistentStateEndsTheRunWithAMessage) {
    const Cas& c = GetParam();
    essai::DossierTemporaire travail;
    // Seeded with the offset, so a case gets the same bytes at each run and a failure can be
    // repeated.
    std::mt19937 aleatoire(static_cast<unsigned>(c.debut));
    std::string octets(c.taille, '\0');
    for (char& o : octets) o = static_cast<char>(aleatoire());
    travail.Fichier("octets", octets);
    const fs::path visionneuse = travail.Chemin() / "visionneuse";
    // The script is one dd: the block is as long as the data, seek_bytes makes the offset a count
    // of bytes rather than blocks, and notrunc keeps what lies after the range.
    fs::create_directories(visionneuse);
    // Writes the bytes through the descriptor of the shared state.
    std::ofstream(visionneuse / "Monstra.exe")
        << "#!/bin/sh\ndd if='" << (travail.Chemin() / "octets").string() << "' of=/dev/fd/3 bs=" << c.taille
        << " seek=" << c.debut << " oflag=seek_bytes conv=notrunc status=none\n";
    // The stream above is a temporary, so the script is complete and closed before it is run.
    fs::permissions(visionneuse / "Monstra.exe", fs::perms::owner_all);
    travail.Fichier("images/a.bmp", "BM");
    const Issue issue = Lance({"--headless", "--keys", "Down,Enter,Esc,Esc", "--mount",
                               "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.string(), (travail.Chemin() / "images").string()},
                              travail.Chemin() / "erreurs");
    if (c.raison == nullptr) {
        EXPECT_EQ(issue.statut, 0) << issue.erreurs;
        EXPECT_EQ(issue.erreurs.find("inconsistent"), std::string::npos) << issue.erreurs;
        return;
    }
    EXPECT_EQ(issue.statut, pc::CodeEtatIncoherent) << issue.erreurs;
    EXPECT_EQ(issue.erreurs,
              std::string("vizlot: a program left the machine's state inconsistent (") + c.raison + "); stopping\n");
}

INSTANTIATE_TEST_SUITE_P(EtatsGriffonnes, EtatRendu, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

struct Ecriture {
    const char* nom;
    std::string corps;  // the stand-in viewer's
    const char* raison;
};

const std::string MotVerrou = "printf '\\001\\000\\000\\000' | dd of=/dev/fd/3 conv=notrunc status=none\n";

const Ecriture Ecritures[] = {
    {"TheLockWordSet", MotVerrou, "the machine's lock"},
    {"TheLockWordSetToTheParentsPid",
     "perl -e 'print pack(\"V\", getppid())' | dd of=/dev/fd/3 conv=notrunc status=none\n", "the machine's lock"},
    {"TheLockKindChanged",
     Ecrit(offsetof(pc::EtatMachine, verrou) + offsetof(__pthread_mutex_s, __kind), std::string("\x7f\0\0\0", 4)),
     "the machine's lock"},
    {"TheSnapshotNumberAtItsMaximum",
     Ecrit(offsetof(pc::EtatMachine, frontal.numeroInstantane), std::string("\xff\xff\xff\x7f", 4)),
     "the snapshot number"},
    {"TheSnapshotNumberFarAhead",
     Ecrit(offsetof(pc::EtatMachine, frontal.numeroInstantane), std::string("\x10\x27\0\0", 4)), "the snapshot number"},
};

class EtatEcrit : public ::testing::TestWithParam<Ecriture> {};

void PrintTo(const Ecriture& e, std::ostream* sortie) { *sortie << e.nom; }

TEST_P(EtatEcrit, EndsTheRunWithAMessage) {
    const Ecriture& e = GetParam();
    essai::DossierTemporaire travail;
    const fs::path visionneuse = Visionneuse(travail, e.corps);
    travail.Fichier("images/a.bmp", "BM");
    const Issue issue =
        Lance({"--headless", "--keys", "Down,Enter,Esc,Esc", "--snapshots", (travail.Chemin() / "vues").string(),
               "--mount", "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.string(), (travail.Chemin() / "images").string()},
              travail.Chemin() / "erreurs");
    EXPECT_EQ(issue.statut, pc::CodeEtatIncoherent) << issue.erreurs;
    EXPECT_EQ(issue.erreurs,
              std::string("vizlot: a program left the machine's state inconsistent (") + e.raison + "); stopping\n");
}

INSTANTIATE_TEST_SUITE_P(EtatsEcrits, EtatEcrit, ::testing::ValuesIn(Ecritures),
                         [](const ::testing::TestParamInfo<Ecriture>& i) { return std::string(i.param.nom); });

// A viewer that a signal ends after it set 1280x1024x8 (mode 107h, the
// fifth of the default card), its own DAC and frame: the browser's list
// comes back as it was before Enter.
struct Fin {
    const char* nom;
    int signal;
};

const Fin Fins[] = {{"Killed", SIGKILL}, {"Segfault", SIGSEGV}, {"Aborted", SIGABRT}};

class EnfantTue : public ::testing::TestWithParam<Fin> {};

void PrintTo(const Fin& f, std::ostream* sortie) { *sortie << f.nom; }

TEST_P(EnfantTue, TheScreenItFoundIsPutBack) {
    const Fin& f = GetParam();
    essai::DossierTemporaire travail;
    std::mt19937 aleatoire(7);
    std::string dac(sizeof(pc::EtatDac::couleurs), '\0'), trame(Ko64, '\0');
    for (char& o : dac) o = static_cast<char>(aleatoire() & 0x3F);
    for (char& o : trame) o = static_cast<char>(aleatoire());
    travail.Fichier("trame", trame);
    const std::string corps =
        "ulimit -c 0\n" + Ecrit(offsetof(pc::EtatMachine, vbe), std::string("\x07\x01\x04\0", 4)) +
        Ecrit(offsetof(pc::EtatMachine, dac.couleurs), dac) + "dd if='" + (travail.Chemin() / "trame").string() +
        "' of=/dev/fd/3 bs=65536 seek=" + std::to_string(offsetof(pc::EtatMachine, video)) +
        " oflag=seek_bytes conv=notrunc status=none\nkill -" + std::to_string(f.signal) + " $$\n";
    const fs::path visionneuse = Visionneuse(travail, corps);
    travail.Fichier("images/a.bmp", "BM");
    const fs::path vues = travail.Chemin() / "vues";
    const Issue issue = Lance({"--headless", "--keys", "Down,Enter,Esc,Esc", "--snapshots", vues.string(), "--mount",
                               "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.string(), (travail.Chemin() / "images").string()},
                              travail.Chemin() / "erreurs");
    EXPECT_EQ(issue.statut, 0) << issue.erreurs;
    EXPECT_EQ(issue.erreurs, "vizlot: " + (visionneuse / "Monstra.exe").string() + " was ended by signal " +
                                 std::to_string(f.signal) + " (" + strsignal(f.signal) + ")\n");
    // Snapshot 2 is taken before the read of Enter, 3 before the key the
    // browser waits for after a failed viewer.
    const essai::Instantane avant = essai::LitInstantane(vues, 2), apres = essai::LitInstantane(vues, 3);
    EXPECT_EQ(apres.mode, avant.mode);
    EXPECT_EQ(apres.dac, avant.dac);
    EXPECT_TRUE(essai::MemeTrame(apres.trame, avant.trame, 1, 640, "EnfantTue"));
}

INSTANTIATE_TEST_SUITE_P(Signaux, EnfantTue, ::testing::ValuesIn(Fins),
                         [](const ::testing::TestParamInfo<Fin>& i) { return std::string(i.param.nom); });

// The kept frame put back over what a child drew: the stretches the memory
// file held as they were, the rest black again. The frames are read through
// the file, so that reading makes no page of it.
class EcranGarde : public essai::AvecMachine {};

TEST_F(EcranGarde, PutsBackTheHeldStretchesAndBlackElsewhere) {
    M().Video().DemarreEn("640x480x8");
    pc::EtatMachine& e = M().Etat();
    const int fichier = M().DescripteurEtat();
    constexpr std::size_t Octets = 640 * 480;
    std::memset(e.video + 100, 0x11, 50);
    std::memset(e.video + 3 * 4096 - 10, 0x22, 20);
    std::size_t tenus = 0;
    for (const pc::Partie& p : pc::PartiesTenues(fichier, &e, e.video, Octets)) tenus += p.taille;
    ASSERT_LT(tenus, Octets);
    std::vector<uint8_t> avant(Octets), apres(Octets);
    pc::LitEtat(fichier, &e, e.video, avant.data(), Octets);
    pc::EcranRetenu garde;
    garde.Retient(e, M().Video().Ecran(), fichier);
    std::memset(e.video, 0x5A, Octets);
    garde.Remet(e);
    pc::LitEtat(fichier, &e, e.video, apres.data(), Octets);
    EXPECT_EQ(apres, avant);
}

}  // namespace
