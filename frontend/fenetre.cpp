#include "fenetre.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clavier_sdl.h"
#include "disposition.h"
#include "ecran_ansi.h"
#include "execution.h"
#include "machine.h"
#include "messages.h"
#include "nom_x11.h"
#include "rendu.h"
#include "sans_ecran.h"
#include "titre.h"

namespace frontal {

namespace {

constexpr Uint64 PhaseCurseurMs = 114;    // 8 frames at 70 Hz, as a VGA card blinks its cursor
constexpr Uint64 IntervalleRenduMs = 10;  // a picture being drawn: at most one per 10 ms, 10 ms after the change
constexpr int AttenteSignalMs = 1000;     // the longest wait on the shared signal
constexpr Uint64 AttenteFenetreMs = 100;  // the window waits that long for a whole first picture
constexpr Taille VueDepart{640, 480};     // the text screen at 4:3

// What the system's thread (and the virtual PC) ask of the window.
class Fenetre final : public pc::Frontal {
public:
    explicit Fenetre(Uint32 evenementRendu) : evenementRendu_(evenementRendu) {}

    // The program waits for a key: its picture is whole, shown at once.
    void AvantLectureTouche(pc::Machine& machine) override {
        InstantaneSuivant(machine);
        DemandeRenduEntier();
    }

    uint16_t AttendTouche(pc::Machine& machine) override { return AttendToucheAnneau(machine); }
    void AvantTestTouche(pc::Machine& machine) override { TesteToucheAnneau(machine); }

    void EcranModifie() override { DemandeRendu(); }

    // From any thread: one event until the main thread takes the picture.
    void DemandeRendu() {
        if (demande_.load(std::memory_order_relaxed) || demande_.exchange(true)) return;
        PousseRendu();
    }

    // From any thread: a picture that is whole, shown without waiting.
    void DemandeRenduEntier() {
        entier_.store(true);
        PousseRendu();
    }

    // Whether the picture asked for is whole, once.
    bool Entier() { return entier_.exchange(false); }
    const std::atomic<bool>& EntierDemande() const { return entier_; }

    // The main thread is about to copy the screen: later changes ask again.
    void RenduPris() { demande_.store(false); }

private:
    void PousseRendu() {
        SDL_Event e{};
        e.type = evenementRendu_;
        SDL_PushEvent(&e);
    }

    const Uint32 evenementRendu_;
    std::atomic<bool> demande_{false};
    std::atomic<bool> entier_{false};
};

// A child program on the same machine (the viewer) draws in the shared
// state and gives the shared signal; this thread turns its changes into
// pictures.
class Veilleur {
public:
    Veilleur(pc::Machine& machine, Fenetre& fenetre) : machine_(machine), fil_([this, &fenetre] { Veille(fenetre); }) {}
    ~Veilleur() {
        arret_ = true;
        machine_.DonneSignal();
        fil_.join();
    }
    Veilleur(const Veilleur&) = delete;
    Veilleur& operator=(const Veilleur&) = delete;

private:
    // Without the machine's lock, which the child keeps while it runs. A
    // child that waits for a key has drawn its picture whole.
    void Veille(Fenetre& fenetre) {
        const pc::EtatMachine& etat = machine_.Etat();
        uint64_t vue = etat.generation.load(), attenteVue = etat.attenteTouche.load();
        uint32_t sonnette = machine_.Sonnette();
        while (!arret_) {
            machine_.AttendSonnette(sonnette, AttenteSignalMs);
            sonnette = machine_.Sonnette();
            const uint64_t generation = etat.generation.load(), attente = etat.attenteTouche.load();
            if (attente != attenteVue && attente == generation) fenetre.DemandeRenduEntier();
            else if (generation != vue) fenetre.DemandeRendu();
            vue = generation;
            attenteVue = attente;
        }
    }

