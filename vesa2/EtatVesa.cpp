/*
 * Turns the VBE status word left in EtatVesa into French text and ends the process on a reported
 * error. Each window read through LitFenetre overwrites that word, so VerifieVesa must run before
 * the next one.
 */
#include "Hexa.h"
#include "ModeTexte.h"
#include "Sortie.h"
#include "Vesa2.h"

uint16_t EtatVesa;

namespace {

constexpr uint8_t Supportee = 0x4F;
constexpr uint8_t CodeErreurVesa = 1;

uint8_t OctetBas(uint16_t mot) { return static_cast<uint8_t>(mot); }
uint8_t OctetHaut(uint16_t mot) { return static_cast<uint8_t>(mot >> 8); }

}  // namespace

Chaine TexteEtatVesa() {
    if (OctetBas(EtatVesa) == Supportee) return "Aucune erreur!";
    switch (OctetHaut(EtatVesa)) {
        // The accents are CP437 bytes. Octal \202 is 0x82 again, needed before "c" because \x82c
        // would read the letter as a third hex digit.
        case 0x01: return "Appel de fonction \202chou\x82";
        case 0x02: return "Fonction non support\x82 par la carte vid\x82o ou l'\202cran";
        case 0x03: return "Fonction invalide dans ce mode vid\x82o";
        default: return Chaine("Erreur VESA inconnue (") + HexOctet(OctetBas(EtatVesa)) + ")";
    }
}

void VerifieVesa(const Chaine& Contexte) {
    if (OctetBas(EtatVesa) == Supportee) return;
    ErreurVesa(Contexte, TexteEtatVesa());
}

void ErreurVesa(const Chaine& Contexte, const Chaine& Message) {
    // Text mode comes first, so that the message lands on a text screen.
    ModeTexte();
    EcritSortie("Erreur VESA lors de ");
    EcritSortie(Contexte);
    EcritSortieLn(" :");
    EcritSortie("\xC0> ");
    EcritSortieLn(Message);
    plateforme::TermineProcessus(CodeErreurVesa);
}
