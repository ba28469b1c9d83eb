#include "Visionneuse.h"

#include <cstring>

#include "Catalogue.h"
#include "Clavier.h"
#include "ErreurFatale.h"
#include "ErreursDos.h"
#include "Liste.h"
#include "NomsLongs.h"
#include "Vesa2.h"
#include "plateforme.h"

const Chaine CheminVisionneuse = "C:\\Util\\Wk\\Exe_Wku\\Monstra.exe";
uint16_t ErreurExec;
uint8_t CodeSortie;
Chaine Tampon;

namespace {

constexpr uint8_t LongueurQueueMax = 126;
constexpr uint8_t LongueurCheminMax = 79;

// Where the exec call's records stand in the transfer buffer.
constexpr uint16_t OffsetChemin = 0x000;
constexpr uint16_t OffsetBloc = 0x080;
constexpr uint16_t OffsetQueue = 0x100;
constexpr uint16_t OffsetFcb = 0x180;

bool ContientEspace(const Chaine& nom) {
    for (int i = 1; i <= nom.Longueur(); ++i) {
        if (nom.Car(i) == ' ') return true;
    }
    return false;
}

// The last component of a path.
Chaine DernierNom(const Chaine& chemin) {
    int i = chemin.Longueur();
    while (i > 0 && chemin.Car(i) != '\\') --i;
    return chemin.Fin(i + 1);
}

// The current directory's path with the name appended, where it fits
// whole; otherwise ".." by its relative name and another directory by its
// short path, so that the change never goes to a cut path.
void EntreRepertoire(const Chaine& entree) {
    const Chaine nom = entree.Fin(2);
    RepActuel(0, Tampon);
    const bool tient = Tampon.Longueur() < LongueurChaineMax && Tampon.Longueur() + nom.Longueur() <= LongueurChaineMax;
    if (tient) Tampon = Tampon + nom;
    else if (nom == Chaine("..")) Tampon = nom;
    else CheminCourt(nom, Tampon);
    ChangeRep(Tampon);
    ChercheNoms();
    EffaceEcran(0);
    DessineNoms();
}

void EcritMot(uint8_t* octets, uint16_t valeur) {
    octets[0] = static_cast<uint8_t>(valeur);
    octets[1] = static_cast<uint8_t>(valeur >> 8);
}

// The program's path, zero-terminated and cut to 79 characters as the run
// time cuts it.
void EcritChemin(const Chaine& chemin) {
    uint8_t texte[LongueurCheminMax + 1] = {};
    const Chaine coupe = chemin.Debut(LongueurCheminMax);
    std::memcpy(texte, coupe.Caracteres(), coupe.Longueur());
    plateforme::CopieVersTransfert(OffsetChemin, texte, sizeof texte);
}

// The command tail: its length, the characters, 0Dh.
void EcritQueue(const Chaine& queue) {
    uint8_t ligne[LongueurQueueMax + 2] = {};
    ligne[0] = queue.Longueur();
    std::memcpy(ligne + 1, queue.Caracteres(), queue.Longueur());
    ligne[queue.Longueur() + 1] = 0x0D;
    plateforme::CopieVersTransfert(OffsetQueue, ligne, sizeof ligne);
}

// The parameter block: no environment of its own, the tail, two empty FCBs.
void EcritBloc(plateforme::Lointain tampon) {
    const uint8_t fcb[37] = {};
    plateforme::CopieVersTransfert(OffsetFcb, fcb, sizeof fcb);
    uint8_t bloc[14] = {};
    EcritMot(bloc + 2, static_cast<uint16_t>(tampon.offset + OffsetQueue));
    EcritMot(bloc + 4, tampon.segment);
    EcritMot(bloc + 6, static_cast<uint16_t>(tampon.offset + OffsetFcb));
    EcritMot(bloc + 8, tampon.segment);
    EcritMot(bloc + 10, static_cast<uint16_t>(tampon.offset + OffsetFcb));
    EcritMot(bloc + 12, tampon.segment);
    plateforme::CopieVersTransfert(OffsetBloc, bloc, sizeof bloc);
}

// DOS 4B00h, load and execute; ErreurExec gets its DOS error code.
void Execute(const Chaine& chemin, const Chaine& queue) {
    const plateforme::Lointain tampon = plateforme::TamponTransfert();
    EcritChemin(chemin);
    EcritQueue(queue);
    EcritBloc(tampon);
    plateforme::Registres r;
    r.ax(0x4B00);
    r.ds(tampon.segment);
    r.dx(static_cast<uint16_t>(tampon.offset + OffsetChemin));
    r.es(tampon.segment);
    r.bx(static_cast<uint16_t>(tampon.offset + OffsetBloc));
    plateforme::Interruption(0x21, r);
    ErreurExec = r.retenue() ? r.ax() : 0;
}

uint8_t CodeEnfant() {
    plateforme::Registres r;
    r.ah(0x4D);
    plateforme::Interruption(0x21, r);
    return r.al();
}

}  // namespace

void VerifieVisionneuse() {
    if (!FichierExiste(CheminVisionneuse)) {
        ErreurFatale("recherche du programme de visualisation",
                     Chaine("Programme '") + CheminVisionneuse + "' introuvable");
    }
}

Chaine QueueCommande(const Chaine& nom) {
    const Chaine argument = ContientEspace(nom) ? Chaine("\"") + nom + "\"" : nom;
    if (argument.Longueur() + 3 > LongueurQueueMax) return Chaine{};
    return argument + " /p";
}

void OuvreChoix() {
    if (NbNoms == 0) return;
    const Chaine& entree = Noms[Choix];
    if (entree.Longueur() > 0 && entree.Car(1) == MarqueRep) EntreRepertoire(entree);
    else LanceVisionneuse(entree);
}

void LanceVisionneuse(Chaine nom) {
    Chaine queue = QueueCommande(nom);
    // A name that does not fit goes by its short name, which the viewer
    // opens in the same directory. Without one, nothing runs; the cells are
    // left plain, as after a run, for the key loop to highlight.
    if (queue.Longueur() == 0) {
        Chaine court;
        CheminCourt(nom, court);
        if (court.Longueur() > 0) queue = QueueCommande(DernierNom(court));
    }
    if (queue.Longueur() == 0) {
        DessineNoms();
        return;
    }
    plateforme::EchangeVecteurs();
    Execute(CheminVisionneuse, queue);
    CodeSortie = ErreurExec == 0 ? CodeEnfant() : 0;
    plateforme::EchangeVecteurs();
    if (ErreurExec != 0) {
        ErreurFatale2("ex\202cution du programme d'affichage", TexteErreurDos(static_cast<uint8_t>(ErreurExec)),
                      Chaine("programme: ") + CheminVisionneuse);
    }
    if (CodeSortie != 0) LitTouche();
    DemarreGraphique();
    DessineNoms();
}
