/*
 * Builds the window title from the machine's state: the running program's command tail is split,
 * its first argument that is not a switch is completed with the current directory, and the screen
 * mode follows.
 */
#include "titre.h"

#include <cstring>
#include <string_view>

#include "execution.h"
#include "machine.h"
#include "queue_commande.h"

namespace frontal {

namespace {

std::string NomMode(const pc::DescriptionEcran& e) {
    const std::string taille = std::to_string(e.largeur) + "x" + std::to_string(e.hauteur);
    return e.texte ? taille + " text" : taille + "x" + std::to_string(e.bits);
}

std::string RepertoireCourant(const pc::Machine& machine) {
    const pc::EtatDisques& disques = machine.Etat().disques;
    // A drive number out of range falls back to 2, which gives C:.
    const uint8_t lecteur = disques.lecteurCourant < pc::NombreLecteurs ? disques.lecteurCourant : 2;
    const char* repertoire = disques.repertoires[lecteur];
    // Bounds the read at LongueurRepertoire when no zero ends the text.
    const std::string_view texte(repertoire, strnlen(repertoire, pc::LongueurRepertoire));
    return std::string(1, static_cast<char>('A' + lecteur)) + ":\\" + std::string(texte);
}

// The running program's command tail (PSP:80h).
std::string Queue(const pc::Machine& machine) {
    const pc::Memoire& m = machine.Mem();
    const uint16_t psp = machine.Etat().dos.psp;
    return commande::LitQueue([&](uint8_t i) { return m.Octet(pc::Lineaire(psp, static_cast<uint16_t>(0x80 + i))); });
}

// A name relative to the current directory gets the directory before it.
std::string Absolu(const std::string& nom, const std::string& repertoire) {
    // A name with a drive is kept whole: D:A.BMP does not get D:'s directory.
    if (nom.size() >= 2 && nom[1] == ':') return nom;
    const std::string racine = repertoire.substr(0, 2);
    if (!nom.empty() && nom[0] == '\\') return racine + nom;
    return repertoire.back() == '\\' ? repertoire + nom : repertoire + "\\" + nom;
}

std::string Lieu(const pc::Machine& machine) {
    const std::string repertoire = RepertoireCourant(machine);
    for (const std::string& argument : commande::DecoupeQueue(Queue(machine))) {
        // An empty argument, written "" in the tail, is passed over like a switch.
        if (!argument.empty() && argument[0] != '/') return Absolu(argument, repertoire);
    }
    return repertoire;
}

}  // namespace

std::string TitreFenetre(const pc::Machine& machine) {
    return "Vizlot - " + pc::Cp437VersHote(Lieu(machine)) + " - " + NomMode(machine.Video().Ecran());
}

}  // namespace frontal
