#include "lancement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "execution.h"
#include "listes.h"
#include "messages.h"
#include "plateforme.h"
#include "sans_ecran.h"

namespace frontal {

namespace {

LanceurFenetre lanceurFenetre = nullptr;

// The viewer's folder, found from the running program: Exe_Wku beside it in
// the build tree, the program's own folder when the viewer is there (the
// window program), else the installed one, by its path relative to bin/ (the
// install prefix's when the program cannot be found).
std::string DossierVisionneuse() {
    std::error_code e;
    const std::filesystem::path dossier = std::filesystem::read_symlink("/proc/self/exe", e).parent_path();
    if (e || !dossier.is_absolute()) return VIZLOT_LIBEXEC_INSTALLE;
    const std::filesystem::path construction = dossier / "Exe_Wku";
    if (std::filesystem::is_directory(construction, e)) return construction.string();
    if (std::filesystem::is_regular_file(dossier / "Monstra.exe", e)) return dossier.string();
    return (dossier / VIZLOT_VISIONNEUSE_DEPUIS_BIN).lexically_normal().string();
}

// A run in a window goes on in the window program, which alone links SDL:
// a headless run loads no window library.
int PasseALaFenetre(char** argv) {
    const std::string programme = DossierVisionneuse() + "/vizlot-fenetre";
    execv(programme.c_str(), argv);
    Signale("cannot run %s: %s", programme.c_str(), std::strerror(errno));
    return 1;
}

// The host directory that C:'s root shows: the last mount of C: itself.
std::string RacineC(const Options& options) {
    std::string racine = "/";
    for (const auto& [dos, hote] : options.montages) {
        const bool lecteurSeul = dos.size() == 2 || (dos.size() == 3 && (dos[2] == '\\' || dos[2] == '/'));
        if (lecteurSeul && std::toupper(static_cast<unsigned char>(dos[0])) == 'C' && dos[1] == ':') racine = hote;
    }
    return racine;
}

// "" for a host directory (that the user may enter and read, with
// `entree`), else the reason it is refused.
std::string RaisonRefus(const std::string& chemin, bool entree) {
    struct stat infos {};
    if (stat(chemin.c_str(), &infos) != 0) return std::strerror(errno);
    if (!S_ISDIR(infos.st_mode)) return std::strerror(ENOTDIR);
    if (entree && access(chemin.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
    return "";
}

// The start directory: DIRECTORY, a FILE's directory, or with mounts and
// neither the root of C:; false with a message.
bool ChoisitDepart(Options& options, std::string& erreur) {
    if (options.arguments.empty()) {
        if (!options.montages.empty()) options.arguments.push_back(RacineC(options));
        return true;
    }
    const std::string donne = options.arguments[0];
    std::string& depart = options.arguments[0];
    struct stat infos {};
    if (stat(depart.c_str(), &infos) == 0 && !S_ISDIR(infos.st_mode)) {
        const std::filesystem::path dossier = std::filesystem::path(depart).parent_path();
        depart = dossier.empty() ? std::string(1, '.') : dossier.string();
    }
    const std::string raison = RaisonRefus(depart, true);
    if (!raison.empty()) erreur = donne + ": " + raison;
    return raison.empty();
}

// The snapshot folder: made when missing (its last component only, as
// mkdir does), and one this user may write into; "" or the reason it is
// refused.
std::string PrepareInstantanes(const std::string& dossier) {
    if (mkdir(dossier.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
    const std::string raison = RaisonRefus(dossier, false);
    if (!raison.empty()) return raison;
    return access(dossier.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

// The checks of the command line that look at the host; false with a message.
bool VerifieChemins(Options& options, std::string& erreur) {
    for (const auto& [dos, hote] : options.montages) {
        const std::string raison = RaisonRefus(hote, false);
        if (!raison.empty()) {
            erreur = "--mount " + dos + "=" + hote + ": " + raison;
            return false;
        }
    }
    if (!ChoisitDepart(options, erreur) || !RendAbsolus(options, erreur)) return false;
    const std::size_t limite = pc::LongueurCheminHote - 1;
    if (options.instantanes.size() > limite || options.trace.size() > limite) {
        erreur = std::string(options.trace.size() > limite ? "--trace" : "--snapshots") + " path longer than " +
                 std::to_string(limite) + " bytes";
        return false;
    }
    const std::string raison = options.instantanes.empty() ? "" : PrepareInstantanes(options.instantanes);
    if (!raison.empty()) erreur = "--snapshots " + options.instantanes + ": " + raison;
    return raison.empty();
}

// A standard descriptor closed at start is filled with /dev/null, so that no
// file opened later becomes one; true when standard output was closed (DOS's
// standard output then stays closed).
bool ComblesDescripteursStandard() {
    bool sortieFermee = false;
    for (int d = STDIN_FILENO; d <= STDERR_FILENO; ++d) {
        if (fcntl(d, F_GETFD) >= 0 || errno != EBADF) continue;
        sortieFermee = sortieFermee || d == STDOUT_FILENO;
        const int nul = open("/dev/null", d == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (nul > d) {
            dup2(nul, d);
            close(nul);
        }
    }
    return sortieFermee;
}

}  // namespace

bool Configure(const Options& options, const std::string& repertoire, pc::Configuration& configuration,
               std::string& erreur) {
    if (!pc::CarteIntegree(options.carte, configuration.carte) &&
        !pc::LitFichierCarte(options.carte, configuration.carte, erreur)) {
        return false;
    }
    configuration.modeDepart = options.modeDepart;
    configuration.sansNomsLongs = options.sansNomsLongs;
    configuration.sansXms = options.sansXms;
    configuration.montages.emplace_back("C:\\Util\\Wk\\Exe_Wku", DossierVisionneuse());
    configuration.montages.insert(configuration.montages.end(), options.montages.begin(), options.montages.end());
    configuration.repertoire = repertoire;
    configuration.fichierTrace = options.trace;
    return true;
}

namespace {

// A hang-up (the terminal gone) stops the run as SIGTERM does, in the
// window too, where SDL hears of SIGTERM.
void ArretSurRaccrochage() {
    struct sigaction action {};
    action.sa_handler = [](int) { kill(getpid(), SIGTERM); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

int LanceSansEcran(pc::Machine& machine, const Options& options, Systeme systeme) {
    ArretSurSignal();
    SansEcran frontal;
    if (!SansEcran::Prepare(machine, options.touches, options.instantanes)) {
        Signale("the keys or the snapshot folder do not fit the machine");
        return 2;
    }
    machine.Etat().frontal.sansEcran = true;
    machine.Relie(&frontal);
    const int code = Execute(systeme);
    pc::Verrou verrou(machine);
    const int statut = frontal.Termine(machine, code);
    machine.Relie(nullptr);
    return statut;
}

void (*precedents[NSIG])(int) = {};  // the handlers found before ArretSurSignal

void SurSignalArret(int signal) {
    pc::DemandeArret();
    if (precedents[signal] != nullptr) precedents[signal](signal);
}

// `vizlot FILE`: the viewer's command tail for FILE, and the system that
// runs after the viewer.
std::string queueVisionneuse;
Systeme systemeApres = nullptr;

// The viewer on FILE through DOS 4B00h, as the browser starts it, and the
// key its message leaves; then the system, which starts as always.
void VisionneuseDAbord() {
    const plateforme::Lointain t = plateforme::TamponTransfert();
    const std::string chemin = std::string("C:\\Util\\Wk\\Exe_Wku\\Monstra.exe") + '\0';
    plateforme::CopieVersTransfert(0x000, chemin.data(), chemin.size());
    std::string queue = static_cast<char>(queueVisionneuse.size()) + queueVisionneuse + '\r';
    plateforme::CopieVersTransfert(0x100, queue.data(), queue.size());
    const uint8_t fcb[37] = {};
    plateforme::CopieVersTransfert(0x180, fcb, sizeof fcb);
    const auto mot = [&](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    const std::string bloc = mot(0) + mot(t.offset + 0x100) + mot(t.segment) + mot(t.offset + 0x180) + mot(t.segment) +
                             mot(t.offset + 0x180) + mot(t.segment);
    plateforme::CopieVersTransfert(0x080, bloc.data(), bloc.size());
    plateforme::Registres r;
    r.ax(0x4B00);
    r.ds(t.segment);
    r.dx(t.offset);
    r.es(t.segment);
    r.bx(static_cast<uint16_t>(t.offset + 0x080));
    plateforme::EchangeVecteurs();
    plateforme::Interruption(0x21, r);
    bool message = r.retenue();
    if (!message) {
        r.ah(0x4D);
        plateforme::Interruption(0x21, r);
        message = r.al() != 0;
    }
    plateforme::EchangeVecteurs();
    if (message) {
        r.ah(0x00);
        plateforme::Interruption(0x16, r);
    }
    systemeApres();
}

// The DOS name of a FILE given on the command line, in its directory,
// quoted when it holds a space, and /p; "" when none is given.
Preparation PreparationFichier(const std::string& donne) {
    struct stat infos {};
    if (stat(donne.c_str(), &infos) != 0 || S_ISDIR(infos.st_mode)) return {};
    const std::string hote = std::filesystem::path(donne).filename().string();
    return [hote](pc::Machine& machine) {
        const std::string nom = machine.LesDisques().NomDosCourant(hote);
        const std::string argument = nom.find(' ') != std::string::npos ? "\"" + nom + "\"" : nom;
        queueVisionneuse = nom.empty() || argument.size() + 3 > 126 ? "" : argument + " /p";
    };
}

}  // namespace

void ArretSurSignal() {
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        struct sigaction avant {};
        action.sa_handler = SurSignalArret;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &avant);
        const bool fonction = (avant.sa_flags & SA_SIGINFO) == 0 && avant.sa_handler != SIG_DFL &&
                              avant.sa_handler != SIG_IGN && avant.sa_handler != SurSignalArret;
        if (fonction) precedents[signal] = avant.sa_handler;
    }
}

void InstalleFenetre(LanceurFenetre lanceur) { lanceurFenetre = lanceur; }

int Lance(int argc, char** argv, Systeme systeme) {
    NommeProgramme(argc > 0 ? argv[0] : nullptr);
    Options options;
    std::string erreur;
    if (!AnalyseOptions(argc, argv, options, erreur) || options.arguments.size() > 1) {
        std::fprintf(stderr, "vizlot: %s\nTry 'vizlot --help' for the options.\n",
                     erreur.empty() ? "more than one DIRECTORY" : erreur.c_str());
        return 2;
    }
    if (options.aide) {
        std::fputs(TexteAide("vizlot", "[DIRECTORY]", Programme::Navigateur).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(TexteVersion("vizlot").c_str(), stdout);
        return 0;
    }
    if (!options.sansEcran && lanceurFenetre == nullptr) return PasseALaFenetre(argv);
    const Preparation fichier = options.arguments.empty() ? Preparation{} : PreparationFichier(options.arguments[0]);
    if (!fichier) return Lance(options, Preparation{}, systeme);
    systemeApres = systeme;
    return Lance(options, fichier, [] { queueVisionneuse.empty() ? systemeApres() : VisionneuseDAbord(); });
}

int Lance(const Options& donnees, const Preparation& prepare, Systeme systeme) {
    const bool sortieFermee = ComblesDescripteursStandard();
    std::signal(SIGPIPE, SIG_IGN);
    ArretSurRaccrochage();
    Options options = donnees;
    std::string erreur;
    pc::Configuration configuration;
    if (!VerifieChemins(options, erreur) ||
        !Configure(options, options.arguments.empty() ? "" : options.arguments[0], configuration, erreur)) {
        Signale("%s", erreur.c_str());
        return 2;
    }
    pc::PrepareListe(options.arguments.empty() ? "." : options.arguments[0]);
    configuration.sortieFermee = sortieFermee;
    try {
        pc::Machine machine(configuration);
        pc::Installe(&machine);
        if (prepare) prepare(machine);
        if (!options.sansEcran && lanceurFenetre == nullptr) throw std::runtime_error("no window in this program");
        const int code =
            options.sansEcran ? LanceSansEcran(machine, options, systeme) : lanceurFenetre(machine, options, systeme);
        return machine.LaTrace().Vide() ? code : 2;
    } catch (const std::exception& e) {
        Signale("%s", e.what());
        return 2;
    }
}

}  // namespace frontal