    pc::Machine& machine_;
    std::atomic<bool> arret_{false};
    std::thread fil_;
};

struct DetruitSdl {
    void operator()(SDL_Window* f) const { SDL_DestroyWindow(f); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Under X11 full screen is a borderless window over the whole display,
// which needs no window manager; elsewhere the desktop's own full screen.
bool SousX11() {
    const char* pilote = SDL_GetCurrentVideoDriver();
    return pilote != nullptr && SDL_strcasecmp(pilote, "x11") == 0;
}

// A GPU's device that this user may open: a DRM render node, or NVIDIA's.
bool PeripheriqueGpu() {
    std::error_code e;
    for (const auto& entree : std::filesystem::directory_iterator("/dev/dri", e)) {
        if (entree.path().filename().string().rfind("renderD", 0) == 0 &&
            access(entree.path().c_str(), R_OK | W_OK) == 0)
            return true;
    }
    return access("/dev/nvidia0", R_OK | W_OK) == 0;
}

// Whether the X server lets its clients render on the GPU themselves
// (Xvfb does not: its OpenGL is Mesa's software one).
bool RenduDirectX11(SDL_Window* f) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(f, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    int code = 0, evenement = 0, erreur = 0;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        if (XQueryExtension(info.info.x11.display, extension, &code, &evenement, &erreur)) return true;
    }
    return false;
}

bool OpenGlMateriel(SDL_Window* f) {
    const char* logiciel = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
    if (logiciel != nullptr && *logiciel != '\0' && SDL_strcmp(logiciel, "0") != 0) return false;
    return PeripheriqueGpu() && (!SousX11() || RenduDirectX11(f));
}

// SDL's accelerated renderers draw through OpenGL. Where that could only be
// a software OpenGL, loading it takes longer than drawing here takes, and
// the window's own framebuffer goes through shared memory rather than a
// texture: the pictures are drawn straight into it, as SDL's software
// renderer would, less one copy. A renderer named in SDL_RENDER_DRIVER
// stands, "software" being the framebuffer where there is one.
bool SansRendu(SDL_Window* f) {
    const char* nomme = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool sans = nomme != nullptr ? SDL_strcasecmp(nomme, "software") == 0 : !OpenGlMateriel(f);
    if (sans) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return sans;
}

// The picture's lines are shared out over a few of the machine's cores.
int MembresEquipe() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

bool operator!=(Taille a, Taille b) { return a.largeur != b.largeur || a.hauteur != b.hauteur; }

// The whole factors of the blocks that the filter starts from: the step's,
// or the picture's own when it is an exact multiple (none when it filters
// the frame itself).
Taille Facteurs(const Disposition& d, Taille trame) {
    if (d.etape.largeur > 0) return {d.etape.largeur / trame.largeur, d.etape.hauteur / trame.hauteur};
    if (d.lisse) return {1, 1};
    return {d.cible.largeur / trame.largeur, d.cible.hauteur / trame.hauteur};
}

// The window, its framebuffer or renderer, and the screen's picture in it.
class Affichage {
public:
    Affichage(int echelle, bool pleinEcran) : echelle_(echelle), pleinEcran_(pleinEcran) {}

