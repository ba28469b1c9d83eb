/*
 * Puts DOS and run-time error codes into French sentences, and tests for a file by opening it. The
 * test goes through interrupt 21h: Ouvre passes the name in the transfer buffer, and Ferme gives
 * the handle back at once, so none stays open. FichierExiste keeps only whether the code from
 * Ouvre is 0.
 */
#include "ErreursDos.h"

#include "Sortie.h"
#include "plateforme.h"

namespace {

constexpr std::size_t LongueurNom = 79;
constexpr uint8_t LectureSeule = 0x00;

// DOS open (3Dh) for reading, the path zero-terminated in the transfer
// buffer; returns 0 or DOS's error code.
uint8_t Ouvre(const Chaine& nom, uint16_t& handle) {
    const plateforme::Lointain tampon = plateforme::TamponTransfert();
    const uint8_t zero = 0;
    plateforme::CopieVersTransfert(tampon.offset, nom.Caracteres(), nom.Longueur());
    // DOS finds the end of the path by this zero, so the buffer must hold Longueur() + 1 bytes.
    plateforme::CopieVersTransfert(static_cast<uint16_t>(tampon.offset + nom.Longueur()), &zero, 1);
    plateforme::Registres r;
    r.ah(0x3D);
    r.al(LectureSeule);
    r.ds(tampon.segment);
    r.dx(tampon.offset);
    plateforme::Interruption(0x21, r);
    // The carry flag tells whether AX holds an error code or the new handle; on failure handle
    // keeps its old value.
    if (r.retenue()) return r.al();
    handle = r.ax();
    return 0;
}

// DOS close (3Eh); a failure ends the process as an I/O error.
void Ferme(uint16_t handle) {
    plateforme::Registres r;
    r.ah(0x3E);
    r.bx(handle);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) plateforme::TermineProcessus(r.al());
}

}  // namespace

// The accents are CP437 bytes. Before a letter that is also a hex digit they are octal, since a
// hex escape would swallow that letter.
Chaine TexteErreurDos(uint8_t Code) {
    switch (Code) {
        case 2: return "Fichier introuvable";
        case 3: return "Chemin ou partie du chemin introuvable";
        case 5: return "Acc\x8As refus\x82 (protection contre \202criture, par exemple)";
        case 8: return "M\x82moire insuffisante (pour charger le fichier en m\x82moire)";
        case 15: return "Sp\202cification d'unit\x82 incorrecte";
        case 16: return "Suppression du r\x82pertoire courant interdite";
        case 18: return "Recherche termin\202e";
        case 100: return "Lecture dans un fichier hors de ses limites";
        case 150: return "Fichier d\x82j\x85 ouvert (par un application Windows,par exemple)";
        case 152: return "Unit\x82 non pr\x88te ou occup\202e";
        case 160: return "Erreur d'\202criture (support physique endomag\x82)";
        case 161: return "Erreur de lecture (support physique endomag\x82)";
        case 162: return "Lecteur (de disquette) occup\x82 ou inaccessible";
        default: return Chaine("Erreur inconnue, n\xF8") + EnDecimal(Code);
    }
}

bool FichierExiste(Chaine Nom) {
    uint16_t handle = 0;
    // Every refusal counts as absent, code 5 (access denied) as much as code 2.
    const bool ouvert = Ouvre(Nom.Debut(LongueurNom), handle) == 0;
    if (ouvert) Ferme(handle);
    return ouvert;
}
