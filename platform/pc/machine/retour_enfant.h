// The state a child program hands back: what the parent depends on is
// checked when the child ends, against what the parent kept of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct EtatMachine;

// The exit status of a run whose child left the state inconsistent.
inline constexpr int CodeEtatIncoherent = 125;

class RepereEtat {
public:
    // Taken before the child may touch the state.
    explicit RepereEtat(const EtatMachine& etat);
    // The first part of the state the child left inconsistent, or "".
    std::string Incoherence(const EtatMachine& etat) const;

private:
    std::vector<uint8_t> fixe_;  // the bytes a child never changes
    int32_t numeroInstantane_;
    uint32_t toucheSuivante_;
    uint64_t appelsFenetre_, appels4F05_;
};

// Ends the run with a message and CodeEtatIncoherent when the state is
// inconsistent; the state is not used again.
void VerifieRetourEnfant(const RepereEtat& repere, const EtatMachine& etat);

}  // namespace pc
