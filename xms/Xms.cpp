/*
 * Checks for an XMS driver and, when none answers, prints help in French and ends the process.
 */
#include "Xms.h"

#include "Sortie.h"
#include "plateforme.h"

namespace {

constexpr uint8_t PiloteInstalle = 0x80;
constexpr uint8_t CodeSansXms = 8;

}  // namespace

bool DetecteXms() {
    plateforme::Registres r;
    // AX = 4300h on interrupt 2Fh is the XMS installation check; a driver answers 80h in AL.
    r.ax(0x4300);
    plateforme::Interruption(0x2F, r);
    return r.al() == PiloteInstalle;
}

void InitialiseXms() {
    if (DetecteXms()) return;
    // The byte 82h is é in the DOS code pages 437 and 850.
    EcritSortieLn("Le driver XMS n'est pas install\x82 !");
    EcritSortieLn();
    EcritSortieLn("Sous DOS :");
    EcritSortieLn("-> V\x82rifiez que vous avez bien la ligne 'DEVICE=C:\\WINDOWS\\HIMEM.SYS'");
    EcritSortieLn("dans le fichier Config.sys");
    EcritSortieLn();
    EcritSortieLn("Sous Windows 95/98 :");
    EcritSortieLn("-> Cliquez avec le bouton droit sur 'Rangor.exe', choisissez 'Propri\x82t\x82s'.");
    EcritSortieLn("Dans l'onglet 'M\x82moire', sous 'M\x82moire XMS', choisissez 'Auto'.");
    plateforme::TermineProcessus(CodeSansXms);
}
