/*
 * Resets card profiles, counts window-function calls in the machine's state, and reads or writes
 * its video bytes at the plain window offset.
 */
#include "carte_vbe.h"

#include "machine.h"

namespace pc {

bool CarteIntegree(const std::string& nom, CarteVbe& carte) {
    // The reset comes before the name test, so carte is overwritten even when false is returned.
    carte = CarteVbe{};
    return nom == "default";
}

bool LitFichierCarte(const std::string&, CarteVbe&, std::string& erreur) {
    erreur = "card files are not read yet";
    return false;
}

void CarteVideo::Int10_4F(plateforme::Registres& r) { r.ax(0x0100); }

void CarteVideo::FonctionFenetre(plateforme::Registres&) { ++machine_.Etat().vbe.appelsFenetre; }

uint8_t CarteVideo::LitFenetre(uint16_t offset) const { return machine_.Etat().video[offset]; }

void CarteVideo::EcritFenetre(uint16_t offset, uint8_t valeur) { machine_.Etat().video[offset] = valeur; }

}  // namespace pc
