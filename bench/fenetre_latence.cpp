// The window under an X server of our own (Xvfb), timed by the server's
// damage notices on it, each confirmed by a read of the window's picture
// through XShmGetImage:
// - launch to the browser's list shown, against feh's launch to its
//   picture of a 1600x1200 BMP (and nsxiv's, and vizlot's own with SDL's
//   OpenGL renderer);
// - Enter on that BMP to its picture in the window, against the same Enter
//   headless, nsxiv's next picture of the same file and vizlot with OpenGL;
// - a key (sent through XTest) to the window updated, against one 60 Hz
//   frame and an X round trip.
// A picture counts as shown at the first notice after which the window
// holds what it holds once it has stayed unchanged for half a second.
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "processus.h"

namespace {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Touches = 100;
// About 16.67 ms, the yardstick that Banc and main divide the measured times by.
constexpr double Trame60HzMs = 1000.0 / 60;

double Ms(Horloge::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Statistiques {
    double mediane = 0, maximum = 0;
};

// Takes its own copy to sort, so the caller's samples keep their order. The median is element size
// / 2: for 100 samples v[50], the upper of the two middle ones. No samples give 0 and 0, which
// main uses to leave out the xdotool line.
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
    // A failed Lance gives -1, and kill(-1, ...) would signal every process this user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Blocks until the process has ended and reaps it, so nothing it was doing overlaps what is
    // measured next.
    waitpid(pid, nullptr, 0);
}

// Xvfb on a free display; its number, or "" when it does not start.
std::string DemarreXvfb(pid_t& pid) {
    int tube[2];
    if (pipe(tube) != 0) return "";
    // The child inherits the pipe's write end, and Xvfb writes the display number it picked there,
    // followed by a newline, once it is ready. Reading "99\n" thus gives ":99".
    pid =
        Lance({"Xvfb", "-displayfd", std::to_string(tube[1]), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, -1);
    // With our copy of the write end closed, read returns 0 if Xvfb dies before answering, which
    // ends the loop below instead of leaving it waiting.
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
    // Only direct children of the root are searched; that is enough here, as no window manager
    // runs on this server to put windows inside frames.
    if (!XQueryTree(x, DefaultRootWindow(x), &racine, &parent, &enfants, &nombre)) return 0;
    for (unsigned i = 0; i < nombre && trouvee == 0; ++i) {
        Atom type;
        int format;
        unsigned long n, reste;
        unsigned char* valeur = nullptr;
        // Asks for a single 32-bit item. Xlib hands format 32 data back as an array of unsigned
        // long, whatever the width of long, hence the cast in the test.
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
        // Uses the image's own line length, padding included: at 32 bits per pixel, a 640x480
        // window takes 2560 * 480 = 1,228,800 bytes.
        taille_ = static_cast<std::size_t>(image_->bytes_per_line) * hauteur;
        segment_.shmid = shmget(IPC_PRIVATE, taille_, IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attache_ = XShmAttach(x, &segment_) != 0;
        // The server has to process the attach before the segment is marked for removal on the
        // next line.
        XSync(x, False);
        // Marked now, the segment lasts until both sides have detached, so it does not outlive the
        // run even if the benchmark is killed.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    ~Lecteur() {
        if (attache_) XShmDetach(x_, &segment_);
        if (image_ != nullptr) {
            shmdt(segment_.shmaddr);
            // The pixels were in the segment just detached, so the image must not keep pointing at
            // them when it is destroyed.
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }
    // A copy would detach the same segment and destroy the same image a second time.
    Lecteur(const Lecteur&) = delete;
    Lecteur& operator=(const Lecteur&) = delete;

    // What the window holds, as a digest (0 when it cannot be read).
    std::size_t Empreinte() {
        if (!attache_ || !XShmGetImage(x_, f_, image_, 0, 0, AllPlanes)) return 0;
        return std::hash<std::string_view>{}(std::string_view(image_->data, taille_));
    }

    // Copies the pixels out, because the next read overwrites the shared segment. Returns an empty
    // vector when there is no attached segment or the read fails.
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

constexpr auto Calme = 500ms;  // a picture unchanged that long is the one shown
constexpr int Tours = 9;
constexpr int ToursEntree = 15;  // rounds of Enter, each program in turn

// A window's pictures from now on: the time when it came to hold what it
// settles on.
class Surveillance {
public:
    Surveillance(Display* x, Window f, int evenementDommage)
        : x_(x),
          evenementDommage_(evenementDommage),
          dommage_(XDamageCreate(x, f, XDamageReportNonEmpty)),
          lecteur_(x, f, Largeur(x, f), Hauteur(x, f)) {
        Regarde();
    }
    ~Surveillance() { XDamageDestroy(x_, dommage_); }
    Surveillance(const Surveillance&) = delete;
    Surveillance& operator=(const Surveillance&) = delete;

    // From debut to the first notice after which the window holds the
    // picture it keeps; -1 when it keeps changing for 10 s.
    double Repos(Horloge::time_point debut) {
        const auto limite = debut + 10s;
        for (;;) {
            const auto calme = changement_ + Calme;
            if (Horloge::now() >= limite) return -1;
            if (Horloge::now() >= calme) return Ms(changement_ - debut);
            if (AttendDommage(x_, evenementDommage_, std::min(limite, calme))) Regarde();
        }
    }

private:
    static int Largeur(Display* x, Window f) {
        XWindowAttributes a{};
        XGetWindowAttributes(x, f, &a);
        return a.width;
    }
    static int Hauteur(Display* x, Window f) {
        XWindowAttributes a{};
        XGetWindowAttributes(x, f, &a);
        return a.height;
    }
    void Regarde() {
        const auto quand = Horloge::now();
        XDamageSubtract(x_, dommage_, None, None);
        const std::size_t vue = lecteur_.Empreinte();
        if (vue == vue_) return;
        vue_ = vue;
        changement_ = quand;
    }

    Display* x_;
    const int evenementDommage_;
    const Damage dommage_;
    Lecteur lecteur_;
    std::size_t vue_ = 0;
    Horloge::time_point changement_ = Horloge::now();
};

// The next top-level window mapped (the root's substructure selected), or 0.
Window Montree(Display* x, Horloge::time_point limite) {
    for (;;) {
        while (XPending(x) > 0) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) return e.xmap.window;
        }
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()).count();
        if (reste <= 0) return 0;
        pollfd attente{ConnectionNumber(x), POLLIN, 0};
        poll(&attente, 1, static_cast<int>(reste) + 1);
    }
}

// A program started and its window's first picture settled; its pid and
// window, and the time from the start to that picture (-1: none).
struct Lancement {
    pid_t pid = -1;
    Window f = 0;
    double duree = -1;
};

Lancement Lance(Display* x, int evenementDommage, const std::vector<std::string>& commande) {
    Lancement l;
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, True);
    const auto debut = Horloge::now();
    l.pid = Lance(commande, -1);
    l.f = Montree(x, debut + 10s);
    XSelectInput(x, DefaultRootWindow(x), NoEventMask);
    if (l.f == 0) return l;
    Surveillance s(x, l.f, evenementDommage);
    l.duree = s.Repos(debut);
    return l;
}

void Touche(Display* x, KeySym touche) {
    const KeyCode code = XKeysymToKeycode(x, touche);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XFlush(x);
}

// From the key to the picture it brings settled.
double ToucheJusquAuRepos(Display* x, const Lancement& l, int evenementDommage, KeySym touche) {
    Surveillance s(x, l.f, evenementDommage);
    const auto debut = Horloge::now();
    Touche(x, touche);
    return s.Repos(debut);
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
        // XSync waits for the server's reply, which makes each sample one full round trip.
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
        // One failure drops all the samples, so a missing xdotool yields an empty result rather
        // than a partial one.
        if (pid <= 0 || waitpid(pid, &statut, 0) != pid || !WIFEXITED(statut) || WEXITSTATUS(statut) != 0) return {};
        v.push_back(Ms(Horloge::now() - debut));
    }
    return v;
}

