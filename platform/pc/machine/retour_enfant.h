// The state a child program hands back: what the parent depends on is
// checked when the child ends, against what the parent kept of it; the
// screen the child found is put back when a signal ended it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "carte_vbe.h"
#include "dac.h"
#include "fichier_etat.h"
#include "video_bios.h"

namespace pc {

struct EtatMachine;

// The exit status of a run whose child left the state inconsistent.
inline constexpr int CodeEtatIncoherent = 125;

class RepereEtat {
public:
    // Taken before the child may touch the state.
    explicit RepereEtat(const EtatMachine& etat);
    // The first part of the state the child left inconsistent, or "".
    // `touchesAnneau`: the keys this process put into the ring meanwhile.
    std::string Incoherence(const EtatMachine& etat, uint64_t touchesAnneau) const;

private:
    std::vector<uint8_t> fixe_;  // the bytes a child never changes
    int32_t numeroInstantane_;
    uint32_t toucheSuivante_;
    uint64_t appelsFenetre_, appels4F05_;
    int typeVerrou_;
    int32_t montages_;  // the number of mounts, whose bytes fixe_ holds
};

// Ends the run with a message and CodeEtatIncoherent when the state is
// inconsistent; the state is not used again.
void VerifieRetourEnfant(const RepereEtat& repere, const EtatMachine& etat, uint64_t touchesAnneau);
[[noreturn]] void ArreteIncoherent(const std::string& partie);

// The screen as a child found it: the mode, the DAC, the BIOS's video
// fields, the text frame and the visible graphics frame. Kept again at each
// child in the same buffers, whose pages stay mapped from one to the next.
class EcranRetenu {
public:
    // `fichier`: the memory file the state is mapped from, or -1.
    void Retient(const EtatMachine& etat, const DescriptionEcran& ecran, int fichier);
    void Remet(EtatMachine& etat) const;

private:
    uint16_t modeActuel_ = 0;
    int16_t indexMode_ = 0;
    uint16_t position_[2] = {};
    EtatCrtc crtc_{};
    EtatDac dac_{};
    std::vector<uint8_t> texte_;  // the memory that holds the screen
    // The graphics frame: its size, the stretches the memory file held (the
    // rest was zeros), and their bytes one after the other.
    std::size_t octetsTrame_ = 0;
    std::vector<Partie> parties_;
    std::vector<uint8_t> trame_;
};

}  // namespace pc
