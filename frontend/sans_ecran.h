// The headless front-end: keys from --keys, snapshots before each key read
// and once at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontal.h"

namespace frontal {

class SansEcran : public pc::Frontal {
public:
    SansEcran(std::vector<uint16_t> touches, std::string dossierInstantanes);

    void AvantLectureTouche(pc::Machine& machine) override;
    uint16_t AttendTouche(pc::Machine& machine) override;
    // The last snapshot, when the system has ended; machine locked.
    void Termine(pc::Machine& machine);

private:
    void Instantane(pc::Machine& machine);

    std::vector<uint16_t> touches_;
    std::size_t suivante_ = 0;
    std::string dossier_;
    int numero_ = 0;
};

}  // namespace frontal
