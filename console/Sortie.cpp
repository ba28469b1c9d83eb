/*
 * Writes text through the DOS transfer buffer to handle 1, and formats numbers for such texts.
 */
#include "Sortie.h"

#include "plateforme.h"

namespace {

// Disk write error of the run time: DOS wrote fewer bytes than asked.
constexpr uint8_t ErreurEcritureDisque = 101;

}  // namespace

void EcritSortie(const Chaine& texte) {
    // A DOS write of zero bytes would truncate a redirected output file at its current position.
    if (texte.Longueur() == 0) return;
    plateforme::CopieVersTransfert(0, texte.Caracteres(), texte.Longueur());
    const plateforme::Lointain tampon = plateforme::TamponTransfert();
    plateforme::Registres r;
    r.ah(0x40);
    r.bx(1);
    r.cx(texte.Longueur());
    r.ds(tampon.segment);
    r.dx(tampon.offset);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) plateforme::TermineProcessus(r.al());
    if (r.ax() != texte.Longueur()) plateforme::TermineProcessus(ErreurEcritureDisque);
}

void EcritSortieLn(const Chaine& texte) {
    EcritSortie(texte);
    EcritSortie("\r\n");
}

Chaine EnDecimal(uint32_t nombre) {
    // Digits come out last first (120 gives 0, 2, 1) and are read back in reverse; the largest
    // value has ten.
    char chiffres[11];
    int n = 0;
    do {
        chiffres[n++] = static_cast<char>('0' + nombre % 10);
        nombre /= 10;
    } while (nombre != 0);
    Chaine c;
    while (n > 0) c += static_cast<uint8_t>(chiffres[--n]);
    return c;
}