// A directory of 60 image names for the browser's list.
fs::path Repertoire() {
    // A writable array, since mkdtemp replaces the X's in place.
    char modele[] = "/tmp/vizlot-latence-XXXXXX";
    const fs::path dossier = mkdtemp(modele);
    for (int i = 0; i < 60; ++i) {
        FILE* f = std::fopen((dossier / ("image-" + std::to_string(i) + ".bmp")).c_str(), "w");
        if (f != nullptr) std::fclose(f);
    }
    return dossier;
}

// A 24-bit BMP, rows bottom-up, with a pattern that depends on `graine`.
void EcritBmp(const fs::path& chemin, int largeur, int hauteur, int graine) {
    const uint32_t ligne = (static_cast<uint32_t>(largeur) * 3 + 3) & ~3u, donnees = ligne * hauteur;
    std::vector<uint8_t> f(54 + donnees);
    auto mot = [&](std::size_t a, uint32_t v, int octets) {
        for (int i = 0; i < octets; ++i) f[a + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    mot(2, static_cast<uint32_t>(f.size()), 4), mot(10, 54, 4), mot(14, 40, 4);
    mot(18, static_cast<uint32_t>(largeur), 4), mot(22, static_cast<uint32_t>(hauteur), 4);
    mot(26, 1, 2), mot(28, 24, 2), mot(34, donnees, 4);
    for (int y = 0; y < hauteur; ++y) {
        for (int x = 0; x < largeur; ++x) {
            uint8_t* p = &f[54 + static_cast<std::size_t>(hauteur - 1 - y) * ligne + x * 3];
            p[0] = static_cast<uint8_t>((x ^ y) + graine), p[1] = static_cast<uint8_t>(y * 255 / hauteur);
            p[2] = static_cast<uint8_t>(x * 255 / largeur + graine);
        }
    }
    FILE* sortie = std::fopen(chemin.c_str(), "wb");
    if (sortie == nullptr) return;
    std::fwrite(f.data(), 1, f.size(), sortie);
    std::fclose(sortie);
}

// A whole run, start to exit, in ms; -1 when it did not start.
double Duree(const std::vector<std::string>& commande) {
    const auto debut = Horloge::now();
    const pid_t pid = Lance(commande, -1);
    if (pid <= 0) return -1;
    waitpid(pid, nullptr, 0);
    return Ms(Horloge::now() - debut);
}

// Prints the times as multiples of `pair`: a median of 25 ms against 16.67 ms shows as 1.50x.
// `pair` must not be zero.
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

double Mediane(std::vector<double> v) {
    std::erase_if(v, [](double d) { return d < 0; });
    return Resume(std::move(v)).mediane;
}

void Rapport(const char* quoi, double duree, const char* nomPair, double pair) {
    std::printf("  %-40s %7.1f ms   %-30s %7.1f ms   ratio %.2f\n", quoi, duree, nomPair, pair, duree / pair);
}

// Launch to the first picture settled, the programs taking turns; vizlot
// also with SDL's OpenGL renderer, which it leaves aside here.
void Lancements(Display* x, int evenementDommage, const std::string& vizlot, const fs::path& liste,
                const fs::path& image) {
    struct Programme {
        std::vector<std::string> commande;
        const char* rendu;  // SDL_RENDER_DRIVER, or nullptr
        std::vector<double> mesures;
    };
    Programme programmes[] = {{{vizlot, liste.string()}, nullptr, {}},
                              {{vizlot, liste.string()}, "opengl", {}},
                              {{"feh", image.string()}, nullptr, {}},
                              {{"nsxiv", image.string()}, nullptr, {}}};
    for (int i = 0; i < Tours; ++i) {
        for (Programme& p : programmes) {
            if (p.rendu != nullptr) setenv("SDL_RENDER_DRIVER", p.rendu, 1);
            const Lancement l = Lance(x, evenementDommage, p.commande);
            unsetenv("SDL_RENDER_DRIVER");
            Arrete(l.pid);
            p.mesures.push_back(l.duree);
        }
    }
    const double v = Mediane(programmes[0].mesures);
    std::printf("launch to the first picture, median of %d, taking turns:\n", Tours);
    Rapport("vizlot: its list of 60 names", v, "feh: a 1600x1200 BMP", Mediane(programmes[2].mesures));
    Rapport("vizlot: its list of 60 names", v, "nsxiv: the same BMP", Mediane(programmes[3].mesures));
    Rapport("vizlot: its list of 60 names", v, "vizlot with SDL's OpenGL", Mediane(programmes[1].mesures));
}

// The window on top of the others with the keyboard's focus, its picture
// settled again after what it drew for the parts it uncovered.
void AuPremierPlan(Display* x, const Lancement& l, int evenementDommage) {
    Surveillance s(x, l.f, evenementDommage);
    const auto debut = Horloge::now();
    XRaiseWindow(x, l.f);
    XSetInputFocus(x, l.f, RevertToPointerRoot, CurrentTime);
    XFlush(x);
    s.Repos(debut);
}

// Enter on the one picture of the folder, then Esc back to the list, in
// turn, with SDL's OpenGL renderer; the Enters' times (-1: no picture
// settled).
std::vector<double> EntreesOpenGl(Display* x, int evenementDommage, const std::string& vizlot,
                                  const fs::path& dossier) {
    std::vector<double> v;
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    const Lancement l = Lance(x, evenementDommage, {vizlot, dossier.string()});
    unsetenv("SDL_RENDER_DRIVER");
    if (l.f != 0) {
        XSetInputFocus(x, l.f, RevertToPointerRoot, CurrentTime);
        ToucheJusquAuRepos(x, l, evenementDommage, XK_Down);
        for (int i = 0; i < Tours; ++i) {
            v.push_back(ToucheJusquAuRepos(x, l, evenementDommage, XK_Return));
            ToucheJusquAuRepos(x, l, evenementDommage, XK_Escape);
        }
    }
    Arrete(l.pid);
    return v;
}

// Enter on a 1600x1200 BMP to its picture: in the window, headless (a run
// with Down,Enter less one with Down alone), and nsxiv's next picture,
// taking turns round by round, since the viewer's time varies over a run;
// then vizlot with OpenGL.
void Entrees(Display* x, int evenementDommage, const std::string& vizlot, const fs::path& dossier,
             const fs::path& image, const fs::path& autre) {
    std::vector<double> fenetre, sansEcran, nsxiv;
    const Lancement v = Lance(x, evenementDommage, {vizlot, dossier.string()});
    const Lancement n = Lance(x, evenementDommage, {"nsxiv", image.string(), autre.string()});
    if (v.f != 0) {
        AuPremierPlan(x, v, evenementDommage);
        ToucheJusquAuRepos(x, v, evenementDommage, XK_Down);
    }
    for (int i = 0; i < ToursEntree; ++i) {
        const double sans = Duree({vizlot, "--headless", "--keys", "Down", dossier.string()});
        const double avec = Duree({vizlot, "--headless", "--keys", "Down,Enter", dossier.string()});
        sansEcran.push_back(sans < 0 || avec < 0 ? -1 : avec - sans);
        if (v.f != 0) {
            AuPremierPlan(x, v, evenementDommage);
            fenetre.push_back(ToucheJusquAuRepos(x, v, evenementDommage, XK_Return));
            ToucheJusquAuRepos(x, v, evenementDommage, XK_Escape);
        }
        if (n.f != 0) {
            AuPremierPlan(x, n, evenementDommage);
            nsxiv.push_back(ToucheJusquAuRepos(x, n, evenementDommage, i % 2 ? XK_p : XK_n));
        }
    }
    Arrete(n.pid);
    Arrete(v.pid);
    const std::vector<double> openGl = EntreesOpenGl(x, evenementDommage, vizlot, dossier);
    std::printf(
        "Enter on a 1600x1200 BMP to its picture, median of %d taking turns (%zu in the window):\n", ToursEntree,
        static_cast<std::size_t>(std::count_if(fenetre.begin(), fenetre.end(), [](double d) { return d >= 0; })));
    const double m = Mediane(fenetre);
    Rapport("vizlot in the window", m, "the same Enter headless", Mediane(sansEcran));
    Rapport("vizlot in the window", m, "nsxiv: its next picture", Mediane(nsxiv));
    Rapport("vizlot in the window", m, "vizlot with SDL's OpenGL", Mediane(openGl));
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
    const fs::path dossier = Repertoire(), images = dossier.string() + "-images";
    int statut = 1;
    int evenementDommage = 0, erreurDommage = 0;
    if (x != nullptr && XDamageQueryExtension(x, &evenementDommage, &erreurDommage)) {
        fs::create_directories(images / "seule");
        EcritBmp(images / "seule" / "grande.bmp", 1600, 1200, 0);
        EcritBmp(images / "autre.bmp", 1600, 1200, 128);
        Lancements(x, evenementDommage, vizlot, dossier, images / "seule" / "grande.bmp");
        Entrees(x, evenementDommage, vizlot, images / "seule", images / "seule" / "grande.bmp", images / "autre.bmp");
        const bool un = Banc(x, vizlot, dossier, {"--scale", "1"}, "640x480x8 at --scale 1");
        const bool deux = Banc(x, vizlot, dossier, {}, "640x480x8 filling the default window");
        const Statistiques outil = Resume(Xdotool());
        if (outil.mediane > 0) Ligne("peer: `xdotool key` alone", outil, Trame60HzMs, "one 60 Hz frame");
        statut = un && deux ? 0 : 1;
        XCloseDisplay(x);
    }
    fs::remove_all(dossier);
    fs::remove_all(images);
    Arrete(xvfb);
    return statut;
}
