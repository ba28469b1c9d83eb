// What only the machine does for its devices: it tells the front-end that
// the screen changed, reaches far memory through the card's windows, lets
// the front-end in around a key, and runs a child program on its state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plateforme.h"

namespace pc {

// Thrown by the end of process; the front-end turns it into the exit status.
struct FinProcessus {
    int code;
};

// The variable through which a child learns the descriptor of the state.
inline constexpr const char* VariableEtatPartage = "VIZLOT_PC";

class Coeur {
public:
    // The screen changed: its generation moves on and the front-end hears of it.
    virtual void EcranModifie() = 0;

    // A byte of far memory as a program sees it, the VBE windows included.
    virtual uint8_t LitOctet(plateforme::Lointain a) const = 0;
    virtual void EcritOctet(plateforme::Lointain a, uint8_t v) = 0;

    // The front-end's turn before a key is read, and before an empty ring
    // is tested; it may add a key or end the process.
    virtual void AvantLectureTouche() = 0;
    virtual void AvantTestTouche() = 0;
    // The front-end's next key, waited for with the lock released; none
    // when no front-end is linked.
    virtual std::optional<uint16_t> AttendTouche() = 0;

    // Starts a host program on the machine's state (arguments with argv[0],
    // in the host directory repertoire), waits for it with the lock
    // released and checks the state it hands back. 0 and its DOS exit word
    // in code, or the errno value of a failed start.
    virtual int ExecuteEnfant(const std::string& programme, const std::vector<std::string>& arguments,
                              const std::string& repertoire, uint16_t& code) = 0;

protected:
    ~Coeur() = default;
};

}  // namespace pc
