#include "machine.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <stdexcept>

#include "execution.h"
#include "fichier_etat.h"
#include "retour_enfant.h"

namespace pc {

namespace {

Machine* installee = nullptr;
thread_local Machine* possedee = nullptr;  // the machine this thread owns

constexpr long MillisecondeNs = 1'000'000;
constexpr int AttenteRemiseMs = 2;  // how long an owner waits for the thread it gave the lock to
constexpr int RepriseMs = 1000;     // the longest wait for the lock once a child has ended

timespec Delai(int ms) { return {ms / 1000, static_cast<long>(ms % 1000) * MillisecondeNs}; }

timespec DansRealtime(long ns) {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_nsec += ns;
    t.tv_sec += t.tv_nsec / 1'000'000'000L;
    t.tv_nsec %= 1'000'000'000L;
    return t;
}

// Futex waits on a word of the shared state, across processes.
void AttendMot(const std::atomic<uint32_t>& mot, uint32_t vue, int delaiMs) {
    const timespec delai = Delai(delaiMs);
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&mot), FUTEX_WAIT, vue, &delai, nullptr, 0);
}

void ReveilleMot(std::atomic<uint32_t>& mot) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&mot), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// After a lock call: a holder that died leaves the lock to the caller.
int Tient(pthread_mutex_t& verrou, int resultat) {
    if (resultat != EOWNERDEAD) return resultat;
    pthread_mutex_consistent(&verrou);
    return 0;
}

bool DansFenetre(uint32_t lineaire) { return lineaire >= 0xA0000 && lineaire < 0xB0000; }
bool DansTexte(uint32_t lineaire) { return lineaire >= 0xB8000 && lineaire < 0xC0000; }

// Bytes from a far address to the end of its segment, of the first
// megabyte, or of the region (window, text frame, other) it lies in.
uint32_t Morceau(uint16_t offset, uint32_t lineaire) {
    static constexpr uint32_t Limites[] = {0xA0000, 0xB0000, 0xB8000, 0xC0000, TailleMemoire};
    const uint32_t limite = *std::upper_bound(std::begin(Limites), std::end(Limites), lineaire);
    return std::min<uint32_t>(0x10000u - offset, limite - lineaire);
}

// A block of far memory in such pieces: action(linear address, bytes
// before the piece, bytes in it). The offset wraps in its segment.
template <typename Action>
void ParMorceaux(plateforme::Lointain a, std::size_t n, Action action) {
    std::size_t fait = 0;
    for (uint16_t offset = a.offset; fait < n;) {
        const uint32_t lineaire = Lineaire(a.segment, offset);
        const std::size_t morceau = std::min<std::size_t>(n - fait, Morceau(offset, lineaire));
        action(lineaire, fait, morceau);
        fait += morceau;
        offset = static_cast<uint16_t>(offset + morceau);
    }
}

// Copies a pixel's few bytes without a call to the library.
void CopieCourte(uint8_t* destination, const uint8_t* source, std::size_t n) {
    if (n == 4) std::memcpy(destination, source, 4);
    else if (n == 3) std::memcpy(destination, source, 3);
    else std::memcpy(destination, source, n);
}

[[noreturn]] void EchecEtat() { throw std::runtime_error(std::string("machine state: ") + std::strerror(errno)); }

void* Projette(int descripteur) {
    void* zone = mmap(nullptr, sizeof(EtatMachine), PROT_READ | PROT_WRITE, MAP_SHARED, descripteur, 0);
    if (zone == MAP_FAILED) EchecEtat();
    return zone;
}

// The state lives in a memory file, so that a child program can map it.
// Its descriptor is kept above the one a child receives it as, so that the
// copy made for the child is a real one.
int CreeFichierEtat() {
    const int cree = memfd_create("vizlot-pc", MFD_CLOEXEC);
    const int descripteur = cree < 0 ? -1 : fcntl(cree, F_DUPFD_CLOEXEC, 10);
    if (cree >= 0) close(cree);
    if (descripteur < 0 || ftruncate(descripteur, sizeof(EtatMachine)) != 0) EchecEtat();
    return descripteur;
}

