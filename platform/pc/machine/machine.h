// The virtual PC: its state (one block that a child program can share),
// its devices, and the dispatch of interrupts, far calls, ports and far
// memory. A test builds a fresh one with a chosen card and host directory.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "carte_vbe.h"
#include "clavier.h"
#include "coeur.h"
#include "dac.h"
#include "disques.h"
#include "dos.h"
#include "frontal.h"
#include "memoire.h"
#include "plateforme.h"
#include "retour_enfant.h"
#include "trace.h"
#include "video_bios.h"

namespace pc {

// What a front-end keeps where a child program sees it too: the headless
// keys and the snapshot numbering.
struct EtatFrontalPartage {
    static constexpr int MaxTouches = 4096;
    uint32_t nbTouches = 0;
    uint32_t toucheSuivante = 0;
    uint16_t touches[MaxTouches] = {};
    char dossierInstantanes[LongueurCheminHote] = {};
    int32_t numeroInstantane = 0;
    bool instantanePerdu = false;  // a snapshot could not be written: the run ends
    bool fenetreFermee = false;    // the window was closed: key waits end
    bool sansEcran = false;        // keys come from the list alone
};

// Everything the devices hold, in one block of plain data, shared with a
// child program built on the platform (the viewer).
struct EtatMachine {
    pthread_mutex_t verrou;
    std::atomic<uint32_t> demande{0};            // a thread other than the owner waits for the lock
    std::atomic<uint32_t> remises{0};            // counts the lock's hand-overs to such a thread
    std::atomic<uint32_t> sonnette{0};           // rung when a key arrives, the window closes, the screen changes
    std::atomic<uint64_t> generation{0};         // counts the changes of the screen
    std::atomic<uint64_t> attenteTouche{~0ull};  // the generation at which a child program last waited for a key
    uint8_t memoire[TailleMemoire];              // zero at boot, as the memory file starts
    uint8_t video[TailleVideoMax];
    CarteVbe carte;
    EtatCarte vbe;
    EtatDac dac;
    EtatCrtc crtc;
    EtatDos dos;
    EtatDisques disques;
    bool sansXms = false;
    bool vecteursRendus = false;  // the run time's vectors are given back
    char fichierTrace[LongueurCheminHote] = {};
    EtatFrontalPartage frontal;
};

struct Configuration {
    CarteVbe carte;                // default: the "default" profile
    std::string modeDepart = "3";  // 3, 0x13, a VBE number or WxHxBITS
    bool sansNomsLongs = false;
    bool sansXms = false;
    bool sortieFermee = false;  // the host's standard output was closed at start
    // DOS, host; later mounts win. By default C: is the host's root.
    std::vector<std::pair<std::string, std::string>> montages;
    std::string repertoire;  // host directory made current; "" = cwd
    std::string fichierTrace;
    Configuration();
};

class Machine final : public Coeur {
public:
    explicit Machine(const Configuration& configuration);
    // Joins the machine of the parent program whose state is behind the
    // descriptor.
    explicit Machine(int descripteurEtat);
    ~Machine();  // not virtual: a machine is never deleted through its core
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    EtatMachine& Etat() { return *etat_; }
    const EtatMachine& Etat() const { return *etat_; }
    Memoire& Mem() { return memoire_; }
    const Memoire& Mem() const { return memoire_; }
    VideoBios& Video() { return video_; }
    const VideoBios& Video() const { return video_; }
    CarteVideo& Carte() { return carte_; }
    Dac& LeDac() { return dac_; }
    Clavier& LeClavier() { return clavier_; }
    Dos& LeDos() { return dos_; }
    Disques& LesDisques() { return disques_; }
    Trace& LaTrace() { return trace_; }
    int DescripteurEtat() const { return descripteur_; }

    void Interruption(uint8_t n, plateforme::Registres& r);
    void AppelLointain(plateforme::Lointain a, plateforme::Registres& r);
    uint8_t LitPort(uint16_t port);
    void EcritPort(uint16_t port, uint8_t valeur);
    uint8_t LitOctet(plateforme::Lointain a) const override;
    void EcritOctet(plateforme::Lointain a, uint8_t v) override;
    // The same, inline where the machine's own unit calls it.
    void EcritRapide(plateforme::Lointain a, uint8_t v);
    // By the owner while nobody asks for the lock, a byte of the window as
    // it was last shown: a store, whose change of the screen is told at
    // the owner's next other access or when it lets the lock go. False
    // when the byte needs EcritRapide.
    bool EcritDirect(plateforme::Lointain a, uint8_t v);
    void AviseEcran() {
        if (!ecranEnAttente_) return;
        ecranEnAttente_ = false;
        EcranModifie();
    }
    // A block, the offset wrapping in its segment; one word to the
    // front-end for the whole block.
    void EcritOctets(plateforme::Lointain a, const uint8_t* octets, std::size_t n);
    void LitOctets(plateforme::Lointain a, uint8_t* octets, std::size_t n) const;

