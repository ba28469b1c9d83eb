/*
 * Turns DOS paths into host paths, and host directories back into DOS names, through a table of
 * mounts kept in the shared machine state. Monte must run first: it fills that table and then
 * picks the current drive and directory from the host side. After that a DOS path goes through
 * Analyse, which makes it absolute by text alone, and then Atteint, which picks a mount with
 * MontageDe and goes down one component at a time through the cached listings. Changing directory,
 * resolving, short paths and searches all build on this pair. Errors come back as DOS codes with 0
 * for success; only the mounting steps throw.
 */
#include "disques.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "noms_dos.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

bool Separateur(char c) { return c == '\\' || c == '/'; }

// Empty pieces are dropped, so leading, doubled and trailing separators do not count: "\Util\\Wk\"
// gives "Util" and "Wk". An empty text or a lone backslash gives no component, which is how the
// root is represented.
std::vector<std::string> Decoupe(std::string_view texte) {
    std::vector<std::string> parties;
    std::size_t debut = 0;
    while (debut <= texte.size()) {
        std::size_t fin = debut;
        while (fin < texte.size() && !Separateur(texte[fin])) ++fin;
        if (fin > debut) parties.emplace_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return parties;
}

// The root is left out, so "/" gives an empty list, which begins every absolute path. A trailing
// slash yields an empty last element in the iteration, hence the test.
std::vector<std::string> ComposantsHote(const fs::path& chemin) {
    std::vector<std::string> parties;
    for (const fs::path& p : chemin.relative_path()) {
        if (!p.empty()) parties.push_back(p.string());
    }
    return parties;
}

template <std::size_t N>
void Copie(char (&cible)[N], std::string_view texte) {
    // One byte is kept for the zero; a longer text is cut, so callers that need the whole text
    // check its length beforehand.
    const std::size_t n = std::min(texte.size(), N - 1);
    std::memcpy(cible, texte.data(), n);
    cible[n] = 0;
}

// Tells whether debut begins chemin, by whole components and with case folded: "UTIL" begins
// "Util\Wk" but not "Util2\Wk". An empty debut, a mount on a drive's root, begins any path.
bool MemesNoms(const std::vector<std::string>& debut, const std::vector<std::string>& chemin) {
    if (debut.size() > chemin.size()) return false;
    return std::equal(debut.begin(), debut.end(), chemin.begin(),
                      [](const std::string& a, const std::string& b) { return Plie(a) == Plie(b); });
}

// A directory's DOS path with drive and zero fits DOS's limit.
bool TientDansDos(const std::string& texte) { return 3 + texte.size() + 1 <= LongueurCheminDos; }

// The short alias of a name that no listing shows (a mount's own
// directories).
std::string AliasSeul(std::string_view nom) {
    // The list holds this one name, so the alias cannot depend on any neighbouring entry.
    const std::string_view noms[] = {nom};
    return std::string(AttribueAlias(noms)[0].Vue());
}

std::vector<std::string> AliasDe(const std::vector<std::string>& composants) {
    std::vector<std::string> court;
    for (const std::string& c : composants) court.push_back(AliasSeul(c));
    return court;
}

}  // namespace

std::string CheminDos::Texte() const {
    std::string texte;
    for (const std::string& c : composants) {
        if (!texte.empty()) texte += '\\';
        texte += c;
    }
    return texte;
}

void Disques::Monte(const std::vector<std::pair<std::string, std::string>>& montages, const std::string& repertoire) {
    EtatDisques& d = etat_;
    d.nbMontages = 0;
    // An empty string is enough to put each drive at its root; the rest of each buffer need not be
    // cleared.
    for (auto& r : d.repertoires) r[0] = 0;
    // The mounts come before the start directory, which is looked up among them.
    for (const auto& [dos, hote] : montages) AjouteMontage(dos, hote);
    PlaceDepart(repertoire);
}

