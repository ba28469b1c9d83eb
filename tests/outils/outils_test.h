// Shared test tools: a fresh virtual PC on a temporary host directory,
// capture of standard output, and runs of the vizlot binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine.h"

namespace essai {

// A temporary directory, removed with its contents at the end.
class DossierTemporaire {
public:
    DossierTemporaire();
    ~DossierTemporaire();
    DossierTemporaire(const DossierTemporaire&) = delete;
    DossierTemporaire& operator=(const DossierTemporaire&) = delete;
    const std::filesystem::path& Chemin() const { return chemin_; }
    // Creates a file (and its parent directories) with the given bytes.
    void Fichier(const std::string& relatif, const std::string& contenu = "") const;
    void Repertoire(const std::string& relatif) const;

private:
    std::filesystem::path chemin_;
};

// A virtual PC installed for the system's code, current directory on a
// temporary host directory.
class AvecMachine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds (again) the machine with a configuration; the temporary
    // directory is the current directory unless configuration says otherwise.
    void Demarre(pc::Configuration configuration);
    pc::Machine& M() { return *machine_; }

    DossierTemporaire dossier_;
    std::unique_ptr<pc::Machine> machine_;
};

// Standard output (fd 1) goes to a file while an object lives.
class CaptureSortie {
public:
    CaptureSortie();
    ~CaptureSortie();
    CaptureSortie(const CaptureSortie&) = delete;
    CaptureSortie& operator=(const CaptureSortie&) = delete;
    std::string Texte();

private:
    int sauvegarde_;
    std::FILE* fichier_;
};

// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from this process and from
// every program it starts; false when the kernel refuses.
bool RenonceAuxDroitsSurLesFichiers();

// Runs f without the rights that pass over permission bits (as root: in a
// child process that gives up CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH,
// for the programs it starts too, so that the files' owner bits apply while
// every path stays reachable); its result is the exit status.
template <typename F>
int CommeUtilisateur(F f) {
    if (geteuid() != 0) return f();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!RenonceAuxDroitsSurLesFichiers()) _exit(100);
        _exit(f());
    }
    int statut = 0;
    waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 200;
}

struct Resultat {
    int statut = -1;
    std::string sortie;
    std::string erreurs;
};

// Runs the built vizlot (or another program) with arguments, in a
// directory, standard input closed.
Resultat Lance(const std::vector<std::string>& arguments, const std::string& repertoire = ".",
               const std::string& programme = VIZLOT_BINAIRE);

std::string LitFichier(const std::filesystem::path& chemin);

// A snapshot as vizlot writes it (N.json, and N.frame in graphics modes).
struct Instantane {
    bool texte = false;
    int mode = 0;
    long appelsFenetre = 0;
    std::vector<std::string> lignes;     // text: 25 rows, UTF-8
    std::vector<std::string> attributs;  // text: 25 rows of 160 hex digits
    int colonne = 0, ligne = 0;          // text: cursor
    int largeur = 0, hauteur = 0, bits = 0, octetsParLigne = 0;
    std::string dac;    // graphics: 1536 hex digits
    std::string trame;  // graphics: the frame's bytes
};

Instantane LitInstantane(const std::filesystem::path& dossier, int numero);

// Equal frames, or the first difference (byte, pixel, both values), with
// both frames kept in ./echecs/ of the test's working directory.
::testing::AssertionResult MemeTrame(const std::string& obtenue, const std::string& attendue,
                                     std::size_t octetsParPixel, std::size_t largeur, const std::string& nom);
// The number of the last snapshot in a directory (0 if none).
int DernierInstantane(const std::filesystem::path& dossier);

}  // namespace essai
