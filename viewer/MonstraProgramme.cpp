#include "MonstraProgramme.h"

#include <cstdint>

#include "Animation.h"
#include "Decodeur.h"
#include "EcranTrouve.h"
#include "MonstraEcran.h"
#include "plateforme.h"
#include "queue_commande.h"

namespace visionneuse {

namespace {

using plateforme::Registres;

// The last line of a message screen.
constexpr const char* LigneRetour = "Appuyez sur une touche pour revenir \x85 la liste.";

// Files larger than this are refused before they are read.
constexpr uint32_t TailleFichierMax = 512u * 1024 * 1024;

Registres Dos(Registres r) {
    plateforme::Interruption(0x21, r);
    return r;
}

std::string QueueCommande() {
    Registres r;
    r.ah(0x62);
    const uint16_t psp = Dos(r).bx();
    return commande::LitQueue([&](uint8_t i) { return plateforme::LitOctet({psp, static_cast<uint16_t>(0x80 + i)}); });
}

[[noreturn]] void Message(const std::string& texte, int code) {
    Registres r;
    r.ax(0x0003);
    plateforme::Interruption(0x10, r);
    for (char c : "Monstra : " + texte + "\r\n\r\n" + LigneRetour + "\r\n") {
        r.ah(0x0E);
        r.al(static_cast<uint8_t>(c));
        r.bx(0x0007);
        plateforme::Interruption(0x10, r);
    }
    plateforme::TermineProcessus(static_cast<uint8_t>(code));
}

std::string TexteErreurOuverture(uint16_t code) {
    switch (code) {
        case 2: return "fichier introuvable";
        case 3: return "chemin introuvable";
        case 4: return "trop de fichiers ouverts";
        case 5: return "acc\x8As refus\x82";
        default: return "erreur DOS n\xF8" + std::to_string(code);
    }
}

// A DOS call with the transfer buffer at DS:DX.
Registres DosTampon(uint16_t ax, uint16_t bx, uint16_t cx) {
    const plateforme::Lointain tampon = plateforme::TamponTransfert();
    Registres r;
    r.ax(ax);
    r.bx(bx);
    r.cx(cx);
    r.ds(tampon.segment);
    r.dx(tampon.offset);
    return Dos(r);
}

bool Ouvre(const std::string& nom, uint16_t& handle, uint16_t& erreur) {
    std::string chemin = nom.substr(0, plateforme::TailleTransfert - 1);
    chemin += '\0';
    plateforme::CopieVersTransfert(0, chemin.data(), chemin.size());
    const Registres r = DosTampon(0x3D00, 0, 0);
    if (r.retenue()) {
        erreur = r.ax();
        return false;
    }
    handle = r.ax();
    return true;
}

// The size, by a seek to the end and back to the start.
bool Taille(uint16_t handle, uint32_t& taille) {
    Registres fin;
    fin.ax(0x4202);
    fin.bx(handle);
    fin = Dos(fin);
    taille = (static_cast<uint32_t>(fin.dx()) << 16) | fin.ax();
    Registres debut;
    debut.ax(0x4200);
    debut.bx(handle);
    return !fin.retenue() && !Dos(debut).retenue();
}

bool LitTout(uint16_t handle, uint32_t taille, Octets& octets, uint16_t& erreur) {
    octets.clear();
    octets.reserve(taille);
    while (octets.size() < taille) {
        const auto morceau =
            static_cast<uint16_t>(std::min<std::size_t>(plateforme::TailleTransfert, taille - octets.size()));
        const Registres r = DosTampon(0x3F00, handle, morceau);
        if (r.retenue()) {
            erreur = r.ax();
            return false;
        }
        if (r.ax() == 0) break;
        const std::size_t deja = octets.size();
        octets.resize(deja + r.ax());
        plateforme::CopieDepuisTransfert(0, octets.data() + deja, r.ax());
    }
    return true;
}

void Ferme(uint16_t handle) {
    Registres r;
    r.ah(0x3E);
    r.bx(handle);
    Dos(r);
}

// Reads a whole file through DOS; false with the DOS error code.
bool LitFichier(const std::string& nom, Octets& octets, uint16_t& erreur) {
    uint16_t handle = 0;
    if (!Ouvre(nom, handle, erreur)) return false;
    uint32_t taille = 0;
    bool bon = Taille(handle, taille) && taille <= TailleFichierMax;
    if (!bon) erreur = 0x08;  // not enough memory
    bon = bon && LitTout(handle, taille, octets, erreur);
    Ferme(handle);
    return bon;
}

}  // namespace

Arguments LitArguments(const std::string& queue) {
    Arguments a;
    for (const std::string& m : commande::DecoupeQueue(queue)) {
        if (m == "/p" || m == "/P") a.attendTouche = true;
        else if (a.fichier.empty()) a.fichier = m;
    }
    return a;
}

void ProgrammeMonstra() {
    const Arguments arguments = LitArguments(QueueCommande());
    if (arguments.fichier.empty()) Message("aucun fichier indiqu\x82.", SansFichier);
    Octets octets;
    uint16_t erreur = 0;
    if (!LitFichier(arguments.fichier, octets, erreur)) {
        Message("impossible de lire \xAE " + arguments.fichier + " \xAF (" + TexteErreurOuverture(erreur) + ").",
                FichierIllisible);
    }
    Decodage decodage = DecodeImage(arguments.fichier, octets);
    if (!decodage.image) Message("\xAE " + arguments.fichier + " \xAF : " + decodage.erreur, ImageIllisible);
    Animation animation(std::move(decodage));
    ModeChoisi mode;
    if (!ChoisitMode(animation.Courante(), mode))
        Message("aucun mode vid\x82o de la carte ne convient.", SansModeVideo);
    const EcranTrouve trouve = SauveEcran();
    Ecran ecran;
    std::string raison;
    if (!ecran.Demarre(mode, animation.Courante(), raison)) Message(raison, SansModeVideo);
    Vue vue(static_cast<uint32_t>(animation.Courante().largeur), static_cast<uint32_t>(animation.Courante().hauteur),
            ecran.Largeur(), ecran.Hauteur());
    ecran.Dessine(animation.Courante(), vue.Place());
    if (!arguments.attendTouche) plateforme::TermineProcessus(0);
    for (;;) {
        switch (vue.Touche(animation.JoueJusquaTouche(ecran, vue))) {
            case Vue::Suite::Rien: break;
            case Vue::Suite::Redessine: ecran.Dessine(animation.Courante(), vue.Place()); break;
            case Vue::Suite::Termine: RestaureEcran(trouve); plateforme::TermineProcessus(0);
        }
    }
}

}  // namespace visionneuse
