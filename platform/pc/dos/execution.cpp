#include "execution.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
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
    // The stop event is never read back, so once written it stays readable, and a stop asked just
    // before the poll is not missed.
    pollfd attentes[2] = {{pidfd, POLLIN, 0}, {evenementArret, POLLIN, 0}};
    for (;;) {
        const int pret = poll(attentes, 2, delaiMs);
        if (pret < 0 && errno == EINTR) continue;
        // The program's end is tested first: when both descriptors are ready the answer is true
        // and the exit code is kept.
        return pret > 0 && attentes[0].revents != 0;
    }
}

// SIGTERM, and SIGKILL when the grace passes.
void TermineProgramme(pid_t pid, int pidfd) {
    kill(pid, SIGTERM);
    pollfd fin{pidfd, POLLIN, 0};
    while (poll(&fin, 1, GraceMs) < 0 && errno == EINTR) {
    }
    // No event after the poll means the grace ran out. The child is reaped only afterwards, since
    // its pid stays reserved until waitpid has taken the status.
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

// A descriptor above those the child is given (0 to 4).
int Releve(int descripteur) {
    const int releve = descripteur < 0 ? -1 : fcntl(descripteur, F_DUPFD_CLOEXEC, 10);
    if (descripteur >= 0) close(descripteur);
    return releve;
}

// Between vfork and exec: system calls only, on the parent's memory, which
// the child shares until its exec. The child dies with the process that
// started it, even one killed outright, and ends at once if that process is
// already gone; it starts as a program run from a shell would (every caught
// signal and SIGPIPE back to their defaults, so no handler of the parent
// runs in it; no signal blocked). A failure is reported as its errno
// through `rapport`.
[[noreturn]] void DevientEnfant(const char* programme, char* const* argv, char* const* envp, const char* repertoire,
                                int descripteurEtat, int descripteurListes, pid_t parent, int rapport) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    sigemptyset(&defaut.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction actuelle {};
        if (sigaction(signal, nullptr, &actuelle) != 0) continue;
        if (signal == SIGPIPE || (actuelle.sa_handler != SIG_DFL && actuelle.sa_handler != SIG_IGN)) {
            sigaction(signal, &defaut, nullptr);
        }
    }
    sigset_t aucun;
    sigemptyset(&aucun);
    sigprocmask(SIG_SETMASK, &aucun, nullptr);
    if ((repertoire[0] == '\0' || chdir(repertoire) == 0) && dup2(descripteurEtat, DescripteurEtatEnfant) >= 0 &&
        (descripteurListes < 0 || dup2(descripteurListes, DescripteurListesEnfant) >= 0)) {
        execve(programme, argv, envp);
    }
    const int erreur = errno;
    [[maybe_unused]] const ssize_t n = write(rapport, &erreur, sizeof erreur);
    _exit(127);
}

// The child, by vfork: the parent waits until its exec or its end, without
// copying its own memory. Nothing of this frame is used after the vfork.
[[gnu::noinline]] pid_t Engendre(const char* programme, char* const* argv, char* const* envp, const char* repertoire,
                                 int descripteurEtat, int descripteurListes, pid_t parent, int rapport) {
    const pid_t pid = vfork();
    if (pid == 0) DevientEnfant(programme, argv, envp, repertoire, descripteurEtat, descripteurListes, parent, rapport);
    return pid;
}

// The errno a child reports before its exec; false once it has exec'ed.
bool Lit(int rapport, int& erreur) {
    ssize_t lu = 0;
    while ((lu = read(rapport, &erreur, sizeof erreur)) < 0 && errno == EINTR) {
    }
    return lu == sizeof erreur;
}

}  // namespace

std::string Cp437VersHote(std::string_view texte) {
    std::string hote;
    for (char c : texte) {
        const auto o = static_cast<uint8_t>(c);
        // One byte may become several: 82h, an e with an acute accent, gives C3h A9h.
        hote += o < 0x80 ? std::string(1, c) : Cp437EnUtf8(o);
    }
    return hote;
}

int LanceProgramme(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& repertoire, int descripteurEtat, int descripteurListes, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> variables = Environnement(descripteurListes >= 0);
    std::vector<char*> envp;
    for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0) return errno;
    const int lecture = Releve(tube[0]), ecriture = Releve(tube[1]);
    const pid_t parent = getpid();
    // Every signal blocked across the vfork: none may reach a handler while
    // the child still runs on this process's memory.
    sigset_t tous, avant;
    sigfillset(&tous);
    pthread_sigmask(SIG_SETMASK, &tous, &avant);
    pid = lecture >= 0 && ecriture >= 0 ? Engendre(programme.c_str(), argv.data(), envp.data(), repertoire.c_str(),
                                                   descripteurEtat, descripteurListes, parent, ecriture)
                                        : -1;
    int erreur = pid < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    if (ecriture >= 0) close(ecriture);
    if (pid > 0 && Lit(lecture, erreur)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (lecture >= 0) close(lecture);
    return erreur;
}

void DemandeArret() {
    arret.store(true);
    const uint64_t un = 1;
    // An eventfd takes exactly eight bytes. The result can be ignored: a write refused because the
    // counter is full leaves the event readable anyway.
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
    // Reached when the program has ended, so waitpid returns at once, or when no pidfd could be
    // had, so waitpid does the waiting.
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0) {
        if (errno != EINTR) return 0x02FF;
    }
    // SIGKILL (9) gives 128 + 9 = 89h, so 0289h; a plain exit with code 3 gives 0003h.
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
        // The rest, ENOEXEC among them, becomes 0Bh, DOS's invalid format.
        default: return 0x0B;
    }
}

}  // namespace pc
