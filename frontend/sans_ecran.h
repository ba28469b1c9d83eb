// The headless front-end: keys from --keys, snapshots before each key read
// and once at the end. Keys and snapshot numbers live in the machine's
// shared state, so that a child program (the viewer) goes on with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontal.h"

namespace frontal {

class SansEcran : public pc::Frontal {
public:
    // Puts the keys and the snapshot folder into the machine's state;
    // false when they do not fit.
    static bool Prepare(pc::Machine& machine, const std::vector<uint16_t>& touches, const std::string& dossier);

    void AvantLectureTouche(pc::Machine& machine) override;
    uint16_t AttendTouche(pc::Machine& machine) override;
    // The next key of the list goes into the ring, after a snapshot; with
    // none left the run ends as a read would end it.
    void AvantTestTouche(pc::Machine& machine) override;
    // The last snapshot, when the system has ended with `code`; machine
    // locked. The run's status.
    int Termine(pc::Machine& machine, int code);
};

// The status of a run whose snapshot could not be written.
inline constexpr int CodeInstantanePerdu = 2;

// Writes the next snapshot, if snapshots are asked for; machine locked. One
// that cannot be written ends the program (FinProcessus) with
// CodeInstantanePerdu and one message for the whole run.
void InstantaneSuivant(pc::Machine& machine);
// The last snapshot, once the program has ended with `code`: the run's
// status.
int InstantaneFinal(pc::Machine& machine, int code);

// With a window: the keys of --keys first, then those the window puts in
// the BIOS ring, until the window closes (which ends the process).
uint16_t AttendToucheAnneau(pc::Machine& machine);
// A check for a key with a window: the next key of --keys goes into the
// ring, after a snapshot; a closed window ends the process.
void TesteToucheAnneau(pc::Machine& machine);

// The exit status when the person closes the window.
inline constexpr int CodeFermeture = 0;

}  // namespace frontal