// The DOS side is a drive and directory names, which take the DOS form of
// their characters; the host side is made absolute.
void Disques::AjouteMontage(const std::string& dos, const std::string& hote) {
    EtatDisques& d = etat_;
    const uint8_t lettre = dos.size() >= 2 ? Plie(static_cast<uint8_t>(dos[0])) : 0;
    // A text too short for a drive gives lettre 0, which fails the range test before dos[1] is
    // read.
    if (d.nbMontages == MaxMontages || lettre < 'A' || lettre > 'Z' || dos[1] != ':' || hote.empty()) {
        throw std::invalid_argument("cannot mount " + dos + "=" + hote);
    }
    CheminDos chemin{static_cast<uint8_t>(lettre - 'A'), {}};
    for (const std::string& partie : Decoupe(std::string_view(dos).substr(2))) {
        // Analyse removes dots from the paths it produces, so a mount whose name held them could
        // never match one.
        if (partie == "." || partie == "..") throw std::invalid_argument("cannot mount " + dos);
        chemin.composants.push_back(NettoieNom(partie).nom);
    }
    std::error_code e;
    fs::path absolu = fs::absolute(hote, e);
    // Links and dots are resolved here as they are for the start directory in PlaceDepart, so that
    // the two can be compared component by component. The weak form accepts a path whose end does
    // not exist.
    if (!e) absolu = fs::weakly_canonical(absolu, e);
    // The lengths are checked before a slot is taken: a refused mount leaves the table as it was,
    // and the copies below cannot cut a path.
    if (e || !TientDansDos(chemin.Texte()) || absolu.string().size() >= LongueurCheminHote) {
        throw std::invalid_argument("cannot mount " + dos + "=" + hote);
    }
    Montage& m = d.montages[d.nbMontages++];
    m.lecteur = chemin.lecteur;
    Copie(m.dos, chemin.Texte());
    Copie(m.hote, absolu.string());
}

// The start directory through the mount that holds it (the deepest, the
// later on a tie) and the DOS names of its directories; the root of C:
// when no mount holds it or a name cannot be found. A DOS path that DOS
// could not hold even by its short names is refused.
void Disques::PlaceDepart(const std::string& repertoire) {
    EtatDisques& d = etat_;
    // Drive C: stands for each early return below, at its root since Monte has emptied the
    // directories.
    d.lecteurCourant = 2;
    std::error_code e;
    fs::path depart = repertoire.empty() ? fs::current_path(e) : fs::absolute(repertoire, e);
    if (!e) depart = fs::weakly_canonical(depart, e);
    if (e) return;
    const std::vector<std::string> cible = ComposantsHote(depart);
    int choisi = -1;
    std::size_t profondeur = 0;
    for (int i = 0; i < d.nbMontages; ++i) {
        const std::vector<std::string> base = ComposantsHote(d.montages[i].hote);
        // Host names are compared exactly, with no case folding. For /srv/jeux/a, mounts on /srv
        // and /srv/jeux match with depths 1 and 2, and the second is taken.
        if (base.size() >= profondeur && base.size() <= cible.size() &&
            std::equal(base.begin(), base.end(), cible.begin())) {
            choisi = i;
            profondeur = base.size();
        }
    }
    if (choisi < 0) return;
    const Montage& m = d.montages[choisi];
    CheminDos chemin{m.lecteur, Decoupe(m.dos)};
    std::string hote = m.hote;
    for (std::size_t k = profondeur; k < cible.size(); ++k) {
        std::string dos;
        if (!NomDosDe(hote, cible[k], dos)) return;
        chemin.composants.push_back(std::move(dos));
        hote = JointHote(hote, cible[k]);
    }
    // A path too long for DOS by its long names may fit by its short ones,
    // as the browser enters such a directory.
    std::string texte = chemin.Texte();
    // CourtDepart replaces texte only when it succeeds. If it fails, the start stays at the root
    // of C:; if it succeeds and the short path is still too long, the next test throws.
    if (!TientDansDos(texte) && !CourtDepart(m, cible, profondeur, texte)) return;
    if (!TientDansDos(texte)) {
        // The 3 added characters are the drive letter, the colon and the first backslash, which
        // texte does not hold.
        throw std::invalid_argument(depart.string() + ": its short DOS path has " + std::to_string(texte.size() + 3) +
                                    " characters, more than the " + std::to_string(LongueurCheminDos - 1) +
                                    " that DOS allows");
    }
    Copie(d.repertoires[chemin.lecteur], texte);
    d.lecteurCourant = chemin.lecteur;
}

