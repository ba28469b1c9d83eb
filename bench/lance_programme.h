// Runs a program for a benchmark, without a shell.
#pragma once

#include <string>
#include <vector>

#include "processus.h"

namespace banc {

// Runs a program found on PATH: standard input from `entree`, standard
// output to `sortie`, standard error thrown away. Its exit status, or -1 when
// it did not start.
inline int LanceProgramme(const std::vector<std::string>& commande, const std::string& entree = "/dev/null",
                          const std::string& sortie = "/dev/null") {
    processus::Lancement lancement;
    lancement.commande = commande;
    lancement.entree = processus::Flux::Fichier(entree);
    lancement.sortie = processus::Flux::Fichier(sortie);
    return processus::Lance(lancement);
}

}  // namespace banc
