/*
 * Builds the state of an emulated PC in a memory mapping that other processes can share, and
 * routes interrupts, far calls, ports and memory bytes to the device that answers for each. One
 * constructor creates and boots the state; the other maps a state that already exists and boots
 * nothing. The plateforme functions at the end reach the installed machine under its lock, so a
 * machine must be installed before they are called. Writes that touch the screen or the palette
 * end in EcranModifie, which advances a shared counter and tells the front-end.
 */
#include "machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

namespace pc {

namespace {

// Not owned: Libere clears it when the installed machine goes away, so it doesn't dangle.
Machine* installee = nullptr;

// Exactly 64 KB, so an address in this range minus 0xA0000 fits the 16-bit window offset that the
// card takes.
bool DansFenetre(uint32_t lineaire) { return lineaire >= 0xA0000 && lineaire < 0xB0000; }
bool DansTexte(uint32_t lineaire) { return lineaire >= 0xB8000 && lineaire < 0xC0000; }

// Reads errno, so it must be called before another library call can change it.
[[noreturn]] void EchecEtat() { throw std::runtime_error(std::string("machine state: ") + std::strerror(errno)); }

void* Projette(int descripteur) {
    void* zone = mmap(nullptr, sizeof(EtatMachine), PROT_READ | PROT_WRITE, MAP_SHARED, descripteur, 0);
    if (zone == MAP_FAILED) EchecEtat();
    return zone;
}

// The state lives in a memory file, so that a child program can map it;
// its lock and signal work across processes, and a child that dies while
// holding the lock does not leave it held.
EtatMachine* CreeEtat(int& descripteur) {
    // Kept above the descriptor a child receives it as, so that the copy
    // made for the child is a real one.
    const int cree = memfd_create("vizlot-pc", MFD_CLOEXEC);
    descripteur = cree < 0 ? -1 : fcntl(cree, F_DUPFD_CLOEXEC, 10);
    if (cree >= 0) close(cree);
    // A new memory file is empty, and touching a mapping beyond the file's end raises SIGBUS, so
    // the size is set before the state is built in it.
    if (descripteur < 0 || ftruncate(descripteur, sizeof(EtatMachine)) != 0) EchecEtat();
    // Built in place inside the mapping, which is why Libere calls the destructor by hand and then
    // unmaps, with no delete.
    auto* etat = new (Projette(descripteur)) EtatMachine();
    pthread_mutexattr_t attributs;
    pthread_mutexattr_init(&attributs);
    pthread_mutexattr_setpshared(&attributs, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributs, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&etat->verrou, &attributs);
    pthread_mutexattr_destroy(&attributs);
    pthread_condattr_t attributsSignal;
    pthread_condattr_init(&attributsSignal);
    pthread_condattr_setpshared(&attributsSignal, PTHREAD_PROCESS_SHARED);
    // Must stay the same clock as the one AttendSignal reads for its deadline, or the timeouts
    // would be meaningless.
    pthread_condattr_setclock(&attributsSignal, CLOCK_MONOTONIC);
    pthread_cond_init(&etat->signal, &attributsSignal);
    pthread_condattr_destroy(&attributsSignal);
    return etat;
}

// Maps a state that is already in use, so no constructor runs and the lock is not initialised
// again; either would wreck it for the process that holds it.
EtatMachine* RejointEtat(int descripteur) {
    struct stat infos {};
    if (fstat(descripteur, &infos) != 0) EchecEtat();
    // The size is the one check that both programs agree on the layout of EtatMachine.
    if (static_cast<std::size_t>(infos.st_size) != sizeof(EtatMachine)) {
        throw std::runtime_error("machine state: the parent's state has another size");
    }
    return static_cast<EtatMachine*>(Projette(descripteur));
}

}  // namespace

Configuration::Configuration() : montages{{"C:", "/"}} { CarteIntegree("default", carte); }

// CreeEtat fills descripteur_ by reference while etat_ is being initialised. Members are
// initialised in the order of their declaration, so descripteur_ must be declared before etat_,
// and etat_ before the members that take references into it.
Machine::Machine(const Configuration& configuration)
    : descripteur_(-1),
      etat_(CreeEtat(descripteur_)),
      memoire_(etat_->memoire),
      video_(*this),
      carte_(*this),
      dac_(etat_->dac),
      clavier_(*this),
      dos_(*this),
      disques_(*this) {
    // The destructor doesn't run for an object whose constructor throws, so the mapping and the
    // descriptor are released here.
    try {
        Amorce(configuration);
    } catch (...) {
        Libere();
        throw;
    }
}

// Once built, the machine owns the descriptor and Libere closes it. If RejointEtat throws, the
// descriptor is still open and remains the caller's.
Machine::Machine(int descripteurEtat)
    : descripteur_(descripteurEtat),
      etat_(RejointEtat(descripteurEtat)),
      rejointe_(true),
      memoire_(etat_->memoire),
      video_(*this),
      carte_(*this),
      dac_(etat_->dac),
      clavier_(*this),
      dos_(*this),
      disques_(*this) {
    const std::string fichierTrace(etat_->fichierTrace, strnlen(etat_->fichierTrace, sizeof etat_->fichierTrace));
    if (!fichierTrace.empty() && !trace_.Ouvre(fichierTrace)) {
        Libere();
        throw std::runtime_error("cannot open the trace file " + fichierTrace);
    }
}

Machine::~Machine() { Libere(); }

void Machine::Libere() {
    if (installee == this) installee = nullptr;
    // A joined machine only drops its own mapping and descriptor; the lock and signal belong to
    // the machine that created them and may still be in use there.
    if (!rejointe_) {
        pthread_cond_destroy(&etat_->signal);
        pthread_mutex_destroy(&etat_->verrou);
        etat_->~EtatMachine();
    }
    munmap(etat_, sizeof(EtatMachine));
    close(descripteur_);
}

void Machine::Amorce(const Configuration& configuration) {
    if (!configuration.fichierTrace.empty()) {
        // A name that fills the whole field is refused too, which keeps one byte for the final
        // zero.
        if (configuration.fichierTrace.size() >= sizeof etat_->fichierTrace || !trace_.Ouvre(configuration.fichierTrace)) {
            throw std::runtime_error("cannot open the trace file " + configuration.fichierTrace);
        }
        configuration.fichierTrace.copy(etat_->fichierTrace, sizeof etat_->fichierTrace - 1);
    }
    etat_->carte = configuration.carte;
    etat_->sansXms = configuration.sansXms;
    etat_->dos.sansNomsLongs = configuration.sansNomsLongs;
    clavier_.InitialiseTampon();
    video_.InstalleRom();
    video_.Int10_00(0x03);
    video_.DemarreEn(configuration.modeDepart);
    disques_.Monte(configuration.montages, configuration.repertoire);
}

void Machine::Verrouille() {
    // EOWNERDEAD means the lock was obtained, but its last holder died. It must be marked
    // consistent before it is unlocked, or every later attempt to lock it would fail.
    if (pthread_mutex_lock(&etat_->verrou) == EOWNERDEAD) pthread_mutex_consistent(&etat_->verrou);
}

void Machine::Deverrouille() { pthread_mutex_unlock(&etat_->verrou); }

// The counter is in the shared state, so other processes can see it move; frontal_ belongs to this
// process and may be null.
void Machine::EcranModifie() {
    ++etat_->generation;
    if (frontal_ != nullptr) frontal_->EcranModifie();
}

// Call with the lock held: the wait releases it and takes it again before returning. A signal, a
// timeout and a spurious wake-up all look the same to the caller, which must test its condition
// again.
void Machine::AttendSignal(int delaiMs) {
    timespec limite{};
    clock_gettime(CLOCK_MONOTONIC, &limite);
    limite.tv_sec += delaiMs / 1000;
    limite.tv_nsec += static_cast<long>(delaiMs % 1000) * 1000000L;
    // pthread_cond_timedwait rejects a full second in tv_nsec. One carry is enough, as both terms
    // are below a second: 10.7 s plus 1500 ms gives 11 s and 1200000000 ns, then 12 s and
    // 200000000 ns.
    if (limite.tv_nsec >= 1000000000L) {
        ++limite.tv_sec;
        limite.tv_nsec -= 1000000000L;
    }
    if (pthread_cond_timedwait(&etat_->signal, &etat_->verrou, &limite) == EOWNERDEAD) {
        pthread_mutex_consistent(&etat_->verrou);
    }
}

void Machine::DonneSignal() { pthread_cond_broadcast(&etat_->signal); }

void Machine::Interruption(uint8_t n, plateforme::Registres& r) {
    // The handlers change r in place, so the trace needs this copy to show the registers on entry.
    const plateforme::Registres avant = r;
    try {
        switch (n) {
            case 0x10: video_.Int10(r); break;
            case 0x16: clavier_.Int16(r); break;
            case 0x21: dos_.Int21(r); break;
            case 0x2F: Int2F(r); break;
            default: InterruptionNonGeree(n, r); break;
        }
    } catch (const FinProcessus&) {
        if (trace_.Active()) trace_.Interruption(n, avant, r);  // the end of the process
        throw;
    }
    if (trace_.Active()) trace_.Interruption(n, avant, r);
}

// A far call to an address other than the card's window function leaves the registers as they are,
// but is still traced.
void Machine::AppelLointain(plateforme::Lointain a, plateforme::Registres& r) {
    const plateforme::Registres avant = r;
    if (a.segment == CarteVideo::AdresseFonctionFenetre.segment &&
        a.offset == CarteVideo::AdresseFonctionFenetre.offset) {
        carte_.FonctionFenetre(r);
    }
    if (trace_.Active()) trace_.AppelLointain(a, avant, r);
}

// INT 2Fh: the multiplex interrupt; only the XMS installation check.
void Machine::Int2F(plateforme::Registres& r) {
    // AL=80h tells the program that an XMS driver is present. Other values of AX return with the
    // registers unchanged.
    if (r.ax() == 0x4300) r.al(etat_->sansXms ? 0x00 : 0x80);
}

// Interrupts the machine does not offer: nothing happens, carry set.
void Machine::InterruptionNonGeree(uint8_t, plateforme::Registres& r) { r.retenue(true); }

uint8_t Machine::LitPort(uint16_t port) {
    // Ports that no device here answers read as FFh.
    uint8_t valeur = 0xFF;
    if (port >= 0x3C6 && port <= 0x3C9) valeur = dac_.Lit(port);
    else if (port == 0x3D4 || port == 0x3D5) valeur = video_.LitCrtc(port);
    if (trace_.Active()) trace_.Port(false, port, valeur);
    return valeur;
}

void Machine::EcritPort(uint16_t port, uint8_t valeur) {
    // Traced before the device acts, so the line comes ahead of whatever the write sets off.
    if (trace_.Active()) trace_.Port(true, port, valeur);
    if (port >= 0x3C6 && port <= 0x3C9) {
        dac_.Ecrit(port, valeur);
        EcranModifie();
    } else if (port == 0x3D4 || port == 0x3D5) {
        video_.EcritCrtc(port, valeur);
        EcranModifie();
    }
}

uint8_t Machine::LitOctet(plateforme::Lointain a) const {
    const uint32_t lineaire = Lineaire(a.segment, a.offset);
    if (DansFenetre(lineaire)) return carte_.LitFenetre(static_cast<uint16_t>(lineaire - 0xA0000));
    return memoire_.Octet(lineaire);
}

void Machine::EcritOctet(plateforme::Lointain a, uint8_t v) {
    if (EcritSansAvis(a, v)) EcranModifie();
}

void Machine::EcritOctets(plateforme::Lointain a, const uint8_t* octets, std::size_t n) {
    bool ecran = false;
    for (std::size_t i = 0; i < n; ++i) {
        // The write must stay on the left of ||: with ecran first, the loop would stop writing
        // after the first screen byte. The offset wraps in its segment, so the byte after FFFFh
        // goes to 0000h.
        ecran = EcritSansAvis({a.segment, static_cast<uint16_t>(a.offset + i)}, octets[i]) || ecran;
    }
    // One notice for the whole block, however many screen bytes it held.
    if (ecran) EcranModifie();
}

// True when the byte is on the screen (the VBE windows or the text frame).
bool Machine::EcritSansAvis(plateforme::Lointain a, uint8_t v) {
    const uint32_t lineaire = Lineaire(a.segment, a.offset);
    if (DansFenetre(lineaire)) {
        carte_.EcritFenetre(static_cast<uint16_t>(lineaire - 0xA0000), v);
        return true;
    }
    memoire_.Octet(lineaire, v);
    return DansTexte(lineaire);
}

void Installe(Machine* machine) { installee = machine; }

Machine& MachineInstallee() {
    if (installee == nullptr) throw std::logic_error("no virtual PC installed");
    return *installee;
}

}  // namespace pc