// The DOS name of the entry nom of a directory: from the names alone where
// they tell it, otherwise from the listing.
bool Disques::NomDosDe(const std::string& repertoire, const std::string& nom, std::string& dos) {
    uint16_t erreur = 0;
    std::string hote;
    auto liste = listes_.Traverse(repertoire, NettoieNom(nom).nom, erreur, hote, dos);
    // No listing and no error means that the names alone gave an answer, already in dos. It counts
    // only if it leads back to this very entry, since another host name may take the same DOS
    // form.
    if (!liste && erreur == 0 && hote == nom) return true;
    if (!liste) liste = listes_.Lit(repertoire, erreur);
    const std::size_t entree = liste ? liste->ParNomHote(nom) : PasDEntree;
    if (entree == PasDEntree) return false;
    dos = liste->Dos(entree);
    return true;
}

// The start directory below the mount m by its short names.
bool Disques::CourtDepart(const Montage& m, const std::vector<std::string>& cible, std::size_t profondeur,
                          std::string& texte) {
    // The mount's own directories appear in no listing, so their aliases come from AliasDe; those
    // below it take the aliases that their listings assign.
    CheminDos court{m.lecteur, AliasDe(Decoupe(m.dos))};
    std::string hote = m.hote;
    for (std::size_t k = profondeur; k < cible.size(); ++k) {
        uint16_t erreur = 0;
        const auto liste = listes_.Lit(hote, erreur);
        const std::size_t entree = liste ? liste->ParNomHote(cible[k]) : PasDEntree;
        if (entree == PasDEntree) return false;
        court.composants.emplace_back(liste->Alias(entree));
        hote = JointHote(hote, cible[k]);
    }
    texte = court.Texte();
    return true;
}

uint8_t Disques::LecteurCourant() const { return etat_.lecteurCourant; }

// A drive exists as soon as one mount uses its letter, even if that mount is only a directory such
// as C:\Util. The root of such a drive still leads nowhere, and Atteint answers 03h for it.
bool Disques::LecteurExiste(uint8_t lecteur) const {
    const EtatDisques& d = etat_;
    return std::any_of(d.montages, d.montages + d.nbMontages, [&](const Montage& m) { return m.lecteur == lecteur; });
}

// As DOS: at least 5, or the last drive in use.
uint8_t Disques::NombreDeLecteurs() const {
    const EtatDisques& d = etat_;
    // With mounts on C: and H: the result is 8, as H: is drive 7; with C: alone it stays 5.
    uint8_t nombre = 5;
    for (int i = 0; i < d.nbMontages; ++i)
        nombre = std::max<uint8_t>(nombre, static_cast<uint8_t>(d.montages[i].lecteur + 1));
    return nombre;
}

uint16_t Disques::ChoisitLecteur(uint8_t lecteur) {
    if (!LecteurExiste(lecteur)) return 0x0F;
    etat_.lecteurCourant = lecteur;
    return 0;
}

uint16_t Disques::RepertoireCourant(uint8_t lecteur, std::string& chemin) const {
    const uint8_t l = lecteur == 0 ? etat_.lecteurCourant : static_cast<uint8_t>(lecteur - 1);
    // This test also guards the index below: mounted drives are 0 to 25, whereas a large argument
    // gives a number outside the array.
    if (!LecteurExiste(l)) return 0x0F;
    chemin = etat_.repertoires[l];
    return TientDansDos(chemin) ? 0 : 0x03;
}