// The lock and signal of the state work across processes, and a child
// that dies while holding the lock does not leave it held.
EtatMachine* CreeEtat(int descripteur) {
    // Default-initialised: the memory arrays keep the zeros of the fresh
    // memory file, untouched until used.
    auto* etat = new (Projette(descripteur)) EtatMachine;
    pthread_mutexattr_t attributs;
    pthread_mutexattr_init(&attributs);
    pthread_mutexattr_setpshared(&attributs, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributs, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&etat->verrou, &attributs);
    pthread_mutexattr_destroy(&attributs);
    return etat;
}

EtatMachine* RejointEtat(int descripteur) {
    struct stat infos {};
    if (fstat(descripteur, &infos) != 0) EchecEtat();
    if (static_cast<std::size_t>(infos.st_size) != sizeof(EtatMachine)) {
        throw std::runtime_error("machine state: the parent's state has another size");
    }
    return static_cast<EtatMachine*>(Projette(descripteur));
}

}  // namespace

Configuration::Configuration() : montages{{"C:", "/"}} { CarteIntegree("default", carte); }

// Each device works on its parts of the state, its siblings and the
// machine as its core. A constructor that throws after this one has run
// leaves the state to the destructor.
Machine::Machine(int descripteur, bool rejointe)
    : descripteur_(descripteur),
      etat_(rejointe ? RejointEtat(descripteur) : CreeEtat(descripteur)),
      rejointe_(rejointe),
      memoire_(etat_->memoire),
      video_(memoire_, etat_->crtc, {etat_->carte, etat_->vbe, etat_->video}, carte_, dac_, *this),
      carte_({etat_->carte, etat_->vbe, etat_->video}, memoire_, video_, dac_, *this),
      dac_(etat_->dac),
      clavier_(memoire_, *this),
      dos_(etat_->dos, memoire_, disques_, video_, *this),
      disques_(etat_->disques) {}

Machine::Machine(const Configuration& configuration) : Machine(CreeFichierEtat(), false) { Amorce(configuration); }

Machine::Machine(int descripteurEtat) : Machine(descripteurEtat, true) {
    const char* listes = std::getenv(VariableListes);
    if (listes != nullptr && std::atoi(listes) > 2)
        disques_.RecoitListes(std::atoi(listes));  // never a standard handle
    const std::string fichierTrace(etat_->fichierTrace, strnlen(etat_->fichierTrace, sizeof etat_->fichierTrace));
    if (!fichierTrace.empty() && !trace_.Ouvre(fichierTrace)) {
        throw std::runtime_error("cannot open the trace file " + fichierTrace);
    }
}

Machine::~Machine() { Libere(); }

void Machine::Libere() {
    if (installee == this) installee = nullptr;
    if (!rejointe_) {
        pthread_mutex_destroy(&etat_->verrou);
        etat_->~EtatMachine();
    }
    munmap(etat_, sizeof(EtatMachine));
    close(descripteur_);
}

void Machine::Amorce(const Configuration& configuration) {
    if (!configuration.fichierTrace.empty()) {
        if (configuration.fichierTrace.size() >= sizeof etat_->fichierTrace ||
            !trace_.Ouvre(configuration.fichierTrace)) {
            throw std::runtime_error("cannot open the trace file " + configuration.fichierTrace);
        }
        configuration.fichierTrace.copy(etat_->fichierTrace, sizeof etat_->fichierTrace - 1);
    }
    etat_->carte = configuration.carte;
    etat_->sansXms = configuration.sansXms;
    etat_->dos.sansNomsLongs = configuration.sansNomsLongs;
    etat_->dos.sortieFermee = configuration.sortieFermee;
    clavier_.InitialiseTampon();
    video_.InstalleRom();
    video_.Int10_00(0x03);
    video_.DemarreEn(configuration.modeDepart);
    disques_.Monte(configuration.montages, configuration.repertoire);
}

void Machine::Verrouille() { Attend(-1); }

// Once a child has ended nobody else holds the lock for more than a moment:
// a lock it left held, or broken, is a state it left inconsistent.
void Machine::ReprendApresEnfant() {
    if (Attend(RepriseMs) != 0) ArreteIncoherent("the machine's lock");
}