// The system's view of the machine: each call holds the machine's lock.
namespace plateforme {

namespace {

// The action runs and its result is copied out before the lock is released, so a result never
// refers to state that is no longer locked.
template <typename Action>
auto SurLaMachine(Action action) {
    pc::Machine& m = pc::MachineInstallee();
    pc::Verrou verrou(m);
    return action(m);
}

Lointain Suivant(Lointain a, std::size_t n) { return {a.segment, static_cast<uint16_t>(a.offset + n)}; }

// n bytes from a, little-endian; the offset wraps in its segment.
uint32_t Lit(pc::Machine& m, Lointain a, int n) {
    uint32_t valeur = 0;
    // Each byte is routed on its own, so a value may straddle the edge of the window. Bytes 34h
    // 12h read as 1234h.
    for (int i = 0; i < n; ++i) valeur |= static_cast<uint32_t>(m.LitOctet(Suivant(a, static_cast<std::size_t>(i)))) << (8 * i);
    return valeur;
}

void Ecrit(pc::Machine& m, Lointain a, uint32_t valeur, int n) {
    for (int i = 0; i < n; ++i) m.EcritOctet(Suivant(a, static_cast<std::size_t>(i)), static_cast<uint8_t>(valeur >> (8 * i)));
}

// The part of the transfer buffer from offset on, at most taille bytes.
std::size_t Place(uint16_t offset, std::size_t taille) {
    // Zero from the end of the buffer on, which also keeps the subtraction from wrapping. Four
    // bytes before the end, a request for 10 gives 4.
    const std::size_t reste = offset < TailleTransfert ? TailleTransfert - offset : 0;
    return taille < reste ? taille : reste;
}

}  // namespace

void Interruption(uint8_t n, Registres& r) {
    SurLaMachine([&](pc::Machine& m) { m.Interruption(n, r); });
}

void AppelLointain(Lointain adresse, Registres& r) {
    SurLaMachine([&](pc::Machine& m) { m.AppelLointain(adresse, r); });
}

uint8_t LitPort(uint16_t port) {
    return SurLaMachine([&](pc::Machine& m) { return m.LitPort(port); });
}

void EcritPort(uint16_t port, uint8_t valeur) {
    SurLaMachine([&](pc::Machine& m) { m.EcritPort(port, valeur); });
}

// Low byte to port, high byte to the next one, under a single lock, so that no other caller comes
// between them. Writing 120Ch to 3D4h selects CRTC register 0Ch, then writes 12h to it.
void EcritPortMot(uint16_t port, uint16_t valeur) {
    SurLaMachine([&](pc::Machine& m) {
        m.EcritPort(port, static_cast<uint8_t>(valeur));
        m.EcritPort(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(valeur >> 8));
    });
}

uint8_t LitOctet(Lointain a) {
    return SurLaMachine([&](pc::Machine& m) { return static_cast<uint8_t>(Lit(m, a, 1)); });
}

uint16_t LitMot(Lointain a) {
    return SurLaMachine([&](pc::Machine& m) { return static_cast<uint16_t>(Lit(m, a, 2)); });
}

uint32_t LitDouble(Lointain a) {
    return SurLaMachine([&](pc::Machine& m) { return Lit(m, a, 4); });
}

void EcritOctet(Lointain a, uint8_t valeur) {
    SurLaMachine([&](pc::Machine& m) { Ecrit(m, a, valeur, 1); });
}

void EcritMot(Lointain a, uint16_t valeur) {
    SurLaMachine([&](pc::Machine& m) { Ecrit(m, a, valeur, 2); });
}

void EcritDouble(Lointain a, uint32_t valeur) {
    SurLaMachine([&](pc::Machine& m) { Ecrit(m, a, valeur, 4); });
}

void CopieVersLointain(Lointain a, const void* source, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) { m.EcritOctets(a, static_cast<const uint8_t*>(source), taille); });
}

