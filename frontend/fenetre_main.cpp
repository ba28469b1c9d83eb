// vizlot-fenetre: vizlot in a window. `vizlot` hands a run in a window over
// to it, so that only this program loads SDL and its libraries.
#include "Programme.h"
#include "fenetre.h"
#include "lancement.h"

int main(int argc, char** argv) {
    frontal::InstalleFenetre(frontal::LanceFenetre);
    return frontal::Lance(argc, argv, Programme);
}
