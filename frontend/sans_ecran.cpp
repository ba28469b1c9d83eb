#include "sans_ecran.h"

#include <cstdio>
#include <utility>

#include "instantane.h"
#include "machine.h"

namespace frontal {

SansEcran::SansEcran(std::vector<uint16_t> touches, std::string dossierInstantanes)
    : touches_(std::move(touches)), dossier_(std::move(dossierInstantanes)) {}

void SansEcran::Instantane(pc::Machine& machine) {
    if (dossier_.empty()) return;
    if (!EcritInstantane(machine, dossier_, ++numero_)) {
        std::fprintf(stderr, "vizlot: cannot write snapshot %d in %s\n", numero_, dossier_.c_str());
    }
}

void SansEcran::AvantLectureTouche(pc::Machine& machine) { Instantane(machine); }

uint16_t SansEcran::AttendTouche(pc::Machine&) {
    if (suivante_ >= touches_.size()) {
        std::fputs("vizlot: no more keys\n", stderr);
        throw pc::FinProcessus{124};
    }
    return touches_[suivante_++];
}

void SansEcran::Termine(pc::Machine& machine) { Instantane(machine); }

}  // namespace frontal
