#include "execution.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "coeur.h"
#include "cp437.h"

extern char** environ;

namespace pc {

namespace {

constexpr int GraceMs = 500;  // between SIGTERM and SIGKILL

std::atomic<bool> arret{false};
// Readable once a stop is asked. Kept above the standard handles, which
// may be closed when the program starts.
int CreeEvenement() {
    const int cree = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int evenement = cree < 0 ? -1 : fcntl(cree, F_DUPFD_CLOEXEC, 10);
    if (cree >= 0) close(cree);
    return evenement;
}

const int evenementArret = CreeEvenement();

// Until the program has ended (true) or the stop is asked (false); a
// negative delay waits for ever.
bool AttendFin(int pidfd, int delaiMs) {
    pollfd attentes[2] = {{pidfd, POLLIN, 0}, {evenementArret, POLLIN, 0}};
    for (;;) {
        const int pret = poll(attentes, 2, delaiMs);
        if (pret < 0 && errno == EINTR) continue;
        return pret > 0 && attentes[0].revents != 0;
    }
}

// SIGTERM, and SIGKILL when the grace passes.
void TermineProgramme(pid_t pid, int pidfd) {
    kill(pid, SIGTERM);
    pollfd fin{pidfd, POLLIN, 0};
    while (poll(&fin, 1, GraceMs) < 0 && errno == EINTR) {
    }
    if (fin.revents == 0) kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The host environment, with the variables that name the machine's state
// and the listings.
std::vector<std::string> Environnement(bool listes) {
    const std::string nom = std::string(VariableEtatPartage) + "=", nomListes = std::string(VariableListes) + "=";
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string_view variable(*v);
        if (variable.rfind(nom, 0) != 0 && variable.rfind(nomListes, 0) != 0) variables.emplace_back(*v);
    }
    variables.push_back(nom + std::to_string(DescripteurEtatEnfant));
    if (listes) variables.push_back(nomListes + std::to_string(DescripteurListesEnfant));
    return variables;
}

}  // namespace

std::string Cp437VersHote(std::string_view texte) {
    std::string hote;
    for (char c : texte) {
        const auto o = static_cast<uint8_t>(c);
        hote += o < 0x80 ? std::string(1, c) : Cp437EnUtf8(o);
    }
    return hote;
}

// SIGPIPE back to its default and no signal blocked: the child starts as
// a program run from a shell would.
int LanceProgramme(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& repertoire, int descripteurEtat, int descripteurListes, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!repertoire.empty()) posix_spawn_file_actions_addchdir_np(&actions, repertoire.c_str());
    posix_spawn_file_actions_adddup2(&actions, descripteurEtat, DescripteurEtatEnfant);
    if (descripteurListes >= 0) posix_spawn_file_actions_adddup2(&actions, descripteurListes, DescripteurListesEnfant);
    posix_spawnattr_t attributs;
    posix_spawnattr_init(&attributs);
    sigset_t defaut, aucun;
    sigemptyset(&defaut);
    sigaddset(&defaut, SIGPIPE);
    sigemptyset(&aucun);
    posix_spawnattr_setsigdefault(&attributs, &defaut);
    posix_spawnattr_setsigmask(&attributs, &aucun);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> variables = Environnement(descripteurListes >= 0);
    std::vector<char*> envp;
    for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const int erreur = posix_spawn(&pid, programme.c_str(), &actions, &attributs, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributs);
    posix_spawn_file_actions_destroy(&actions);
    return erreur;
}

void DemandeArret() {
    arret.store(true);
    const uint64_t un = 1;
    [[maybe_unused]] const ssize_t n = write(evenementArret, &un, sizeof un);
}

bool ArretDemande() { return arret.load(); }

uint16_t AttendProgramme(pid_t pid) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        const bool fini = !ArretDemande() && AttendFin(pidfd, -1);
        if (!fini) TermineProgramme(pid, pidfd);
        close(pidfd);
        if (!fini) throw FinProcessus{0};
    }
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) return 0x02FF;
    }
    if (WIFSIGNALED(statut)) return static_cast<uint16_t>(0x0200 | ((128 + WTERMSIG(statut)) & 0xFF));
    return static_cast<uint16_t>(WEXITSTATUS(statut) & 0xFF);
}

uint16_t ErreurLancement(int erreur) {
    switch (erreur) {
        case ENOENT: return 0x02;
        case ENOTDIR: return 0x03;
        case EACCES:
        case EPERM:
        case ETXTBSY: return 0x05;
        case ENOMEM:
        case E2BIG: return 0x08;
        default: return 0x0B;
    }
}

}  // namespace pc