// A drive letter in the path changes that drive's directory only. A
// directory that the user may not search or read cannot become current:
// it would show nothing, not even a way back.
uint16_t Disques::ChangeRepertoire(std::string_view texte) {
    CheminDos chemin;
    if (texte.empty() || Analyse(texte, chemin) != 0 || !TientDansDos(chemin.Texte())) return 0x03;
    Destination destination;
    struct stat st;
    // The walk finds files as well as directories, and reads no listing for the root of a mount,
    // so the host is asked whether a directory is really there.
    if (Atteint(chemin, destination) != 0 || stat(destination.hote.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return 0x03;
    }
    if (access(destination.hote.c_str(), R_OK | X_OK) != 0) return 0x05;
    // The path found is stored, not the one typed, so a long name typed in another case takes the
    // spelling of its listing. Coming last, this leaves the old directory in place after any
    // failure.
    Copie(etat_.repertoires[chemin.lecteur], destination.dos.Texte());
    return 0;
}

uint16_t Disques::Resout(std::string_view texte, Destination& destination, bool avecCourt) {
    CheminDos chemin;
    // Without this test an empty text would resolve to the current directory.
    if (texte.empty()) return 0x02;
    const uint16_t erreur = Analyse(texte, chemin);
    return erreur != 0 ? erreur : Atteint(chemin, destination, avecCourt);
}

uint16_t Disques::CheminCourt(std::string_view texte, std::string& court) {
    Destination destination;
    // The flag is needed: without it Atteint may pass components by their names alone and leave
    // them out of the short path.
    const uint16_t erreur = Resout(texte, destination, true);
    if (erreur != 0) return erreur;
    court = std::string(1, static_cast<char>('A' + destination.court.lecteur)) + ":\\" + destination.court.Texte();
    return 0;
}

std::string Disques::RepertoireHoteCourant() {
    Destination destination;
    return Atteint(Courant(etat_.lecteurCourant), destination) == 0 ? destination.hote : "";
}

std::string Disques::NomDosCourant(const std::string& nomHote) {
    uint16_t erreur = 0;
    const auto liste = listes_.Lit(RepertoireHoteCourant(), erreur);
    const std::size_t entree = liste ? liste->ParNomHote(nomHote) : PasDEntree;
    return entree != PasDEntree ? std::string(liste->Dos(entree)) : "";
}

uint16_t Disques::CherchePremier(std::string_view motifComplet, uint16_t masque, FicheTrouvee& f, uint16_t& poignee) {
    std::size_t coupure = motifComplet.find_last_of("\\/");
    // The directory part keeps its separator: "C:\Util\*.EXE" splits into "C:\Util\" and "*.EXE".
    // With no separator a drive prefix is cut after the colon, so "C:*.*" searches the current
    // directory of C:, and a bare pattern that of the current drive.
    if (coupure == std::string_view::npos)
        coupure = motifComplet.size() >= 2 && motifComplet[1] == ':' ? 1 : std::string_view::npos;
    const std::string_view repertoire = coupure == std::string_view::npos ? "" : motifComplet.substr(0, coupure + 1);
    const std::string_view motif = motifComplet.substr(repertoire.size());
    CheminDos chemin = Courant(etat_.lecteurCourant);
    uint16_t erreur = repertoire.empty() ? 0 : Analyse(repertoire, chemin);
    Destination destination;
    if (erreur == 0) erreur = Atteint(chemin, destination);
    // What is missing here is a directory even when it is the last component, so "file not found"
    // becomes "path not found".
    if (erreur != 0) return erreur == 0x02 ? 0x03 : erreur;
    auto liste = listes_.Lit(destination.hote, erreur, true);
    if (!liste) return erreur;
    return recherches_.Premiere(std::move(liste), !destination.racine, motif, masque, f, poignee);
}

CheminDos Disques::Courant(uint8_t lecteur) const {
    return {lecteur, lecteur < NombreLecteurs ? Decoupe(etat_.repertoires[lecteur]) : std::vector<std::string>{}};
}

// Makes a DOS path absolute: drive, current directory, "." and "..".
uint16_t Disques::Analyse(std::string_view texte, CheminDos& chemin) const {
    uint8_t lecteur = etat_.lecteurCourant;
    if (texte.size() >= 2 && texte[1] == ':') {
        // A character that is not a letter gives a number that no mount has ('1' wraps to 240),
        // and the existence test refuses it.
        lecteur = static_cast<uint8_t>(Plie(static_cast<uint8_t>(texte[0])) - 'A');
        texte.remove_prefix(2);
    }
    if (!LecteurExiste(lecteur)) return 0x03;
    // A path without a leading separator continues from that drive's own directory: "D:Wk" starts
    // from the current directory of D:, whichever drive is current.
    chemin = Courant(lecteur);
    if (!texte.empty() && Separateur(texte[0])) chemin.composants.clear();
    for (const std::string& partie : Decoupe(texte)) {
        if (partie == "..") {
            // At the root ".." changes nothing. Dots are resolved on the text alone, so "X\.." is
            // accepted even if X does not exist.
            if (!chemin.composants.empty()) chemin.composants.pop_back();
        } else if (partie != ".") {
            chemin.composants.push_back(partie);
        }
    }
    return 0;
}

// Walks from the mount through the DOS names of each directory.
uint16_t Disques::Atteint(const CheminDos& chemin, Destination& destination, bool avecCourt) {
    std::size_t profondeur = 0;
    const int m = MontageDe(chemin, profondeur);
    if (m < 0) return 0x03;
    const Montage& montage = etat_.montages[m];
    destination.hote = montage.hote;
    destination.dos = {chemin.lecteur, Decoupe(montage.dos)};
    destination.court = {chemin.lecteur, AliasDe(destination.dos.composants)};
    for (std::size_t k = profondeur; k < chemin.composants.size(); ++k) {
        uint16_t erreur = 0;
        std::string hote, dos;
        // Short names need the full listing of each directory. Otherwise Traverse may settle a
        // component from the names alone: it then returns no listing and no error, with the host
        // and DOS names in hote and dos.
        const auto liste = avecCourt ? listes_.Lit(destination.hote, erreur)
                                     : listes_.Traverse(destination.hote, chemin.composants[k], erreur, hote, dos);
        if (!liste && erreur != 0) return erreur;
        if (!liste) {
            destination.hote = JointHote(destination.hote, hote);
            destination.dos.composants.push_back(std::move(dos));
            continue;
        }
        std::size_t entree = liste->ParNomDos(chemin.composants[k]);
        const bool parAlias = entree == PasDEntree;
        // Long names go first, so an entry whose long name equals another entry's alias is the one
        // found.
        if (parAlias) entree = liste->ParAlias(chemin.composants[k]);
        // For C:\A\B, a missing B gives 02h and a missing A gives 03h.
        if (entree == PasDEntree) return k + 1 == chemin.composants.size() ? 0x02 : 0x03;
        destination.hote = JointHote(destination.hote, liste->Hote(entree));
        // A component given by its alias stays an alias, so a path typed short to fit DOS's limit
        // does not grow back to its long names.
        destination.dos.composants.emplace_back(parAlias ? liste->Alias(entree) : liste->Dos(entree));
        destination.court.composants.emplace_back(liste->Alias(entree));
    }
    destination.racine = profondeur == chemin.composants.size();
    return 0;
}

// The mount with the longest DOS path that begins chemin; the later one on
// a tie.
int Disques::MontageDe(const CheminDos& chemin, std::size_t& profondeur) const {
    const EtatDisques& d = etat_;
    int choisi = -1;
    profondeur = 0;
    for (int i = 0; i < d.nbMontages; ++i) {
        const std::vector<std::string> base = Decoupe(d.montages[i].dos);
        if (d.montages[i].lecteur == chemin.lecteur && base.size() >= profondeur &&
            MemesNoms(base, chemin.composants)) {
            choisi = i;
            profondeur = base.size();
        }
    }
    return choisi;
}

}  // namespace pc