    // Opens the window, hidden until the first picture; false with SDL's
    // reason in SDL_GetError.
    bool Ouvre() {
        const int facteur = echelle_ > 0 ? echelle_ : FacteurBureau();
        fenetre_.reset(SDL_CreateWindow("Vizlot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        VueDepart.largeur * facteur, VueDepart.hauteur * facteur,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
        if (fenetre_ == nullptr) return false;
        // Wayland gives SDL no framebuffer of its own: a renderer draws there.
        if (!SansRendu(fenetre_.get()) || SDL_GetWindowSurface(fenetre_.get()) == nullptr) {
            rendu_.reset(SDL_CreateRenderer(fenetre_.get(), -1, 0));
            if (rendu_ == nullptr) return false;
            // SDL's software renderer cannot wait for the display: it would
            // only sleep to the next 60 Hz tick.
            SDL_RendererInfo info{};
            if (SDL_GetRendererInfo(rendu_.get(), &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0)
                SDL_RenderSetVSync(rendu_.get(), 1);
        }
        if (pleinEcran_) EntreEnPleinEcran();
        return true;
    }

    // The screen's frame, to be shown next. Call with the machine locked.
    void Releve(const pc::Machine& machine, bool curseurVisible) { Copie(machine, curseurVisible, suivant_, equipe_); }
    bool Texte() const { return suivant_.ecran.texte; }

    // The frame last taken, with the window's title. A frame that the
    // window shows already (changes that left the picture as it was) is
    // not drawn again; one still being drawn is given up, before it is
    // presented, as soon as `abandon` says that a whole one waits.
    void Montre(const std::string& titre, const std::atomic<bool>* abandon) {
        if (titre != titre_) {
            SDL_SetWindowTitle(fenetre_.get(), titre.c_str());
            NommeFenetreX11(fenetre_.get(), titre);
        }
        titre_ = titre;
        if (montree_ && MemeImage(suivant_, releve_)) return;
        std::swap(releve_, suivant_);
        const Taille taille{LargeurImage(releve_), HauteurImage(releve_)};
        if (taille != tailleTrame_ || (rendu_ != nullptr && trame_ == nullptr)) NouvelleTrame(taille);
        trameAJour_ = false;
        // Shown before it is drawn: a window not yet on the screen keeps
        // nothing of what is drawn into it.
        SDL_ShowWindow(fenetre_.get());
        if (rendu_ != nullptr) PresenteRendu();
        montree_ = rendu_ != nullptr || PresenteSurface(abandon);
    }

    // Draws the last picture again, for the window's present size.
    void Presente() {
        if (rendu_ != nullptr) PresenteRendu();
        else PresenteSurface(nullptr);
    }

    void BasculePleinEcran() {
        if (pleinEcran_) QuittePleinEcran();
        else EntreEnPleinEcran();
        Presente();
    }

    // The renderer lost its textures: they are made again with the next picture.
    void Oublie() {
        montree_ = false;
        trameAJour_ = false;
        trame_.reset();
        trameAvant_.reset();
        etape_.reset();
    }

    void Cache() { SDL_HideWindow(fenetre_.get()); }

private:
    // Blocks and filter at once, straight into the window's framebuffer
    // (through a surface of our format when the framebuffer has another);
    // false when given up.
    bool PresenteSurface(const std::atomic<bool>* abandon) {
        SDL_Surface* fenetre = SDL_GetWindowSurface(fenetre_.get());
        if (fenetre == nullptr) return true;
        SDL_Surface* cible = fenetre;
        if (fenetre->format->format != SDL_PIXELFORMAT_RGB888) {
            if (conversion_ == nullptr || conversion_->w != fenetre->w || conversion_->h != fenetre->h)
                conversion_.reset(
                    SDL_CreateRGBSurfaceWithFormat(0, fenetre->w, fenetre->h, 32, SDL_PIXELFORMAT_RGB888));
            if (conversion_ == nullptr) return true;
            cible = conversion_.get();
        }
        const Disposition d = Dispose(tailleTrame_, {cible->w, cible->h}, echelle_);
        const Rectangle& r = d.cible;
        const bool image = tailleTrame_.largeur > 0 && r.largeur > 0 && LargeurImage(releve_) == tailleTrame_.largeur &&
                           HauteurImage(releve_) == tailleTrame_.hauteur;
        if (!image || r.x > 0 || r.y > 0 || r.largeur < cible->w || r.hauteur < cible->h)
            SDL_FillRect(cible, nullptr, SDL_MapRGB(cible->format, 0, 0, 0));
        if (image && SDL_LockSurface(cible) == 0) {
            const Taille f = Facteurs(d, tailleTrame_);
            agrandissement_.Prepare(tailleTrame_.largeur, tailleTrame_.hauteur, f.largeur, f.hauteur, r.largeur,
                                    r.hauteur);
            const std::size_t pas = static_cast<std::size_t>(cible->pitch) / 4;
            uint32_t* debut = static_cast<uint32_t*>(cible->pixels) + pas * static_cast<std::size_t>(r.y) + r.x;
            agrandissement_.Dessine(
                [this](int y, uint32_t* ligne) {
                    DessineLigne(releve_, y, ligne);
                    return ligne;
                },
                debut, pas, equipe_, abandon);
            SDL_UnlockSurface(cible);
        }
        if (abandon != nullptr && abandon->load()) return false;
        if (cible != fenetre) SDL_BlitSurface(cible, nullptr, fenetre, nullptr);
        SDL_UpdateWindowSurface(fenetre_.get());
        return true;
    }

    // The frame into its texture; whole blocks drawn by the GPU into a
    // target texture that its linear copy scales down.
    void PresenteRendu() {
        SDL_Renderer* r = rendu_.get();
        int largeur = 0, hauteur = 0;
        SDL_GetRendererOutputSize(r, &largeur, &hauteur);
        const Disposition d = Dispose(tailleTrame_, {largeur, hauteur}, echelle_);
        SDL_Texture* source = trame_ != nullptr && RemplitTrame() ? trame_.get() : nullptr;
        if (source != nullptr && d.etape.largeur > 0 && Etape(d.etape)) {
            SDL_SetRenderTarget(r, etape_.get());
            SDL_RenderCopy(r, source, nullptr, nullptr);
            SDL_SetRenderTarget(r, nullptr);
            source = etape_.get();
        }
        const bool bords = d.cible.x > 0 || d.cible.y > 0 || d.cible.largeur < largeur || d.cible.hauteur < hauteur;
        if (source == nullptr || bords) {
            SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
            SDL_RenderClear(r);
        }
        if (source != nullptr) {
            SDL_SetTextureScaleMode(source, d.lisse ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            const SDL_Rect cible{d.cible.x, d.cible.y, d.cible.largeur, d.cible.hauteur};
            SDL_RenderCopy(r, source, nullptr, &cible);
        }
        SDL_RenderPresent(r);
    }

    void EntreEnPleinEcran() {
        SDL_Window* f = fenetre_.get();
        pleinEcran_ = true;
        SDL_ShowCursor(SDL_DISABLE);
        if (!SousX11()) {
            SDL_SetWindowFullscreen(f, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        SDL_GetWindowPosition(f, &fenetreAvant_.x, &fenetreAvant_.y);
        SDL_GetWindowSize(f, &fenetreAvant_.largeur, &fenetreAvant_.hauteur);
        SDL_Rect ecran{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(f)), &ecran) != 0) return;
        SDL_SetWindowBordered(f, SDL_FALSE);
        SDL_SetWindowPosition(f, ecran.x, ecran.y);
        SDL_SetWindowSize(f, ecran.w, ecran.h);
        SDL_RaiseWindow(f);
    }

    // The window as it was before full screen, or at the present mode's
    // size under --scale.
    void QuittePleinEcran() {
        SDL_Window* f = fenetre_.get();
        pleinEcran_ = false;
        SDL_ShowCursor(SDL_ENABLE);
        if (!SousX11()) {
            SDL_SetWindowFullscreen(f, 0);
        } else {
            SDL_SetWindowBordered(f, SDL_TRUE);
            SDL_SetWindowSize(f, fenetreAvant_.largeur, fenetreAvant_.hauteur);
            SDL_SetWindowPosition(f, fenetreAvant_.x, fenetreAvant_.y);
        }
        TailleEchelle();
    }

    // The largest multiple of the start screen that the desktop holds.
    static int FacteurBureau() {
        SDL_Rect bureau{};
        if (SDL_GetDisplayUsableBounds(0, &bureau) != 0) return 1;
        const int facteur = std::min(bureau.w / VueDepart.largeur, bureau.h / VueDepart.hauteur);
        return facteur > 1 ? facteur : 1;
    }

    // The browser's text screen and the viewer's mode take turns: the
    // texture of the mode before is kept for its return.
    void NouvelleTrame(Taille taille) {
        std::swap(trame_, trameAvant_);
        std::swap(tailleTrame_, tailleAvant_);
        if (taille != tailleTrame_ || (rendu_ != nullptr && trame_ == nullptr)) {
            if (rendu_ != nullptr)
                trame_.reset(SDL_CreateTexture(rendu_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                               taille.largeur, taille.hauteur));
            tailleTrame_ = taille;
        }
        TailleEchelle();
    }

    // With --scale, the window follows the mode's size.
    void TailleEchelle() {
        if (echelle_ == 0 || pleinEcran_ || tailleTrame_.largeur == 0) return;
        const Taille vue = TailleAffichee(tailleTrame_);
        SDL_SetWindowSize(fenetre_.get(), vue.largeur * echelle_, vue.hauteur * echelle_);
    }

    bool Etape(Taille taille) {
        if (etape_ == nullptr || taille != tailleEtape_) {
            etape_.reset(SDL_CreateTexture(rendu_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                           taille.largeur, taille.hauteur));
            tailleEtape_ = taille;
        }
        return etape_ != nullptr;
    }

    // The frame into its texture, once.
    bool RemplitTrame() {
        void* pixels = nullptr;
        int pas = 0;
        if (trameAJour_) return true;
        if (SDL_LockTexture(trame_.get(), nullptr, &pixels, &pas) != 0) return false;
        Dessine(releve_, static_cast<uint32_t*>(pixels), static_cast<std::size_t>(pas) / 4, equipe_);
        SDL_UnlockTexture(trame_.get());
        trameAJour_ = true;
        return true;
    }

    const int echelle_;
    bool pleinEcran_;
    std::unique_ptr<SDL_Window, DetruitSdl> fenetre_;
    std::unique_ptr<SDL_Renderer, DetruitSdl> rendu_;  // none: the window's framebuffer
    std::unique_ptr<SDL_Surface, DetruitSdl> conversion_;
    Equipe equipe_{MembresEquipe()};
    frontal::Releve releve_;   // the frame shown
    frontal::Releve suivant_;  // the frame taken
    bool montree_ = false;     // the window shows releve_
    bool trameAJour_ = false;  // releve_'s texture holds it
    Agrandissement agrandissement_;
    std::unique_ptr<SDL_Texture, DetruitSdl> trame_, trameAvant_, etape_;
    Taille tailleTrame_, tailleAvant_, tailleEtape_;
    Rectangle fenetreAvant_;  // the window before full screen
    std::string titre_;
};

// How the system's run ended.
struct Issue {
    int code = 0;
    std::exception_ptr erreur;  // other than the end of the process
    bool fermee = false;        // the person closed the window
};

// The main thread's loop: the host's events in, pictures of the screen
// out, until the system's thread says it has ended.
class Boucle {
public:
    Boucle(pc::Machine& machine, Affichage& affichage, Fenetre& fenetre, Uint32 evenementRendu, Uint32 evenementFin)
        : machine_(machine),
          affichage_(affichage),
          fenetre_(fenetre),
          evenementRendu_(evenementRendu),
          evenementFin_(evenementFin) {}

    void Tourne() {
        debut_ = SDL_GetTicks64();
        renduEnAttente_ = true;
        for (;;) {
            SDL_Event e;
            const Sint64 delai = Delai(SDL_GetTicks64());
            const bool recu =
                delai < 0 ? SDL_WaitEvent(&e) != 0 : SDL_WaitEventTimeout(&e, static_cast<int>(delai)) != 0;
            if (recu && e.type == evenementFin_) return;
            if (recu) Traite(e);
            Echeances(SDL_GetTicks64());
        }
    }

    bool Fermee() const { return fermee_; }

private:
    // Until the next blink of the cursor or the next picture due; -1: none.
    Sint64 Delai(Uint64 maintenant) const {
        if (fermee_) return -1;
        Sint64 delai = -1;
        auto avant = [&](Uint64 echeance) {
            const Sint64 d = echeance > maintenant ? static_cast<Sint64>(echeance - maintenant) : 0;
            if (delai < 0 || d < delai) delai = d;
        };
        if (texte_) avant(prochainePhase_);
        if (renduEnAttente_) avant(EcheanceRendu());
        return delai;
    }

    // A whole picture at once. One still being drawn waits an interval
    // after the last picture and after its first change, which a whole
    // picture often follows; the window's first one waits for the system to
    // draw it.
    Uint64 EcheanceRendu() const {
        if (renduEntier_) return 0;
        if (!montree_) return debut_ + AttenteFenetreMs;
        return std::max(dernierRendu_, changement_) + IntervalleRenduMs;
    }

    void Echeances(Uint64 maintenant) {
        if (fermee_) return;
        if (texte_ && maintenant >= prochainePhase_) {
            curseurVisible_ = !curseurVisible_;
            prochainePhase_ = maintenant + PhaseCurseurMs;
            renduEnAttente_ = true;
        }
        if (renduEnAttente_ && maintenant >= EcheanceRendu()) Rend(maintenant);
    }

    void Traite(const SDL_Event& e) {
        if (e.type == evenementRendu_) {
            const bool entier = fenetre_.Entier();
            // A notice of changes that the last picture already holds; any
            // change after RenduPris sends a new one.
            fenetre_.RenduPris();
            if (!entier && machine_.Etat().generation.load() == generationRendue_) return;
            if (!renduEnAttente_) changement_ = SDL_GetTicks64();
            renduEnAttente_ = true;
            renduEntier_ = renduEntier_ || entier;
        } else if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            Ferme();
        } else if (e.type == SDL_WINDOWEVENT) {
            const bool redessine =
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED;
            if (redessine && !fermee_) affichage_.Presente();
        } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
            affichage_.Oublie();
            renduEnAttente_ = true;
        } else if (e.type == SDL_KEYDOWN) {
            Appui(e.key);
        } else if (e.type == SDL_KEYUP) {
            Ajoute(clavier_.Relache(e.key.keysym.scancode, e.key.keysym.mod));
        }
    }

    // Key events are taken whatever their windowID: keys sent to the
    // window while it has no focus come with 0.
    void Appui(const SDL_KeyboardEvent& k) {
        if (k.keysym.scancode == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT) != 0) {
            if (k.repeat == 0) affichage_.BasculePleinEcran();
            return;
        }
        Ajoute(clavier_.Appui(k.keysym.scancode, k.keysym.mod));
    }

    void Ajoute(std::optional<uint16_t> code) {
        if (!code || fermee_) return;
        pc::Verrou verrou(machine_);
        machine_.LeClavier().AjouteTouche(*code);  // a full ring drops the key, as a BIOS does
        machine_.DonneSignal();
    }

    void Ferme() {
        if (fermee_) return;
        fermee_ = true;
        affichage_.Cache();
        pc::Verrou verrou(machine_);
        machine_.Etat().frontal.fenetreFermee = true;
        machine_.DonneSignal();
        pc::DemandeArret();
    }

    // The screen is copied under the machine's lock and drawn after it.
    void Rend(Uint64 maintenant) {
        fenetre_.RenduPris();
        std::string titre;
        {
            pc::Verrou verrou(machine_);
            generationRendue_ = machine_.Etat().generation.load();
            titre = TitreFenetre(machine_);
            affichage_.Releve(machine_, curseurVisible_);
        }
        texte_ = affichage_.Texte();
        affichage_.Montre(titre, renduEntier_ ? nullptr : &fenetre_.EntierDemande());
        renduEnAttente_ = false;
        renduEntier_ = false;
        montree_ = true;
        dernierRendu_ = maintenant;
    }

    pc::Machine& machine_;
    Affichage& affichage_;
    Fenetre& fenetre_;
    const Uint32 evenementRendu_, evenementFin_;
    ClavierSdl clavier_;
    bool fermee_ = false;
    bool texte_ = true;
    bool curseurVisible_ = true;
    bool renduEnAttente_ = false;
    bool renduEntier_ = false;  // the program waits for a key: no need to wait
    bool montree_ = false;      // the window shows a picture
    Uint64 debut_ = 0;
    Uint64 changement_ = 0;  // the first change that the pending picture shows
    Uint64 prochainePhase_ = 0;
    Uint64 dernierRendu_ = 0;
    uint64_t generationRendue_ = 0;  // the screen's changes that the last picture holds
};

// Without a display SDL falls back on drivers that show nothing
// (offscreen, dummy); they count only when asked for by name.
bool SansEcranVisible() {
    const char* pilote = SDL_GetCurrentVideoDriver();
    if (pilote == nullptr) return true;
    if (SDL_strcasecmp(pilote, "offscreen") != 0 && SDL_strcasecmp(pilote, "dummy") != 0) return false;
    const char* demande = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return demande == nullptr || SDL_strcasecmp(demande, pilote) != 0;
}

// SDL_Init with standard error silenced: the display libraries it tries
// (libwayland without XDG_RUNTIME_DIR...) print their own failures there.
bool DemarreSdl() {
    std::fflush(stderr);
    const int erreurs = dup(STDERR_FILENO);
    const int vide = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (vide >= 0) dup2(vide, STDERR_FILENO);
    const bool demarre = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (erreurs >= 0) dup2(erreurs, STDERR_FILENO);
    for (const int f : {erreurs, vide}) {
        if (f >= 0) close(f);
    }
    return demarre;
}

// What a person without a display can do instead.
void SignaleSansAffichage(const std::string& raison) {
    Signale("no display available (%s)", raison.c_str());
    Signale("start %s from a desktop session (X11 or Wayland), or use --headless with --keys and --snapshots",
            NomProgramme());
}

// Under kmsdrm the keys come from /dev/input; without read access there
// SDL gets none and says nothing.
void VerifieClavierConsole() {
    const char* pilote = SDL_GetCurrentVideoDriver();
    if (pilote == nullptr || SDL_strcasecmp(pilote, "KMSDRM") != 0) return;
    std::error_code e;
    for (const auto& entree : std::filesystem::directory_iterator("/dev/input", e)) {
        if (entree.path().filename().string().rfind("event", 0) == 0 && access(entree.path().c_str(), R_OK) == 0)
            return;
    }
    Signale(
        "cannot read /dev/input/event*, so no key will reach the screen; "
        "join the 'input' group or run with --headless");
}

// The last text screen, for the person at the terminal.
void ImprimeEcranFinal(const std::string& texte) {
    FILE* sortie = isatty(STDERR_FILENO) ? stderr : isatty(STDOUT_FILENO) ? stdout : nullptr;
    if (sortie == nullptr || texte.empty()) return;
    std::fflush(stdout);
    std::fputs(texte.c_str(), sortie);
    std::fflush(sortie);
}

struct FinSdl {
    ~FinSdl() { SDL_Quit(); }
};

// The system on its own thread, the window's loop on this one, until the
// system has ended.
Issue Deroule(pc::Machine& machine, Affichage& affichage, Systeme systeme) {
    const Uint32 evenements = SDL_RegisterEvents(2);
    Fenetre fenetre(evenements);
    Boucle boucle(machine, affichage, fenetre, evenements, evenements + 1);
    Issue issue;
    machine.Relie(&fenetre);
    {
        Veilleur veilleur(machine, fenetre);
        std::thread fil([&] {
            try {
                issue.code = Execute(systeme);
            } catch (...) {
                issue.erreur = std::current_exception();
            }
            SDL_Event e{};
            e.type = evenements + 1;
            SDL_PushEvent(&e);
        });
        boucle.Tourne();
        fil.join();
    }
    pc::Verrou verrou(machine);
    machine.Relie(nullptr);
    issue.fermee = boucle.Fermee();
    return issue;
}

}  // namespace

int LanceFenetre(pc::Machine& machine, const Options& options, Systeme systeme) {
    if (!SansEcran::Prepare(machine, options.touches, options.instantanes)) {
        Signale("too many keys in --keys, or too long a --snapshots path");
        return 2;
    }
    machine.Etat().dos.sortieEcranSeul = true;  // the terminal stays silent; DOS output shows in the window
    // Xlib writes the title in the locale's character set; the title is UTF-8.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The keys are taken as keys, never as text: the compose sequences that
    // Xlib and xkbcommon read at every start for text input (9 ms) are not
    // read, unless a table is named.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (!DemarreSdl()) {
        SignaleSansAffichage(std::string("SDL: ") + SDL_GetError());
        return 1;
    }
    FinSdl finSdl;
    ArretSurSignal();
    if (SansEcranVisible()) {
        SignaleSansAffichage(std::string("SDL: only its ") + SDL_GetCurrentVideoDriver() + " driver works here");
        return 1;
    }
    Affichage affichage(options.echelle, options.pleinEcran);
    if (!affichage.Ouvre()) {
        Signale("cannot open a window (SDL: %s); run with --headless", SDL_GetError());
        return 1;
    }
    VerifieClavierConsole();
    SDL_StopTextInput();
    const Issue issue = Deroule(machine, affichage, systeme);
    std::string ecranFinal;
    int code = issue.code;
    {
        pc::Verrou verrou(machine);
        code = InstantaneFinal(machine, code);
        if (!issue.fermee && machine.Video().Ecran().texte) ecranFinal = EcranEnAnsi(machine);
    }
    if (issue.erreur) std::rethrow_exception(issue.erreur);
    ImprimeEcranFinal(ecranFinal);
    return code;
}

}  // namespace frontal
