/*
 * Keeps pending keys as a ring of words in the BIOS data area and serves INT 16h from it.
 * AjouteTouche writes at the tail and Retire reads at the head, both stepping with Avance;
 * Int16_00 takes from the ring first and asks the front end only when it is empty.
 */
#include "clavier.h"

#include "machine.h"

namespace pc {

void Clavier::InitialiseTampon() {
    Memoire& m = machine_.Mem();
    m.MotBda(bda::DebutTamponClavier, bda::DebutClavier);
    m.MotBda(bda::FinTamponClavier, bda::FinClavier);
    // Equal head and tail mean an empty ring.
    m.MotBda(bda::TeteClavier, bda::DebutClavier);
    m.MotBda(bda::QueueClavier, bda::DebutClavier);
}

void Clavier::Int16(plateforme::Registres& r) {
    if (r.ah() == 0x00) r.ax(Int16_00());
}

bool Clavier::Vide() const {
    const Memoire& m = machine_.Mem();
    return m.MotBda(bda::TeteClavier) == m.MotBda(bda::QueueClavier);
}

namespace {
uint16_t Avance(uint16_t position) {
    position = static_cast<uint16_t>(position + 2);
    // The end offset lies one past the last slot, so reaching it wraps to the start.
    return position >= bda::FinClavier ? bda::DebutClavier : position;
}
}  // namespace

// The ring must not be empty: the head would move past the tail. Int16_00 tests Vide first.
uint16_t Clavier::Retire() {
    Memoire& m = machine_.Mem();
    const uint16_t tete = m.MotBda(bda::TeteClavier);
    const uint16_t touche = m.MotBda(tete);
    m.MotBda(bda::TeteClavier, Avance(tete));
    return touche;
}

bool Clavier::AjouteTouche(uint16_t touche) {
    Memoire& m = machine_.Mem();
    const uint16_t queue = m.MotBda(bda::QueueClavier);
    const uint16_t suivante = Avance(queue);
    // One slot stays unused, because filling it would make head equal tail, which reads as empty.
    if (suivante == m.MotBda(bda::TeteClavier)) return false;
    m.MotBda(queue, touche);
    m.MotBda(bda::QueueClavier, suivante);
    return true;
}

// AH=00h: the standard read. Grey keys (AL=E0h) come back with AL=00h,
// keypad Enter and / (AH=E0h) with their main-block scan codes;
// extended keys that only AH=10h reports are passed over.
uint16_t Clavier::Int16_00() {
    if (Frontal* f = machine_.LeFrontal()) f->AvantLectureTouche(machine_);
    for (;;) {
        uint16_t touche;
        if (!Vide()) {
            touche = Retire();
        } else {
            Frontal* f = machine_.LeFrontal();
            // Without a front end no key could arrive, so the wait ends the process.
            if (f == nullptr) throw FinProcessus{124};
            // attente lasts to the end of this block: it covers the wait and is gone before the
            // key is examined.
            SansVerrou attente(machine_);
            touche = f->AttendTouche(machine_);
        }
        const uint8_t scan = static_cast<uint8_t>(touche >> 8);
        const uint8_t caractere = static_cast<uint8_t>(touche);
        // 48E0h becomes 4800h; E0h with scan code 0 is an ordinary character and is kept.
        if (caractere == 0xE0 && scan != 0) return static_cast<uint16_t>(scan << 8);
        if (scan == 0xE0 && (caractere == 0x0D || caractere == 0x0A)) return static_cast<uint16_t>(0x1C00 | caractere);
        if (scan == 0xE0 && caractere == 0x2F) return 0x352F;
        // Must follow the E0h cases above, since E0h also exceeds 84h and those keys would be
        // dropped.
        if (scan > 0x84 || (caractere == 0xF0 && scan != 0)) continue;
        return touche;
    }
}

}  // namespace pc
