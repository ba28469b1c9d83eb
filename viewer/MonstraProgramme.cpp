#include "MonstraProgramme.h"

#include <cstdint>

#include "Animation.h"
#include "Attente.h"
#include "Decodeur.h"
#include "Dossier.h"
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

// Works on a copy: the caller's registers stay as they were, and the results, carry flag included,
// are in the returned set.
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

// The text screen with its lines, through the BIOS teletype.
void EcranTexte(const std::string& texte) {
    Registres r;
    r.ax(0x0003);
    plateforme::Interruption(0x10, r);
    for (char c : texte) {
        r.ah(0x0E);
        r.al(static_cast<uint8_t>(c));
        r.bx(0x0007);
        plateforme::Interruption(0x10, r);
    }
}

std::string TexteMessage(const std::string& texte) { return "Monstra : " + texte + "\r\n\r\n" + LigneRetour + "\r\n"; }

[[noreturn]] void Message(const std::string& texte, int code) {
    EcranTexte(TexteMessage(texte));
    plateforme::TermineProcessus(static_cast<uint8_t>(code));
}

// The texts are CP437 bytes. Codes without a text, such as the 8 set by LitFichier, show as a
// number.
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
    // Cut so that the closing zero DOS needs still fits in the transfer buffer.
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
    // The seek returns the position in DX:AX: DX = 1 and AX = 86A0h make 100000 bytes. Without the
    // seek back, LitTout would start reading at the end.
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

// Every key of the viewer, on the text screen.
constexpr const char* TexteAide =
    "Monstra : les touches\r\n"
    "\r\n"
    "  Espace, N, \x1A          image suivante du dossier\r\n"
    "  Retour arri\x8Are, P, \x1B  image pr\x82"
    "c\x82"
    "dente\r\n"
    "  Z                     image ajust\x82"
    "e \x85 l'\x82"
    "cran ou \x85 1:1\r\n"
    "  + et -                zoom avant et arri\x8Are, de 1/8 \x85 16 fois\r\n"
    "  =                     zoom 1:1\r\n"
    "  \x18 \x19 \x1B \x1A               d\x82placent une image plus grande que l'\x82"
    "cran\r\n"
    "  Pg.Pr\x82"
    "c, Pg.Suiv      d\x82placent d'un \x82"
    "cran\r\n"
    "  D\x82"
    "but, Fin            coin en haut \x85 gauche, en bas \x85 droite\r\n"
    "  I                     ligne d'informations\r\n"
    "  F1, ?                 cette aide\r\n"
    "  \x90"
    "chap, Entr\x82"
    "e, Q      retour \x85 la liste\r\n"
    "\r\n"
    "\xAE \x1A \xAF et \xAE \x1B \xAF changent d'image quand l'image ne d\x82"
    "file plus de ce c\x93t\x82.\r\n"
    "Toute autre touche revient \x85 la liste.\r\n"
    "\r\n"
    "Appuyez sur une touche pour revenir \x85 l'image.\r\n";

// A wait between two looks at the keyboard on a message screen.
constexpr uint32_t AttenteMessageMs = 50;

std::string Majuscules(std::string texte) {
    for (char& c : texte) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return texte;
}

// What the line of information tells of the file beside the picture.
struct Fichier {
    int profondeur = 0;
    bool tronque = false;
};

// What lasts from picture to picture in one run.
struct Seance {
    Arguments arguments;
    Dossier dossier;
    EcranTrouve trouve;
    bool information = false;
};

// The line of information: the long name, cut with "..." to leave room
// for the rest, the place in the folder, size and depth, format, zoom,
// frame, and the damage.
std::string LigneInformation(Seance& s, const Fichier& f, const Animation& a, const Vue& vue, std::size_t colonnes) {
    const Image& image = a.Courante();
    const std::string place = std::to_string(s.dossier.Place()) + "/" + std::to_string(s.dossier.Nombre());
    const std::string& nom = s.dossier.Courante().nom;
    const std::size_t point = nom.find_last_of('.');
    std::string reste = "  " + place + "  " + std::to_string(image.largeur) + "x" + std::to_string(image.hauteur) +
                        ", " + std::to_string(f.profondeur) + " bits  " +
                        (point == std::string::npos ? std::string() : Majuscules(nom.substr(point + 1))) + "  " +
                        std::to_string(vue.Pourcentage()) + " %";
    if (a.Animee()) reste += "  image " + std::to_string(a.Numero()) + "/" + std::to_string(a.Nombre());
    if (f.tronque) reste += std::string("  ") + FichierTronque;
    std::string ligne = nom + reste;
    if (ligne.size() > colonnes && colonnes > reste.size() + 3)
        ligne = nom.substr(0, colonnes - reste.size() - 3) + "..." + reste;
    if (ligne.size() > colonnes) ligne = ligne.substr(0, colonnes - 3) + "...";
    return ligne;
}