// A busy lock is asked for again every millisecond, so that an owner that
// went on after a hand-over hears of it at its next access; for at most
// delaiMs milliseconds when that is not negative. Once held, the request is
// withdrawn: left standing, it would make this thread hand the lock to no
// one at its first access, and wait for them. 0 once the lock is held.
int Machine::Attend(int delaiMs) {
    pthread_mutex_t& verrou = etat_->verrou;
    int resultat = pthread_mutex_trylock(&verrou);
    if (resultat != EBUSY) return Tient(verrou, resultat);
    for (int attendu = 0; resultat == EBUSY || resultat == ETIMEDOUT; ++attendu) {
        if (delaiMs >= 0 && attendu >= delaiMs) return ETIMEDOUT;
        etat_->demande.store(1, std::memory_order_relaxed);
        const timespec limite = DansRealtime(MillisecondeNs);
        resultat = pthread_mutex_timedlock(&verrou, &limite);
    }
    if (Tient(verrou, resultat) != 0) return resultat;
    etat_->demande.store(0, std::memory_order_relaxed);
    etat_->remises.fetch_add(1, std::memory_order_release);
    ReveilleMot(etat_->remises);
    return 0;
}

void Machine::Deverrouille() {
    AviseEcran();
    pthread_mutex_unlock(&etat_->verrou);
}

bool Machine::Possedee() const { return possedee == this; }

// The owner lets the asking thread in, waits until it holds the lock (or
// a short while, should it have gone), and waits for the lock again.
void Machine::Remet() {
    etat_->demande.store(0, std::memory_order_relaxed);
    const uint32_t remises = etat_->remises.load(std::memory_order_acquire);
    Deverrouille();
    AttendMot(etat_->remises, remises, AttenteRemiseMs);
    Tient(etat_->verrou, pthread_mutex_lock(&etat_->verrou));
}

Possession::Possession(Machine& m) : m_(m), avant_(possedee) {
    m_.Verrouille();
    possedee = &m_;
}

Possession::~Possession() {
    possedee = avant_;
    m_.Deverrouille();
}

SansVerrou::SansVerrou(Machine& m, bool apresEnfant) : m_(m), possedee_(possedee == &m), apresEnfant_(apresEnfant) {
    if (possedee_) possedee = nullptr;
    m_.Deverrouille();
}

SansVerrou::~SansVerrou() {
    if (apresEnfant_) m_.ReprendApresEnfant();
    else m_.Verrouille();
    if (possedee_) possedee = &m_;
}

void Machine::AttendSignal(int delaiMs) {
    const uint32_t vue = Sonnette();
    SansVerrou attente(*this);
    AttendSonnette(vue, delaiMs);
}

void Machine::AttendSonnette(uint32_t vue, int delaiMs) const { AttendMot(etat_->sonnette, vue, delaiMs); }

void Machine::DonneSignal() {
    etat_->sonnette.fetch_add(1, std::memory_order_release);
    ReveilleMot(etat_->sonnette);
}

void Machine::AvantLectureTouche() {
    if (frontal_ != nullptr) frontal_->AvantLectureTouche(*this);
}

void Machine::AvantTestTouche() {
    if (frontal_ != nullptr) frontal_->AvantTestTouche(*this);
}

std::optional<uint16_t> Machine::AttendTouche() {
    Frontal* frontal = frontal_;
    if (frontal == nullptr) return std::nullopt;
    SansVerrou attente(*this);
    return frontal->AttendTouche(*this);
}

// What the parent depends on, and the screen, are kept before the child
// may touch the state. A child ended by a signal could not put back the
// screen it found, as a program does at its end: it is put back for it.
int Machine::ExecuteEnfant(const std::string& programme, const std::vector<std::string>& arguments,
                           const std::string& repertoire, uint16_t& code) {
    const RepereEtat repere(*etat_);
    ecranRetenu_.Retient(*etat_, video_.Ecran(), descripteur_);
    const uint64_t touches = clavier_.Ajoutees();
    pid_t pid = 0;
    const int listes = disques_.TransmetListes(repertoire);
    const int echec = LanceProgramme(programme, arguments, repertoire, descripteur_, listes, pid);
    if (listes >= 0) close(listes);
    if (echec != 0) return echec;
    {
        SansVerrou attente(*this, true);
        code = AttendProgramme(pid);
    }
    VerifieRetourEnfant(repere, *etat_, clavier_.Ajoutees() - touches);
    if (code >> 8 == 0x02) {
        const int signal = (code & 0xFF) - 128;
        std::fprintf(stderr, "%s: %s was ended by signal %d (%s)\n", program_invocation_short_name, programme.c_str(),
                     signal, strsignal(signal));
        ecranRetenu_.Remet(*etat_);
        EcranModifie();
    }
    return 0;
}

