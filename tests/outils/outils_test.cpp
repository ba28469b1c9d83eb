/*
 * Gives tests a throwaway host directory, a machine installed on it, captured standard output, and
 * readers for what a program run leaves behind. Lance runs a program to its end and returns its
 * status and both outputs as strings. LitInstantane turns a numbered snapshot into an Instantane,
 * and MemeTrame compares frame bytes with the expected ones. Temporary directories and captures
 * undo their effects in their destructors, so their scope decides how long those effects last.
 */
#include "outils_test.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "processus.h"

namespace essai {

namespace fs = std::filesystem;

bool RenonceAuxDroitsSurLesFichiers() {
    // On exec, root gets back the capabilities still in the bounding set, so clearing this
    // process's own sets would not be enough for the programs it starts.
    for (const int droit : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (prctl(PR_CAPBSET_DROP, droit, 0, 0, 0) != 0) return false;
    }
    // Version 3 spreads the capability bits over two structures, and pid 0 means the caller. The
    // current sets are read first so that capset leaves the other capabilities as they were.
    __user_cap_header_struct entete{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct droits[2] = {};
    if (syscall(SYS_capget, &entete, droits) != 0) return false;
    // The two capabilities are numbers 1 and 2, so the mask is 6 and lies in droits[0], which
    // holds numbers 0 to 31.
    const uint32_t retires = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    droits[0].effective &= ~retires;
    droits[0].permitted &= ~retires;
    droits[0].inheritable &= ~retires;
    return syscall(SYS_capset, &entete, droits) == 0;
}

DossierTemporaire::DossierTemporaire() {
    // mkdtemp writes the final name over the X's, so it needs a writable buffer.
    std::string modele = (fs::temp_directory_path() / "vizlot-test-XXXXXX").string();
    if (mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
    chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire() {
    std::error_code e;
    // Give back write and search rights that a test took away, then remove.
    for (auto it = fs::recursive_directory_iterator(chemin_, fs::directory_options::skip_permission_denied, e);
         !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
        // The iterator enters a directory on increment, so rights added here come in time for the
        // descent. Links are left out because fs::permissions follows them and would change their
        // target.
        if (it->is_directory(e) && !it->is_symlink(e))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e);
    }
    // The walk does not yield chemin_ itself. Errors go to e, since a destructor must not throw.
    fs::permissions(chemin_, fs::perms::owner_all, fs::perm_options::add, e);
    fs::remove_all(chemin_, e);
}

void DossierTemporaire::Fichier(const std::string& relatif, const std::string& contenu) const {
    const fs::path p = chemin_ / relatif;
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << contenu;
}

void DossierTemporaire::Repertoire(const std::string& relatif) const { fs::create_directories(chemin_ / relatif); }

void AvecMachine::SetUp() { Demarre(pc::Configuration{}); }

void AvecMachine::TearDown() {
    pc::Installe(nullptr);
    machine_.reset();
}

void AvecMachine::Demarre(pc::Configuration configuration) {
    // Uninstalling comes before destruction, so that the installed pointer does not outlive its
    // machine. The old machine is gone before the new one is built.
    pc::Installe(nullptr);
    machine_.reset();
    if (configuration.repertoire.empty()) configuration.repertoire = dossier_.Chemin().string();
    machine_ = std::make_unique<pc::Machine>(configuration);
    pc::Installe(machine_.get());
}

CaptureSortie::CaptureSortie() : sauvegarde_(dup(STDOUT_FILENO)), fichier_(std::tmpfile()) {
    // Text already buffered belongs to the previous output and must leave before descriptor 1
    // changes.
    std::fflush(stdout);
    dup2(fileno(fichier_), STDOUT_FILENO);
}

CaptureSortie::~CaptureSortie() {
    // Sends the last buffered text to the temporary file instead of the restored output.
    std::fflush(stdout);
    dup2(sauvegarde_, STDOUT_FILENO);
    close(sauvegarde_);
    std::fclose(fichier_);
}

std::string CaptureSortie::Texte() {
    std::fflush(stdout);
    std::string texte;
    std::rewind(fichier_);
    char bloc[4096];
    std::size_t n;
    while ((n = std::fread(bloc, 1, sizeof bloc, fichier_)) > 0) texte.append(bloc, n);
    // Descriptor 1 and fichier_ share one file offset, so reading moved the place of the next
    // write. Back at the end, capture goes on, and a later call returns the whole text again.
    std::fseek(fichier_, 0, SEEK_END);
    return texte;
}

// A file that cannot be opened gives an empty string, not an error.
std::string LitFichier(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

namespace {

// Returns the raw text after the first "nom":, up to a comma or newline; a string keeps its
// quotes, and a missing field gives "".
std::string Champ(const std::string& json, const std::string& nom) {
    const std::size_t p = json.find("\"" + nom + "\":");
    if (p == std::string::npos) return "";
    // The 3 covers two quotes and the colon: for mode, 4 + 3 = 7 characters are passed.
    std::size_t debut = p + nom.size() + 3;
    while (debut < json.size() && json[debut] == ' ') ++debut;
    std::size_t fin = debut;
    while (fin < json.size() && json[fin] != ',' && json[fin] != '\n') ++fin;
    return json.substr(debut, fin - debut);
}

// The strings of the array that follows "nom": in our own JSON.
std::vector<std::string> Tableau(const std::string& json, const std::string& nom) {
    std::vector<std::string> valeurs;
    std::size_t p = json.find("\"" + nom + "\": [");
    if (p == std::string::npos) return valeurs;
    p = json.find('[', p) + 1;
    while (p < json.size() && json[p] != ']') {
        if (json[p] != '"') {
            ++p;
            continue;
        }
        std::string s;
        for (++p; p < json.size() && json[p] != '"'; ++p) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string.
            if (json[p] == '\\') ++p;
            s += json[p];
        }
        valeurs.push_back(s);
        ++p;
    }
    return valeurs;
}

std::string NomInstantane(int numero) {
    char nom[16];
    std::snprintf(nom, sizeof nom, "%04d", numero);
    return nom;
}

}  // namespace

Instantane LitInstantane(const fs::path& dossier, int numero) {
    const std::string json = LitFichier(dossier / (NomInstantane(numero) + ".json"));
    Instantane i;
    // Missing fields read as "", which atoi and atol turn into 0; without "text": true the
    // snapshot is taken as graphics.
    i.texte = Champ(json, "text") == "true";
    i.mode = std::atoi(Champ(json, "mode").c_str());
    i.appelsFenetre = std::atol(Champ(json, "window_calls").c_str());
    if (i.texte) {
        i.lignes = Tableau(json, "rows");
        i.attributs = Tableau(json, "attrs");
        const std::size_t c = json.find("\"cursor\": [");
        if (c != std::string::npos) std::sscanf(json.c_str() + c, "\"cursor\": [%d, %d]", &i.colonne, &i.ligne);
    } else {
        i.largeur = std::atoi(Champ(json, "width").c_str());
        i.hauteur = std::atoi(Champ(json, "height").c_str());
        i.bits = std::atoi(Champ(json, "bpp").c_str());
        i.octetsParLigne = std::atoi(Champ(json, "bytes_per_line").c_str());
        const std::string dac = Champ(json, "dac");
        // Strips the quotes that Champ leaves around the value.
        i.dac = dac.size() >= 2 ? dac.substr(1, dac.size() - 2) : dac;
        i.trame = LitFichier(dossier / (NomInstantane(numero) + ".frame"));
    }
    return i;
}

::testing::AssertionResult MemeTrame(const std::string& obtenue, const std::string& attendue,
                                     std::size_t octetsParPixel, std::size_t largeur, const std::string& nom) {
    if (obtenue == attendue) return ::testing::AssertionSuccess();
    // When one frame is a prefix of the other, p stops at the shorter size and octet reports "end"
    // for that side.
    std::size_t p = 0;
    while (p < obtenue.size() && p < attendue.size() && obtenue[p] == attendue[p]) ++p;
    const fs::path dossier = fs::current_path() / "echecs";
    fs::create_directories(dossier);
    std::ofstream(dossier / (nom + ".obtenue"), std::ios::binary) << obtenue;
    std::ofstream(dossier / (nom + ".attendue"), std::ios::binary) << attendue;
    auto octet = [](const std::string& s, std::size_t i) {
        return i < s.size() ? std::to_string(static_cast<uint8_t>(s[i])) : std::string("end");
    };
    // With 4 bytes per pixel and width 640, byte 2570 is in pixel 642, so x 2, y 1. Both divisors
    // must be nonzero.
    const std::size_t pixel = p / octetsParPixel;
    return ::testing::AssertionFailure() << nom << ": sizes " << obtenue.size() << "/" << attendue.size()
                                         << ", first difference at byte " << p << " (x " << pixel % largeur << ", y "
                                         << pixel / largeur << "): got " << octet(obtenue, p) << ", expected "
                                         << octet(attendue, p) << "; frames kept in " << dossier;
}

// Counts up from 0001 and stops at the first gap: with 0001, 0002 and 0004 the result is 2.
int DernierInstantane(const fs::path& dossier) {
    int n = 0;
    while (fs::exists(dossier / (NomInstantane(n + 1) + ".json"))) ++n;
    return n;
}

Resultat Lance(const std::vector<std::string>& arguments, const std::string& repertoire, const std::string& programme) {
    DossierTemporaire sorties;
    const std::string sortie = (sorties.Chemin() / "out").string();
    const std::string erreurs = (sorties.Chemin() / "err").string();
    processus::Lancement lancement;
    lancement.commande = {programme};
    lancement.commande.insert(lancement.commande.end(), arguments.begin(), arguments.end());
    lancement.sortie = processus::Flux::Fichier(sortie);
    lancement.erreurs = processus::Flux::Fichier(erreurs);
    lancement.repertoire = repertoire;
    Resultat r;
    r.statut = processus::Lance(lancement);
    // The program has ended by now, and both files must be read before sorties removes them on
    // return.
    r.sortie = LitFichier(sortie);
    r.erreurs = LitFichier(erreurs);
    return r;
}

}  // namespace essai
