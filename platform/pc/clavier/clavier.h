// The keyboard BIOS: INT 16h AH=00h and AH=01h from the ring in the BIOS data area,
// which the front-end fills.
#pragma once

#include <cstdint>

#include "memoire.h"
#include "plateforme.h"

namespace pc {

class Coeur;

class Clavier {
public:
    Clavier(Memoire& memoire, Coeur& coeur) : memoire_(memoire), coeur_(coeur) {}

    void Int16(plateforme::Registres& r);
    // Waits for a key (AH scan code, AL character), standard translation.
    uint16_t Int16_00();
    // Is a key waiting? ZF clear and AX the key, left in the ring.
    void Int16_01(plateforme::Registres& r);
    // Adds a key to the ring; false when the ring is full.
    bool AjouteTouche(uint16_t touche);
    // The keys this process has put into the ring.
    uint64_t Ajoutees() const { return ajoutees_; }
    void InitialiseTampon();
    // The ring as it stands, for a front-end that waits for a key.
    bool Vide() const;
    uint16_t Retire();

private:
    Memoire& memoire_;
    Coeur& coeur_;
    uint64_t ajoutees_ = 0;
};

}  // namespace pc
