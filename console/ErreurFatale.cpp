/*
 * Reports a fatal error on a text screen and ends the process with exit code 1, so neither entry
 * point returns. Texts are cut first so that each stays on its own row.
 */
#include "ErreurFatale.h"

#include "Console.h"
#include "ModeTexte.h"
#include "plateforme.h"

namespace {

// With 15 characters before it and 2 after, 63 fills an 80-column row exactly.
constexpr std::size_t LongueurContexte = 63;
// The prefix of 3 and the final dot bring 76 to 80.
constexpr std::size_t LongueurMessage = 76;
constexpr uint8_t CodeErreurFatale = 1;

constexpr uint8_t RougeClair = 0x0C;
constexpr uint8_t Blanc = 0x0F;
constexpr uint8_t GrisClair = 0x07;
constexpr uint8_t MagentaClair = 0x0D;

// Rows 0 and 1 on a fresh text screen: the operation, then the cause.
void MontreErreur(const Chaine& Contexte, const Chaine& Message) {
    ModeTexte();
    Attribut = RougeClair;
    Ecrit("Erreur lors de ");
    Ecrit(Contexte);
    EcritLn(" :");
    EcritC("\xC0> ", Blanc);
    Attribut = GrisClair;
    Ecrit(Message);
    EcritLn(".");
}

}  // namespace

void ErreurFatale(Chaine Contexte, Chaine Message) {
    MontreErreur(Contexte.Debut(LongueurContexte), Message.Debut(LongueurMessage));
    plateforme::TermineProcessus(CodeErreurFatale);
}

void ErreurFatale2(Chaine Contexte, Chaine Message, Chaine Detail) {
    MontreErreur(Contexte.Debut(LongueurContexte), Message.Debut(LongueurMessage));
    Attribut = MagentaClair;
    Ecrit("(");
    Ecrit(Detail.Debut(LongueurMessage));
    EcritLn(")");
    Attribut = GrisClair;
    plateforme::TermineProcessus(CodeErreurFatale);
}
