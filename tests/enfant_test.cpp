// A run stopped while the browser waits for a child that hangs: the child
// is ended, nothing is left running, and the run ends with status 0, in the
// window (SDL's dummy driver) and headless; a hang-up stops it the same
// way. A vizlot killed outright takes any child with it, ours or not; a
// child that leaves the machine's lock held cannot hold the run.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "processus.h"
#include "retour_enfant.h"

namespace fs = std::filesystem;

namespace {

struct Cas {
    const char* nom;
    bool fenetre;
    int signal;
    const char* enfant;      // the stand-in viewer's body, after it wrote its pid
    int statut;              // vizlot's, 128 + N when signal N ended it
    const char* avant = "";  // what the stand-in does before it writes its pid
};

// Hangs until SIGTERM; or ignores it and spins, so that only SIGKILL ends it.
constexpr const char* Dort = "exec sleep 1000\n";
constexpr const char* IgnoreTerm = "trap '' TERM\nwhile :; do :; done\n";
// Sets the lock word of the machine's state (offset 0).
constexpr const char* PoseLeVerrou = "printf '\\001\\000\\000\\000' | dd of=/dev/fd/3 conv=notrunc status=none\n";

const Cas Cases[] = {
    {"HeadlessSigtermSleepingChild", false, SIGTERM, Dort, 0},
    {"HeadlessCtrlCSleepingChild", false, SIGINT, Dort, 0},
    {"HeadlessSigtermChildIgnoringIt", false, SIGTERM, IgnoreTerm, 0},
    {"HeadlessHangUpSleepingChild", false, SIGHUP, Dort, 0},
    {"WindowSigtermSleepingChild", true, SIGTERM, Dort, 0},
    {"WindowCtrlCChildIgnoringSigterm", true, SIGINT, IgnoreTerm, 0},
    {"WindowHangUpSleepingChild", true, SIGHUP, Dort, 0},
    {"HeadlessKilledSleepingChild", false, SIGKILL, Dort, 128 + SIGKILL},
    {"HeadlessQuitChildIgnoringSigterm", false, SIGQUIT, IgnoreTerm, 128 + SIGQUIT},
    {"WindowKilledSleepingChild", true, SIGKILL, Dort, 128 + SIGKILL},
    {"HeadlessSigtermChildHoldingTheLock", false, SIGTERM, Dort, pc::CodeEtatIncoherent, PoseLeVerrou},
    {"WindowSigtermChildHoldingTheLock", true, SIGTERM, Dort, pc::CodeEtatIncoherent, PoseLeVerrou},
};

class ArretPendantEnfant : public ::testing::TestWithParam<Cas> {};

void PrintTo(const Cas& cas, std::ostream* sortie) { *sortie << cas.nom; }

pid_t Lance(const std::vector<std::string>& arguments, bool fenetre) {
    processus::Lancement lancement;
    lancement.commande = {VIZLOT_BINAIRE};
    lancement.commande.insert(lancement.commande.end(), arguments.begin(), arguments.end());
    lancement.erreurs = processus::Flux::Herite();
    lancement.variables = {"PATH=/usr/bin:/bin"};
    if (fenetre) lancement.variables.push_back("SDL_VIDEODRIVER=dummy");
    lancement.seulesVariables = true;
    return processus::Demarre(lancement);
}

// The pid the stand-in wrote, once it runs; -1 after 10 s.
pid_t PidEcrit(const fs::path& fichier) {
    pid_t pid = -1;
    processus::AttendQue([&] { return static_cast<bool>(std::ifstream(fichier) >> pid); }, std::chrono::seconds(10));
    return pid;
}

// Whether the process has ended within 10 s: reaped by its parent, or by
// this process, which the orphans of a killed vizlot are given to.
bool FiniDans10s(pid_t pid) {
    return processus::AttendQue(
        [&] { return waitpid(pid, nullptr, WNOHANG) == pid || (kill(pid, 0) == -1 && errno == ESRCH); },
        std::chrono::seconds(10));
}

// The exit status, or -1 when the run has not ended within 10 s.
int StatutDans10s(pid_t pid) {
    const int statut = processus::AttendFin(pid, std::chrono::seconds(10));
    if (statut >= 0) return statut;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST_P(ArretPendantEnfant, EndsTheChildAndTheRun) {
    const Cas& c = GetParam();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    essai::DossierTemporaire travail;
    const fs::path visionneuse = travail.Chemin() / "visionneuse";
    const fs::path fichierPid = travail.Chemin() / "pid";
    fs::create_directories(visionneuse);
    std::ofstream(visionneuse / "Monstra.exe") << "#!/bin/sh\n"
                                               << c.avant << "echo $$ > '" << fichierPid.string() << ".tmp'\nmv '"
                                               << fichierPid.string() << ".tmp' '" << fichierPid.string() << "'\n"
                                               << c.enfant;
    fs::permissions(visionneuse / "Monstra.exe", fs::perms::owner_all);
    travail.Fichier("images/a.bmp", "BM");
    std::vector<std::string> arguments{"--keys", "Down,Enter", "--mount",
                                       "C:\\Util\\Wk\\Exe_Wku=" + visionneuse.string(),
                                       (travail.Chemin() / "images").string()};
    if (!c.fenetre) arguments.insert(arguments.begin(), "--headless");
    const pid_t vizlot = Lance(arguments, c.fenetre);
    ASSERT_GT(vizlot, 0);
    const pid_t enfant = PidEcrit(fichierPid);
    ASSERT_GT(enfant, 0) << "the stand-in viewer did not start";
    kill(vizlot, c.signal);
    EXPECT_EQ(StatutDans10s(vizlot), c.statut);
    EXPECT_TRUE(FiniDans10s(enfant)) << "the child is still running";
}

INSTANTIATE_TEST_SUITE_P(Signaux, ArretPendantEnfant, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

}  // namespace
