// Runs a program for a benchmark, without a shell.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace banc {

// Runs a program found on PATH: standard input from `entree`, standard
// output to `sortie`, standard error thrown away. Its exit status, or -1 when
// it did not start or did not exit.
inline int LanceProgramme(const std::vector<std::string>& commande, const std::string& entree = "/dev/null",
                          const std::string& sortie = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, entree.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : commande) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int statut = -1;
    const bool lance = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (lance) waitpid(pid, &statut, 0);
    posix_spawn_file_actions_destroy(&actions);
    return lance && WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

}  // namespace banc
