// Programs started by the tests and the benchmarks (posix_spawn, never a
// shell), and waits for a condition or a program's end with a deadline.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace processus {

// A standard handle of the program: this process's, a file (an output
// file is created or emptied), a descriptor of this process, or closed.
struct Flux {
    enum class Sorte { Herite, Fichier, Descripteur, Ferme };
    Sorte sorte = Sorte::Herite;
    std::string chemin;
    int descripteur = -1;

    static Flux Herite() { return {}; }
    static Flux Fichier(std::string chemin) { return {Sorte::Fichier, std::move(chemin), -1}; }
    static Flux Nul() { return Fichier("/dev/null"); }
    static Flux Descripteur(int d) { return {Sorte::Descripteur, {}, d}; }
    static Flux Ferme() { return {Sorte::Ferme, {}, -1}; }
};

struct Lancement {
    std::vector<std::string> commande;  // argv; argv[0] a path, or a name found on PATH
    Flux entree = Flux::Nul();
    Flux sortie = Flux::Nul();
    Flux erreurs = Flux::Nul();
    std::string repertoire;              // where it starts ("": here)
    std::vector<std::string> variables;  // NAME=VALUE, before this process's environment
    bool seulesVariables = false;        // without this process's environment
};

// The program's pid, or -1 when it did not start.
pid_t Demarre(const Lancement& lancement);

// Waits for the program's end: its exit code, 128 + the signal that ended
// it, or -1 for no such child. With usage, its resource use too.
int Attend(pid_t pid, rusage* usage = nullptr);

// Starts the program and waits for its end: Attend's value, -1 when it did
// not start.
int Lance(const Lancement& lancement);

// Attend's value, or -1 when the program still runs after delai.
int AttendFin(pid_t pid, std::chrono::milliseconds delai);

// Asks condition() every pas until it holds or delai has gone by; whether
// it held.
template <typename Condition>
bool AttendQue(Condition condition, std::chrono::milliseconds delai,
               std::chrono::milliseconds pas = std::chrono::milliseconds(10)) {
    const auto limite = std::chrono::steady_clock::now() + delai;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(pas);
    }
}

}  // namespace processus