Lointain TamponTransfert() { return {pc::SegmentTransfert, 0}; }

// Copies straight into memory, past the window routing and the screen notice. Bytes that don't fit
// in the buffer are dropped without an error.
void CopieVersTransfert(uint16_t offset, const void* source, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) {
        std::memcpy(m.Etat().memoire + pc::Lineaire(pc::SegmentTransfert, offset), source, Place(offset, taille));
    });
}

// When the request runs past the buffer, the rest of destination is left untouched.
void CopieDepuisTransfert(uint16_t offset, void* destination, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) {
        std::memcpy(destination, m.Etat().memoire + pc::Lineaire(pc::SegmentTransfert, offset), Place(offset, taille));
    });
}

void EchangeVecteurs() {
    SurLaMachine([](pc::Machine& m) {
        m.Etat().vecteursRendus = !m.Etat().vecteursRendus;
        // The flag has already been flipped, so the trace names the new state.
        if (m.LaTrace().Active()) m.LaTrace().Ligne(m.Etat().vecteursRendus ? "VECTORS given back" : "VECTORS taken over");
    });
}

// Ends through DOS function 4Ch with the code in AL: code 3 gives AX=4C03h. The throw covers the
// case where the interrupt returns, so control never goes back to the caller.
void TermineProcessus(uint8_t code) {
    Registres r;
    r.ax(static_cast<uint16_t>(0x4C00 | code));
    Interruption(0x21, r);
    throw pc::FinProcessus{code};
}

}  // namespace plateforme