void Machine::Interruption(uint8_t n, plateforme::Registres& r) {
    const plateforme::Registres avant = r;
    try {
        switch (n) {
            case 0x10: video_.Int10(r); break;
            case 0x15: Int15(r); break;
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

void Machine::AppelLointain(plateforme::Lointain a, plateforme::Registres& r) {
    const plateforme::Registres avant = r;
    if (a.segment == CarteVideo::AdresseFonctionFenetre.segment &&
        a.offset == CarteVideo::AdresseFonctionFenetre.offset) {
        carte_.FonctionFenetre(r);
    }
    if (trace_.Active()) trace_.AppelLointain(a, avant, r);
}

// INT 15h: only AH=86h, wait CX:DX microseconds. Headless, or with no
// front-end, time is the program's alone and the wait returns at once.
void Machine::Int15(plateforme::Registres& r) {
    if (r.ah() != 0x86) {
        r.retenue(true);
        return;
    }
    r.retenue(false);
    if (frontal_ == nullptr || etat_->frontal.sansEcran) return;
    const long microsecondes = static_cast<long>((static_cast<uint32_t>(r.cx()) << 16) | r.dx());
    const timespec duree{microsecondes / 1'000'000, microsecondes % 1'000'000 * 1000};
    SansVerrou attente(*this);
    nanosleep(&duree, nullptr);
}

// INT 2Fh: the multiplex interrupt; only the XMS installation check.
void Machine::Int2F(plateforme::Registres& r) {
    if (r.ax() == 0x4300) r.al(etat_->sansXms ? 0x00 : 0x80);
}

// Interrupts the machine does not offer: nothing happens, carry set.
void Machine::InterruptionNonGeree(uint8_t, plateforme::Registres& r) { r.retenue(true); }

// Ports no device answers read FFh and take writes without effect.
uint8_t Machine::LitPort(uint16_t port) {
    uint8_t valeur = 0xFF;
    if (const auto* dac = CherchePort(PortsDac, port)) valeur = dac_.Lit(dac->registre);
    else if (const auto* crtc = CherchePort(PortsCrtc, port)) valeur = video_.LitCrtc(crtc->registre);
    if (trace_.Active()) trace_.Port(false, port, valeur);
    return valeur;
}

void Machine::EcritPort(uint16_t port, uint8_t valeur) {
    if (trace_.Active()) trace_.Port(true, port, valeur);
    if (const auto* dac = CherchePort(PortsDac, port)) {
        dac_.Ecrit(dac->registre, valeur);
        EcranModifie();
    } else if (const auto* crtc = CherchePort(PortsCrtc, port)) {
        video_.EcritCrtc(crtc->registre, valeur);
        EcranModifie();
    }
}

// The key is the mode and the two window positions, side by side in the
// card's state.
Machine::VueFenetre& Machine::Vue(VueFenetre& vue, uint8_t droit) const {
    static_assert(offsetof(EtatCarte, position) == offsetof(EtatCarte, modeActuel) + 4);
    uint64_t cle = 0;
    std::memcpy(&cle, &etat_->vbe.modeActuel, sizeof cle);
    if (cle != vue.cle) Recalcule(vue, droit, cle);
    return vue;
}

void Machine::Recalcule(VueFenetre& vue, uint8_t droit, uint64_t cle) const {
    vue.cle = cle;
    const int64_t debut = carte_.Adresse(droit, 0);
    const uint64_t memoire = OctetsMemoire(etat_->carte);
    vue.octets = debut < 0 ? nullptr : etat_->video + debut;
    vue.taille =
        debut < 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(0x10000, memoire - static_cast<uint64_t>(debut)));
}

uint8_t Machine::LitOctet(plateforme::Lointain a) const {
    const uint32_t lineaire = Lineaire(a.segment, a.offset);
    if (!DansFenetre(lineaire)) return memoire_.Octet(lineaire);
    const VueFenetre& vue = Vue(lecture_, attribut_fenetre::Lisible);
    const uint32_t offset = lineaire - 0xA0000;
    return offset < vue.taille ? vue.octets[offset] : 0xFF;
}

// The byte of the window at a as it was last shown; null when the view is
// to be worked out again or does not show it.
uint8_t* Machine::OctetMontre(plateforme::Lointain a) const {
    const uint32_t offset = Lineaire(a.segment, a.offset) - 0xA0000;
    uint64_t cle = 0;
    std::memcpy(&cle, &etat_->vbe.modeActuel, sizeof cle);
    return offset < ecriture_.taille && cle == ecriture_.cle ? ecriture_.octets + offset : nullptr;
}

// A byte of the window as it was last shown, the common case, is a store.
void Machine::EcritRapide(plateforme::Lointain a, uint8_t v) {
    if (uint8_t* const octet = OctetMontre(a)) [[likely]] {
        *octet = v;
        EcranModifie();
    } else if (EcritSansAvis(a, v)) {
        EcranModifie();
    }
}

bool Machine::EcritDirect(plateforme::Lointain a, uint8_t v) {
    if (possedee != this || etat_->demande.load(std::memory_order_relaxed) != 0) return false;
    uint8_t* const octet = OctetMontre(a);
    if (octet == nullptr) return false;
    *octet = v;
    ecranEnAttente_ = true;
    return true;
}

void Machine::EcritOctet(plateforme::Lointain a, uint8_t v) { EcritRapide(a, v); }

// Writes a block piece by piece; one that the window shows whole (a pixel,
// most often) in one copy. Video memory is written through the file.
void Machine::EcritOctets(plateforme::Lointain a, const uint8_t* octets, std::size_t n) {
    const uint32_t depart = Lineaire(a.segment, a.offset);
    if (DansFenetre(depart) && a.offset + n <= 0x10000 && depart + n <= 0xB0000) {
        const VueFenetre& vue = Vue(ecriture_, attribut_fenetre::Ecrivable);
        const uint32_t debut = depart - 0xA0000;
        if (debut + n <= vue.taille) {
            if (n <= 4) CopieCourte(vue.octets + debut, octets, n);
            else EcritEtat(descripteur_, etat_, vue.octets + debut, octets, n);
            EcranModifie();
            return;
        }
    }
    bool ecran = false;
    ParMorceaux(a, n, [&](uint32_t lineaire, std::size_t fait, std::size_t morceau) {
        if (DansFenetre(lineaire)) {
            const VueFenetre& vue = Vue(ecriture_, attribut_fenetre::Ecrivable);
            const uint32_t debut = lineaire - 0xA0000;
            if (debut < vue.taille)
                EcritEtat(descripteur_, etat_, vue.octets + debut, octets + fait,
                          std::min<std::size_t>(morceau, vue.taille - debut));
            ecran = true;
        } else {
            std::memcpy(memoire_.Donnees() + lineaire, octets + fait, morceau);
            ecran = ecran || DansTexte(lineaire);
        }
    });
    if (ecran) EcranModifie();
}

// Window bytes that show no memory read FFh. Video memory is read through
// the file, so that the pages of a cleared frame stay unmade.
void Machine::LitOctets(plateforme::Lointain a, uint8_t* octets, std::size_t n) const {
    ParMorceaux(a, n, [&](uint32_t lineaire, std::size_t fait, std::size_t morceau) {
        if (DansFenetre(lineaire)) {
            const VueFenetre& vue = Vue(lecture_, attribut_fenetre::Lisible);
            const uint32_t debut = lineaire - 0xA0000;
            const std::size_t montres = debut < vue.taille ? std::min<std::size_t>(morceau, vue.taille - debut) : 0;
            if (montres > 0) LitEtat(descripteur_, etat_, vue.octets + debut, octets + fait, montres);
            std::memset(octets + fait + montres, 0xFF, morceau - montres);
        } else {
            std::memcpy(octets + fait, memoire_.Donnees() + lineaire, morceau);
        }
    });
}

// True when the byte is on the screen (the VBE windows or the text frame).
bool Machine::EcritSansAvis(plateforme::Lointain a, uint8_t v) {
    const uint32_t lineaire = Lineaire(a.segment, a.offset);
    if (DansFenetre(lineaire)) {
        const VueFenetre& vue = Vue(ecriture_, attribut_fenetre::Ecrivable);
        const uint32_t offset = lineaire - 0xA0000;
        if (offset < vue.taille) vue.octets[offset] = v;
        return true;
    }
    memoire_.Octet(lineaire, v);
    return DansTexte(lineaire);
}

void Installe(Machine* machine) { installee = machine; }

[[noreturn, gnu::cold, gnu::noinline]] void SansMachine() { throw std::logic_error("no virtual PC installed"); }

Machine& MachineInstallee() {
    if (installee == nullptr) [[unlikely]]
        SansMachine();
    return *installee;
}

}  // namespace pc

// The system's view of the machine: each call holds the machine's lock.
namespace plateforme {

namespace {

// The owner's thread keeps the lock; any other takes it for the call.
template <typename Action>
auto SurLaMachine(Action action) {
    pc::Machine& m = pc::MachineInstallee();
    if (m.Possedee()) {
        m.AviseEcran();
        m.Cede();
        return action(m);
    }
    pc::Verrou verrou(m);
    return action(m);
}

Lointain Suivant(Lointain a, std::size_t n) { return {a.segment, static_cast<uint16_t>(a.offset + n)}; }

// n bytes from a, little-endian; the offset wraps in its segment.
uint32_t Lit(pc::Machine& m, Lointain a, int n) {
    uint32_t valeur = 0;
    for (int i = 0; i < n; ++i)
        valeur |= static_cast<uint32_t>(m.LitOctet(Suivant(a, static_cast<std::size_t>(i)))) << (8 * i);
    return valeur;
}

void Ecrit(pc::Machine& m, Lointain a, uint32_t valeur, int n) {
    uint8_t octets[4];
    for (int i = 0; i < n; ++i) octets[i] = static_cast<uint8_t>(valeur >> (8 * i));
    m.EcritOctets(a, octets, static_cast<std::size_t>(n));
}

// The part of the transfer buffer from offset on, at most taille bytes.
std::size_t Place(uint16_t offset, std::size_t taille) {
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
    pc::Machine* const proprietaire = pc::installee;
    if (proprietaire != nullptr && proprietaire->EcritDirect(a, valeur)) [[likely]]
        return;
    SurLaMachine([&](pc::Machine& m) { m.EcritRapide(a, valeur); });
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

void CopieDepuisLointain(Lointain a, void* destination, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) { m.LitOctets(a, static_cast<uint8_t*>(destination), taille); });
}

Lointain TamponTransfert() { return {pc::SegmentTransfert, 0}; }

void CopieVersTransfert(uint16_t offset, const void* source, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) {
        std::memcpy(m.Etat().memoire + pc::Lineaire(pc::SegmentTransfert, offset), source, Place(offset, taille));
    });
}

void CopieDepuisTransfert(uint16_t offset, void* destination, std::size_t taille) {
    SurLaMachine([&](pc::Machine& m) {
        std::memcpy(destination, m.Etat().memoire + pc::Lineaire(pc::SegmentTransfert, offset), Place(offset, taille));
    });
}

void EchangeVecteurs() {
    SurLaMachine([](pc::Machine& m) {
        m.Etat().vecteursRendus = !m.Etat().vecteursRendus;
        if (m.LaTrace().Active())
            m.LaTrace().Ligne(m.Etat().vecteursRendus ? "VECTORS given back" : "VECTORS taken over");
    });
}

void TermineProcessus(uint8_t code) {
    Registres r;
    r.ax(static_cast<uint16_t>(0x4C00 | code));
    Interruption(0x21, r);
    throw pc::FinProcessus{code};
}

}  // namespace plateforme
