// Key to window updated: the browser in a window under an X server of our
// own (Xvfb), a key sent through XTest, and the time until the server tells
// of damage to the window that changed its picture (each notice confirmed
// by a read of the picture through XShmGetImage). Against one 60 Hz frame
// and an X round trip, measured in the same run.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "processus.h"

namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Touches = 100;
constexpr double Trame60HzMs = 1000.0 / 60;

double Ms(Horloge::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Statistiques {
    double mediane = 0, maximum = 0;
};

Statistiques Resume(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

pid_t Lance(const std::vector<std::string>& arguments, int sortie) {
    processus::Lancement lancement;
    lancement.commande = arguments;
    if (sortie >= 0) lancement.erreurs = processus::Flux::Herite();
    return processus::Demarre(lancement);
}

void Arrete(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb on a free display; its number, or "" when it does not start.
std::string DemarreXvfb(pid_t& pid) {
    int tube[2];
    if (pipe(tube) != 0) return "";
    pid =
        Lance({"Xvfb", "-displayfd", std::to_string(tube[1]), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, -1);
    close(tube[1]);
    std::string numero;
    char c;
    while (pid > 0 && read(tube[0], &c, 1) == 1 && c != '\n') numero += c;
    close(tube[0]);
    return numero.empty() ? "" : ":" + numero;
}

// The top-level window whose _NET_WM_PID is pid.
Window FenetreDe(Display* x, pid_t pid) {
    const Atom proprieteePid = XInternAtom(x, "_NET_WM_PID", False);
    Window racine, parent, *enfants = nullptr;
    unsigned nombre = 0;
    Window trouvee = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &racine, &parent, &enfants, &nombre)) return 0;
    for (unsigned i = 0; i < nombre && trouvee == 0; ++i) {
        Atom type;
        int format;
        unsigned long n, reste;
        unsigned char* valeur = nullptr;
        if (XGetWindowProperty(x, enfants[i], proprieteePid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &reste,
                               &valeur) == Success &&
            valeur != nullptr && n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(valeur)) == pid) {
            trouvee = enfants[i];
        }
        if (valeur != nullptr) XFree(valeur);
    }
    if (enfants != nullptr) XFree(enfants);
    return trouvee;
}

// The window's picture as the server holds it, read through shared memory.
class Lecteur {
public:
    Lecteur(Display* x, Window f, int largeur, int hauteur) : x_(x), f_(f) {
        const int ecran = DefaultScreen(x);
        image_ = XShmCreateImage(x, DefaultVisual(x, ecran), static_cast<unsigned>(DefaultDepth(x, ecran)), ZPixmap,
                                 nullptr, &segment_, static_cast<unsigned>(largeur), static_cast<unsigned>(hauteur));
        if (image_ == nullptr) return;
        taille_ = static_cast<std::size_t>(image_->bytes_per_line) * hauteur;
        segment_.shmid = shmget(IPC_PRIVATE, taille_, IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attache_ = XShmAttach(x, &segment_) != 0;
        XSync(x, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ~Lecteur() {
        if (attache_) XShmDetach(x_, &segment_);
        if (image_ != nullptr) {
            shmdt(segment_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    Lecteur(const Lecteur&) = delete;
    Lecteur& operator=(const Lecteur&) = delete;

    std::vector<char> Lit() {
        if (!attache_ || !XShmGetImage(x_, f_, image_, 0, 0, AllPlanes)) return {};
        return std::vector<char>(image_->data, image_->data + taille_);
    }

private:
    Display* x_;
    Window f_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    std::size_t taille_ = 0;
    bool attache_ = false;
};

struct Mesures {
    std::vector<double> touche;   // key sent to the notice of the damage that changed the picture
    std::vector<double> lecture;  // one read of the window's picture, to confirm a notice
    int perdues = 0;              // keys after which nothing changed within a second
};

// The next damage notice, until the deadline; false when none came.
bool AttendDommage(Display* x, int evenementDommage, Horloge::time_point limite) {
    for (;;) {
        while (XPending(x) > 0) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == evenementDommage + XDamageNotify) return true;
        }
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()).count();
        if (reste <= 0) return false;
        pollfd attente{ConnectionNumber(x), POLLIN, 0};
        poll(&attente, 1, static_cast<int>(reste) + 1);
    }
}

// Down and Up in turn, so that each key moves the highlight.
Mesures MesureTouches(Display* x, Window f, int largeur, int hauteur) {
    Mesures m;
    int evenementDommage = 0, erreurDommage = 0;
    if (!XDamageQueryExtension(x, &evenementDommage, &erreurDommage)) {
        m.perdues = Touches;
        return m;
    }
    const Damage dommage = XDamageCreate(x, f, XDamageReportNonEmpty);
    const KeyCode codes[2] = {XKeysymToKeycode(x, XK_Down), XKeysymToKeycode(x, XK_Up)};
    Lecteur lecteur(x, f, largeur, hauteur);
    std::vector<char> avant = lecteur.Lit();
    for (int i = 0; i < Touches; ++i) {
        XDamageSubtract(x, dommage, None, None);
        XSync(x, True);
        const auto debut = Horloge::now();
        XTestFakeKeyEvent(x, codes[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(x, codes[i % 2], False, CurrentTime);
        XFlush(x);
        bool change = false;
        while (!change && AttendDommage(x, evenementDommage, debut + 1s)) {
            const double duree = Ms(Horloge::now() - debut);
            XDamageSubtract(x, dommage, None, None);
            const auto lecture = Horloge::now();
            change = lecteur.Lit() != avant;
            m.lecture.push_back(Ms(Horloge::now() - lecture));
            if (change) m.touche.push_back(duree);
        }
        if (!change) ++m.perdues;
        std::this_thread::sleep_for(40ms);  // the rest of the drawing lands
        avant = lecteur.Lit();
    }
    XDamageDestroy(x, dommage);
    return m;
}

std::vector<double> AllersRetours(Display* x) {
    std::vector<double> v;
    for (int i = 0; i < Touches; ++i) {
        const auto debut = Horloge::now();
        XSync(x, False);
        v.push_back(Ms(Horloge::now() - debut));
    }
    return v;
}

// `xdotool key` alone, start to end, when xdotool is there.
std::vector<double> Xdotool() {
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) {
        const auto debut = Horloge::now();
        const pid_t pid = Lance({"xdotool", "key", "shift"}, -1);
        int statut = 0;
        if (pid <= 0 || waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return {};
        v.push_back(Ms(Horloge::now() - debut));
    }
    return v;
}

// A directory of 60 image names for the browser's list.
fs::path Repertoire() {
    char modele[] = "/tmp/vizlot-latence-XXXXXX";
    const fs::path dossier = mkdtemp(modele);
    for (int i = 0; i < 60; ++i) {
        FILE* f = std::fopen((dossier / ("image-" + std::to_string(i) + ".bmp")).c_str(), "w");
        if (f != nullptr) std::fclose(f);
    }
    return dossier;
}

void Ligne(const char* quoi, const Statistiques& s, double pair, const char* nomPair) {
    std::printf("  %-34s median %7.2f ms  max %7.2f ms   %s %.2f ms: median %.2fx, max %.2fx\n", quoi, s.mediane,
                s.maximum, nomPair, pair, s.mediane / pair, s.maximum / pair);
}

bool Banc(Display* x, const std::string& vizlot, const fs::path& dossier, const std::vector<std::string>& options,
          const char* nom) {
    std::vector<std::string> arguments = {vizlot};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(dossier.string());
    const pid_t pid = Lance(arguments, -1);
    // SDL may make the window again for its renderer: the one shown counts.
    Window f = 0;
    XWindowAttributes attributs{};
    processus::AttendQue(
        [&] {
            f = FenetreDe(x, pid);
            if (f != 0 && XGetWindowAttributes(x, f, &attributs) && attributs.map_state == IsViewable) return true;
            f = 0;
            return false;
        },
        10s, 50ms);
    if (f == 0) {
        std::printf("%s: no window\n", nom);
        Arrete(pid);
        return false;
    }
    std::this_thread::sleep_for(1s);  // the list drawn
    XSetInputFocus(x, f, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    const Mesures m = MesureTouches(x, f, attributs.width, attributs.height);
    Arrete(pid);
    const Statistiques touche = Resume(m.touche), lecture = Resume(m.lecture), allerRetour = Resume(AllersRetours(x));
    std::printf("%s, window %dx%d, %zu keys (%d without a change):\n", nom, attributs.width, attributs.height,
                m.touche.size(), m.perdues);
    Ligne("key to window updated", touche, Trame60HzMs, "one 60 Hz frame");
    Ligne("key to window updated", touche, allerRetour.mediane, "X round trip");
    Ligne("one read of the window (a check)", lecture, Trame60HzMs, "one 60 Hz frame");
    return true;
}

}  // namespace

int main() {
    const std::string vizlot = (fs::read_symlink("/proc/self/exe").parent_path() / "vizlot").string();
    pid_t xvfb = -1;
    const std::string ecran = DemarreXvfb(xvfb);
    if (ecran.empty()) {
        std::puts("fenetre_latence: Xvfb did not start; nothing measured");
        return 1;
    }
    setenv("DISPLAY", ecran.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    Display* x = XOpenDisplay(ecran.c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a window gone: FenetreDe looks again
    const fs::path dossier = Repertoire();
    int statut = 1;
    if (x != nullptr) {
        const bool un = Banc(x, vizlot, dossier, {"--scale", "1"}, "640x480x8 at --scale 1");
        const bool deux = Banc(x, vizlot, dossier, {}, "640x480x8 filling the default window");
        const Statistiques outil = Resume(Xdotool());
        if (outil.mediane > 0) Ligne("peer: `xdotool key` alone", outil, Trame60HzMs, "one 60 Hz frame");
        statut = un && deux ? 0 : 1;
        XCloseDisplay(x);
    }
    fs::remove_all(dossier);
    Arrete(xvfb);
    return statut;
}
