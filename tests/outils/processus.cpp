/*
 * Starts programs with posix_spawnp and turns their end into one integer. Demarre records the
 * redirections and the directory change as file actions, which the child carries out in that order
 * before the program runs. Attend blocks until the end, while AttendFin polls through AttendQue;
 * either one reaps the child, so its pid must not be waited for again.
 */
#include "processus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace processus {

namespace {

void Branche(posix_spawn_file_actions_t& actions, const Flux& flux, int numero) {
    switch (flux.sorte) {
        case Flux::Sorte::Herite: break;
        case Flux::Sorte::Fichier:
            posix_spawn_file_actions_addopen(&actions, numero, flux.chemin.c_str(),
                                             numero == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
            break;
        case Flux::Sorte::Descripteur: posix_spawn_file_actions_adddup2(&actions, flux.descripteur, numero); break;
        case Flux::Sorte::Ferme: posix_spawn_file_actions_addclose(&actions, numero); break;
    }
}

// The pointers refer into textes, which must stay alive and unchanged until the spawn; the null
// entry ends the list.
std::vector<char*> Pointeurs(std::vector<std::string>& textes) {
    std::vector<char*> pointeurs;
    for (std::string& t : textes) pointeurs.push_back(t.data());
    pointeurs.push_back(nullptr);
    return pointeurs;
}

// Exit code 3 stays 3; an end by signal 9 gives 137.
int Statut(int statut) { return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut); }

}  // namespace

pid_t Demarre(const Lancement& lancement) {
    if (lancement.commande.empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Branche(actions, lancement.entree, STDIN_FILENO);
    Branche(actions, lancement.sortie, STDOUT_FILENO);
    Branche(actions, lancement.erreurs, STDERR_FILENO);
    // Added after the redirections, so relative file names in those still start from this
    // process's directory.
    if (!lancement.repertoire.empty()) posix_spawn_file_actions_addchdir_np(&actions, lancement.repertoire.c_str());
    std::vector<std::string> arguments = lancement.commande, variables = lancement.variables;
    if (!lancement.seulesVariables) {
        // getenv returns the first match, so the caller's variables, placed ahead, win over
        // inherited ones.
        for (char** v = environ; *v != nullptr; ++v) variables.emplace_back(*v);
    }
    std::vector<char*> argv = Pointeurs(arguments), envp = Pointeurs(variables);
    pid_t pid = -1;
    const bool lance = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return lance ? pid : -1;
}

int Attend(pid_t pid, rusage* usage) {
    int statut = 0;
    // wait4 would take -1 or 0 as a group of children, so a failed Demarre stops here.
    if (pid <= 0 || wait4(pid, &statut, 0, usage) != pid) return -1;
    return Statut(statut);
}

int Lance(const Lancement& lancement) { return Attend(Demarre(lancement)); }

int AttendFin(pid_t pid, std::chrono::milliseconds delai) {
    int statut = -1;
    if (pid <= 0) return statut;
    AttendQue(
        [&] {
            int s = 0;
            // WNOHANG gives 0 while the child runs, which leads to another poll.
            if (waitpid(pid, &s, WNOHANG) != pid) return false;
            statut = Statut(s);
            return true;
        },
        delai);
    return statut;
}

}  // namespace processus
