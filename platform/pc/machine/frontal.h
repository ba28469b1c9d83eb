// What the virtual PC asks of the front-end that shows it: a key when the
// ring is empty or is checked, and word that the screen changed or a key
// is about to be read.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Frontal {
public:
    virtual ~Frontal() = default;
    // Called by INT 16h before each read, with the machine locked.
    virtual void AvantLectureTouche(Machine&) {}
    // Called with the machine unlocked when the key ring is empty; returns
    // the next key (AH scan code, AL character). May end the process.
    virtual uint16_t AttendTouche(Machine& machine) = 0;
    // Called by INT 16h AH=01h, machine locked, when the key ring is empty:
    // may put the next key into the ring, or end the process.
    virtual void AvantTestTouche(Machine&) {}
    // Called with the machine locked whenever video memory, the text frame,
    // the DAC or the mode changes. Must be cheap.
    virtual void EcranModifie() {}
};

}  // namespace pc