    void Relie(Frontal* frontal) { frontal_ = frontal; }
    void EcranModifie() override {
        etat_->generation.store(etat_->generation.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (frontal_ != nullptr) frontal_->EcranModifie();
    }

    // With the lock held: waits until the shared signal is given (a key, the
    // window closed, a change of the screen) or the delay passes.
    void AttendSignal(int delaiMs);
    void DonneSignal();
    // Without the lock: waits until the signal is given after `vue` (a value
    // of Sonnette) or the delay passes.
    uint32_t Sonnette() const { return etat_->sonnette.load(std::memory_order_acquire); }
    void AttendSonnette(uint32_t vue, int delaiMs) const;

    // The lock that keeps the system's thread (or a child program) and the
    // front-end from touching the state at the same time. The thread that
    // runs the system owns it (Possession) and hands it over at its next
    // access when another thread asks; the others take it for a moment.
    void Verrouille();
    void Deverrouille();
    // Once a child program has ended: takes the lock within a bound, or
    // ends the run as with an inconsistent state.
    void ReprendApresEnfant();
    // On the owner's thread, at each access: gives the lock to a thread
    // that asks for it, and takes it back.
    void Cede() {
        if (etat_->demande.load(std::memory_order_relaxed) != 0) Remet();
    }
    bool Possedee() const;

private:
    // Maps the state behind the descriptor: a fresh one, or the parent's.
    Machine(int descripteur, bool rejointe);

    void AvantLectureTouche() override;
    void AvantTestTouche() override;
    std::optional<uint16_t> AttendTouche() override;
    int ExecuteEnfant(const std::string& programme, const std::vector<std::string>& arguments,
                      const std::string& repertoire, uint16_t& code) override;

    void Remet();
    int Attend(int delaiMs);
    void Amorce(const Configuration& configuration);
    bool EcritSansAvis(plateforme::Lointain a, uint8_t v);
    void Libere();
    void Int15(plateforme::Registres& r);
    void Int2F(plateforme::Registres& r);
    void InterruptionNonGeree(uint8_t n, plateforme::Registres& r);

    // Where a window shows video memory, worked out again when the mode or
    // a window position changes (the card stays as it was booted).
    struct VueFenetre {
        uint64_t cle = ~uint64_t{0};  // the mode and the window positions it was worked out for
        uint8_t* octets = nullptr;
        uint32_t taille = 0;  // bytes of the window that show memory
    };
    VueFenetre& Vue(VueFenetre& vue, uint8_t droit) const;
    uint8_t* OctetMontre(plateforme::Lointain a) const;
    void Recalcule(VueFenetre& vue, uint8_t droit, uint64_t cle) const;

    int descripteur_;
    EtatMachine* etat_;
    bool rejointe_;
    Memoire memoire_;
    VideoBios video_;
    CarteVideo carte_;
    Dac dac_;
    Clavier clavier_;
    Dos dos_;
    Disques disques_;
    Trace trace_;
    Frontal* frontal_ = nullptr;
    mutable VueFenetre lecture_, ecriture_;
    bool ecranEnAttente_ = false;  // EcritDirect changed the screen since it was last told
    EcranRetenu ecranRetenu_;      // the screen the last child found
};

// The machine that plateforme:: reaches.
void Installe(Machine* machine);
Machine& MachineInstallee();

// Holds the machine's lock for a scope.
class Verrou {
public:
    explicit Verrou(Machine& m) : m_(m) { m_.Verrouille(); }
    ~Verrou() { m_.Deverrouille(); }
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

private:
    Machine& m_;
};

// The calling thread owns the machine for a scope: it runs the system, and
// its accesses keep the lock.
class Possession {
public:
    explicit Possession(Machine& m);
    ~Possession();
    Possession(const Possession&) = delete;
    Possession& operator=(const Possession&) = delete;

private:
    Machine& m_;
    Machine* avant_;
};

// Releases the machine's lock for a scope (a wait for a key or a child);
// an owner owns it again after. After a child (`apresEnfant`) the lock is
// taken back as ReprendApresEnfant does.
class SansVerrou {
public:
    explicit SansVerrou(Machine& m, bool apresEnfant = false);
    ~SansVerrou();
    SansVerrou(const SansVerrou&) = delete;
    SansVerrou& operator=(const SansVerrou&) = delete;

private:
    Machine& m_;
    bool possedee_;
    bool apresEnfant_;
};

}  // namespace pc
