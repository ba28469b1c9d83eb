#include "enfant.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <exception>

#include "messages.h"
#include "sans_ecran.h"

namespace frontal {

namespace {

constexpr long IntervalleSignalNs = 10'000'000;  // the parent's window hears of changes every 10 ms

long MaintenantNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// Keys and snapshots as the parent's front-end gives them; changes of the
// screen reach the parent's window through the shared signal.
class FrontalEnfant final : public pc::Frontal {
public:
    explicit FrontalEnfant(pc::Machine& machine) : machine_(machine) {}

    // The picture is whole: the parent's window shows it at once.
    void AvantLectureTouche(pc::Machine& machine) override {
        InstantaneSuivant(machine);
        machine.Etat().attenteTouche.store(machine.Etat().generation.load());
        machine.DonneSignal();
    }

    uint16_t AttendTouche(pc::Machine& machine) override {
        if (machine.Etat().frontal.sansEcran) return sansEcran_.AttendTouche(machine);
        return AttendToucheAnneau(machine);
    }

    void AvantTestTouche(pc::Machine& machine) override {
        if (machine.Etat().frontal.sansEcran) sansEcran_.AvantTestTouche(machine);
        else TesteToucheAnneau(machine);
        machine.DonneSignal();
    }

    void EcranModifie() override {
        const long maintenant = MaintenantNs();
        if (maintenant - dernierSignal_ < IntervalleSignalNs) return;
        dernierSignal_ = maintenant;
        machine_.DonneSignal();
    }

private:
    pc::Machine& machine_;
    SansEcran sansEcran_;
    long dernierSignal_ = 0;
};

}  // namespace

// Here rather than with the launch, so that a child links no window.
int Execute(Systeme systeme) {
    try {
        pc::Possession possession(pc::MachineInstallee());
        systeme();
    } catch (const pc::FinProcessus& fin) {
        return fin.code;
    }
    return 0;
}

namespace {

// Whether the descriptor holds what a parent hands over: a machine's state.
bool EtatTransmis(int descripteur) {
    struct stat infos {};
    return fstat(descripteur, &infos) == 0 && static_cast<std::size_t>(infos.st_size) == sizeof(pc::EtatMachine);
}

}  // namespace

int Rejoint(int descripteurEtat, Systeme systeme) {
    if (!EtatTransmis(descripteurEtat)) {
        Signale("%s is set, but descriptor %d holds no virtual PC to join; unset %s to run %s on its own",
                pc::VariableEtatPartage, descripteurEtat, pc::VariableEtatPartage, NomProgramme());
        return 255;
    }
    try {
        pc::Machine machine(descripteurEtat);
        pc::Installe(&machine);
        FrontalEnfant frontal(machine);
        machine.Relie(&frontal);
        const int code = Execute(systeme);
        pc::Verrou verrou(machine);
        machine.Relie(nullptr);
        machine.DonneSignal();
        return code;
    } catch (const std::exception& e) {
        Signale("%s", e.what());
        return 255;
    }
}

}  // namespace frontal