// A file that cannot be shown: its message until a key. The keys that step
// through the folder go on from here; any other key ends the viewer with
// the code and stays for the browser to read.
int MessageFichier(Seance& s, const std::string& texte, int code) {
    if (!s.arguments.attendTouche) Message(texte, code);
    EcranTexte(TexteMessage(texte));
    for (;;) {
        uint16_t touche = 0;
        if (!ToucheEnAttente(touche)) {
            Patiente(AttenteMessageMs);
            continue;
        }
        const int pas = Pas(touche, true);
        if (pas == 0) plateforme::TermineProcessus(static_cast<uint8_t>(code));
        LitTouche();
        if (s.dossier.AUnVoisin(pas)) return pas;
    }
}

// The help screen until a key, then the picture as it was.
void Aide(Ecran& ecran, const ModeChoisi& mode, const Image& image, const Cadre& cadre) {
    EcranTexte(TexteAide);
    LitTouche();
    std::string raison;
    if (!ecran.Demarre(mode, image, raison)) Message(raison, SansModeVideo);
    ecran.Dessine(image, cadre);
}

// Shows the current picture of the folder until a key steps to another
// one (the step returned); the other keys end the viewer.
int Montre(Seance& s, bool premiere) {
    const std::string nom = premiere ? s.arguments.fichier : s.dossier.Chemin();
    const std::string affiche = premiere ? s.arguments.fichier : s.dossier.Courante().nom;
    Octets octets;
    uint16_t erreur = 0;
    if (!LitFichier(nom, octets, erreur)) {
        return MessageFichier(s, "impossible de lire \xAE " + affiche + " \xAF (" + TexteErreurOuverture(erreur) + ").",
                              FichierIllisible);
    }
    Decodage decodage = DecodeImageSurPlace(nom, std::move(octets));
    if (!decodage.image) return MessageFichier(s, "\xAE " + affiche + " \xAF : " + decodage.erreur, ImageIllisible);
    const Fichier fichier{decodage.profondeur != 0 ? decodage.profondeur : Profondeur(*decodage.image),
                          decodage.tronque};
    Animation animation(std::move(decodage));
    ModeChoisi mode;
    if (!ChoisitMode(animation.Courante(), mode))
        Message("aucun mode vid\x82o de la carte ne convient.", SansModeVideo);
    Ecran ecran;
    std::string raison;
    if (!ecran.Demarre(mode, animation.Courante(), raison)) Message(raison, SansModeVideo);
    Vue vue(static_cast<uint32_t>(animation.Courante().largeur), static_cast<uint32_t>(animation.Courante().hauteur),
            ecran.Largeur(), ecran.Hauteur());
    const auto informe = [&] {
        ecran.Bandeau(s.information ? LigneInformation(s, fichier, animation, vue, ecran.Colonnes()) : "");
    };
    const auto dessine = [&] {
        informe();
        ecran.Dessine(animation.Courante(), vue.Place());
    };
    dessine();
    if (!s.arguments.attendTouche) plateforme::TermineProcessus(0);
    for (;;) {
        const Vue::Suite suite = vue.Touche(animation.JoueJusquaTouche(ecran, vue, informe));
        const int pas = suite == Vue::Suite::Suivante ? 1 : suite == Vue::Suite::Precedente ? -1 : 0;
        switch (suite) {
            case Vue::Suite::Rien: break;
            case Vue::Suite::Redessine: dessine(); break;
            case Vue::Suite::Info:
                s.information = !s.information;
                dessine();
                break;
            case Vue::Suite::Aide:
                informe();
                Aide(ecran, mode, animation.Courante(), vue.Place());
                break;
            case Vue::Suite::Suivante:
            case Vue::Suite::Precedente:
                if (s.dossier.AUnVoisin(pas)) return pas;
                break;
            case Vue::Suite::Termine: RestaureEcran(s.trouve); plateforme::TermineProcessus(0);
        }
    }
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
    Seance seance{arguments, Dossier(arguments.fichier), SauveEcran()};
    for (bool premiere = true;; premiere = false) seance.dossier.Avance(Montre(seance, premiere));
}

}  // namespace visionneuse
