#include "clavier.h"

#include "coeur.h"

namespace pc {

void Clavier::InitialiseTampon() {
    Memoire& m = memoire_;
    m.MotBda(bda::DebutTamponClavier, bda::DebutClavier);
    m.MotBda(bda::FinTamponClavier, bda::FinClavier);
    m.MotBda(bda::TeteClavier, bda::DebutClavier);
    m.MotBda(bda::QueueClavier, bda::DebutClavier);
}

void Clavier::Int16(plateforme::Registres& r) {
    if (r.ah() == 0x00) r.ax(Int16_00());
    else if (r.ah() == 0x01) Int16_01(r);
}

bool Clavier::Vide() const {
    const Memoire& m = memoire_;
    return m.MotBda(bda::TeteClavier) == m.MotBda(bda::QueueClavier);
}

namespace {
uint16_t Avance(uint16_t position) {
    position = static_cast<uint16_t>(position + 2);
    return position >= bda::FinClavier ? bda::DebutClavier : position;
}
}  // namespace

uint16_t Clavier::Retire() {
    Memoire& m = memoire_;
    const uint16_t tete = m.MotBda(bda::TeteClavier);
    const uint16_t touche = m.MotBda(tete);
    m.MotBda(bda::TeteClavier, Avance(tete));
    return touche;
}

bool Clavier::AjouteTouche(uint16_t touche) {
    Memoire& m = memoire_;
    const uint16_t queue = m.MotBda(bda::QueueClavier);
    const uint16_t suivante = Avance(queue);
    if (suivante == m.MotBda(bda::TeteClavier)) return false;
    m.MotBda(queue, touche);
    m.MotBda(bda::QueueClavier, suivante);
    ++ajoutees_;
    return true;
}

namespace {

// The standard translation of a key from the ring: grey keys (AL=E0h)
// come back with AL=00h, keypad Enter and / (AH=E0h) with their
// main-block scan codes; false for extended keys that only AH=10h reports.
bool Traduit(uint16_t touche, uint16_t& traduite) {
    const uint8_t scan = static_cast<uint8_t>(touche >> 8);
    const uint8_t caractere = static_cast<uint8_t>(touche);
    traduite = touche;
    if (caractere == 0xE0 && scan != 0) traduite = static_cast<uint16_t>(scan << 8);
    else if (scan == 0xE0 && (caractere == 0x0D || caractere == 0x0A))
        traduite = static_cast<uint16_t>(0x1C00 | caractere);
    else if (scan == 0xE0 && caractere == 0x2F) traduite = 0x352F;
    else if (scan > 0x84 || (caractere == 0xF0 && scan != 0)) return false;
    return true;
}

}  // namespace

// AH=00h: the standard read; keys it cannot report are passed over.
uint16_t Clavier::Int16_00() {
    coeur_.AvantLectureTouche();
    for (;;) {
        uint16_t touche;
        if (!Vide()) {
            touche = Retire();
        } else {
            const std::optional<uint16_t> attendue = coeur_.AttendTouche();
            if (!attendue) throw FinProcessus{124};  // no front-end: no key will come
            touche = *attendue;
        }
        if (Traduit(touche, touche)) return touche;
    }
}

// AH=01h: with the ring empty the front-end may add its next key first.
// Keys that AH=00h would pass over are dropped from the ring.
void Clavier::Int16_01(plateforme::Registres& r) {
    if (Vide()) coeur_.AvantTestTouche();
    Memoire& m = memoire_;
    for (uint16_t touche = 0; !Vide(); Retire()) {
        if (Traduit(m.MotBda(m.MotBda(bda::TeteClavier)), touche)) {
            r.ax(touche);
            r.zero(false);
            return;
        }
    }
    r.zero(true);
}

}  // namespace pc
