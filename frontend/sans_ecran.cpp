/*
 * Feeds a program keys from a list fixed in advance and writes numbered snapshots of the screen
 * along the way. The list, its position and the snapshot state sit in the machine's frontal state,
 * which Prepare fills first. The SansEcran methods end the program once the list runs out, while
 * the two Anneau functions go on with the keyboard ring until the window closes. Endings travel as
 * a thrown FinProcessus carrying the exit code.
 */
#include "sans_ecran.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "execution.h"
#include "instantane.h"
#include "machine.h"
#include "messages.h"

namespace frontal {

bool SansEcran::Prepare(pc::Machine& machine, const std::vector<uint16_t>& touches, const std::string& relatif) {
    // Absolute, so that a child started in another directory writes there too.
    const std::string dossier = relatif.empty() ? relatif : std::filesystem::absolute(relatif).string();
    pc::EtatFrontalPartage& f = machine.Etat().frontal;
    // Both sizes are checked before anything is written, so a refusal leaves the state as it was.
    // The >= keeps one byte for the closing NUL.
    if (touches.size() > pc::EtatFrontalPartage::MaxTouches || dossier.size() >= sizeof f.dossierInstantanes) {
        return false;
    }
    f.nbTouches = static_cast<uint32_t>(touches.size());
    f.toucheSuivante = 0;
    for (std::size_t i = 0; i < touches.size(); ++i) f.touches[i] = touches[i];
    dossier.copy(f.dossierInstantanes, sizeof f.dossierInstantanes - 1);
    return true;
}

// The program that finds a snapshot lost says so; the others, its parent
// after it, end as quietly.
void InstantaneSuivant(pc::Machine& machine) {
    pc::EtatFrontalPartage& f = machine.Etat().frontal;
    if (f.dossierInstantanes[0] == '\0') return;
    if (f.instantanePerdu) throw pc::FinProcessus{CodeInstantanePerdu};
    // The number advances before the write, so a failed snapshot uses one up too.
    const int numero = ++f.numeroInstantane;
    if (!EcritInstantane(machine, f.dossierInstantanes, numero)) {
        Signale("cannot write snapshot %d in %s: %s", numero, f.dossierInstantanes, std::strerror(errno));
        f.instantanePerdu = true;
        throw pc::FinProcessus{CodeInstantanePerdu};
    }
}

// A lost snapshot replaces the program's own exit code.
int InstantaneFinal(pc::Machine& machine, int code) {
    try {
        InstantaneSuivant(machine);
    } catch (const pc::FinProcessus& fin) {
        return fin.code;
    }
    return code;
}

void SansEcran::AvantLectureTouche(pc::Machine& machine) { InstantaneSuivant(machine); }

namespace {

[[noreturn]] void PlusDeTouches() {
    Signale("no more keys");
    throw pc::FinProcessus{124};
}

// The next key of the list into the ring; false when none is left.
bool AnnonceToucheListee(pc::Machine& machine) {
    pc::EtatFrontalPartage& f = machine.Etat().frontal;
    if (f.toucheSuivante >= f.nbTouches) return false;
    // The snapshot comes before the key, so it shows the screen the key answers to. If it throws,
    // the key stays unconsumed.
    InstantaneSuivant(machine);
    machine.LeClavier().AjouteTouche(f.touches[f.toucheSuivante++]);
    return true;
}

}  // namespace

uint16_t SansEcran::AttendTouche(pc::Machine& machine) {
    pc::Verrou verrou(machine);
    // A requested stop wins even when listed keys remain.
    if (pc::ArretDemande()) throw pc::FinProcessus{CodeFermeture};
    pc::EtatFrontalPartage& f = machine.Etat().frontal;
    if (f.toucheSuivante >= f.nbTouches) PlusDeTouches();
    return f.touches[f.toucheSuivante++];
}

void SansEcran::AvantTestTouche(pc::Machine& machine) {
    if (!AnnonceToucheListee(machine)) PlusDeTouches();
}

void TesteToucheAnneau(pc::Machine& machine) {
    // The closed window is looked at once the list is used up, so listed keys are still delivered
    // first.
    if (!AnnonceToucheListee(machine) && machine.Etat().frontal.fenetreFermee) throw pc::FinProcessus{CodeFermeture};
}

uint16_t AttendToucheAnneau(pc::Machine& machine) {
    constexpr int AttenteSignalMs = 1000;
    pc::Verrou verrou(machine);
    pc::EtatFrontalPartage& f = machine.Etat().frontal;
    if (f.toucheSuivante < f.nbTouches) return f.touches[f.toucheSuivante++];
    // Flag and ring are tested again after each wait, so waking without a key does no harm. A
    // closed window wins over keys still in the ring.
    while (!f.fenetreFermee) {
        if (!machine.LeClavier().Vide()) return machine.LeClavier().Retire();
        machine.AttendSignal(AttenteSignalMs);
    }
    throw pc::FinProcessus{CodeFermeture};
}

int SansEcran::Termine(pc::Machine& machine, int code) { return InstantaneFinal(machine, code); }

}  // namespace frontal
