#include "retour_enfant.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fichier_etat.h"
#include "machine.h"

namespace pc {

namespace {

constexpr uint16_t MasqueNumero = 0x3FFF;

// The mounts the parent made: the others are never read.
std::size_t OctetsMontages(int32_t nombre) {
    return sizeof(Montage) * static_cast<std::size_t>(std::clamp(nombre, 0, MaxMontages));
}

// The fields a child may read but never changes, as bytes; of the mounts,
// the `montages` first.
template <typename Action>
void PourChaqueFixe(const EtatMachine& e, int32_t montages, Action action) {
    action(&e.carte, sizeof e.carte);
    action(&e.disques.nbMontages, sizeof e.disques.nbMontages);
    action(&e.disques.montages, OctetsMontages(montages));
    action(&e.sansXms, sizeof e.sansXms);
    action(&e.dos.sansNomsLongs, sizeof e.dos.sansNomsLongs);
    action(&e.dos.sortieFermee, sizeof e.dos.sortieFermee);
    action(&e.dos.sortieEcranSeul, sizeof e.dos.sortieEcranSeul);
    action(&e.fichierTrace, sizeof e.fichierTrace);
    action(&e.frontal.nbTouches, sizeof e.frontal.nbTouches);
    action(&e.frontal.touches, sizeof e.frontal.touches);
    action(&e.frontal.dossierInstantanes, sizeof e.frontal.dossierInstantanes);
    action(&e.frontal.sansEcran, sizeof e.frontal.sansEcran);
}

// A bool read as its byte: anything but 0 and 1 is no bool.
bool Booleen(const bool& b) {
    uint8_t octet = 0;
    // The byte is copied out because reading a bool that holds, say, 2 is undefined behaviour in
    // C++.
    std::memcpy(&octet, &b, 1);
    return octet <= 1;
}

template <std::size_t N>
bool Termine(const char (&texte)[N]) {
    // Repertoires walks each text up to its NUL, so this must hold first or the walk would leave
    // the array.
    return std::memchr(texte, '\0', N) != nullptr;
}

// Bytes that no DOS name holds (the host's names have them replaced).
bool CaractereDos(char c) {
    const auto o = static_cast<uint8_t>(c);
    // Bytes from 80h up pass, and so does the backslash. The range test comes first and rejects
    // NUL, which strchr would otherwise find as the end of its list.
    return o >= 0x20 && o != 0x7F && std::strchr("<>:\"/|?*", c) == nullptr;
}

bool Repertoires(const EtatDisques& d) {
    if (d.lecteurCourant >= NombreLecteurs) return false;
    for (const auto& r : d.repertoires) {
        if (!Termine(r)) return false;
        for (const char* c = r; *c != '\0'; ++c) {
            if (!CaractereDos(*c)) return false;
        }
    }
    return true;
}

// A VBE mode's row names the mode number; a BIOS mode has no row; the
// windows show memory that exists.
bool Mode(const EtatMachine& e) {
    const EtatCarte& v = e.vbe;
    // Without a row, only the two BIOS modes that Vbe4F02 accepts are possible.
    if (v.indexMode == -1) return v.modeActuel == 0x03 || v.modeActuel == 0x13;
    if (v.indexMode < 0 || v.indexMode >= e.carte.nbModes) return false;
    return e.carte.modes[v.indexMode].numero == (v.modeActuel & MasqueNumero);
}

bool Fenetres(const EtatMachine& e) {
    if (e.vbe.indexMode < 0) return true;
    // Mode must have passed before this, as the row index is used here without an upper bound. The
    // 64-bit product cannot overflow: position 16 at 64 KB gives 1,048,576 bytes.
    const uint64_t granularite = uint64_t{e.carte.modes[e.vbe.indexMode].granulariteKo} * 1024;
    for (uint16_t position : e.vbe.position) {
        if (position * granularite > OctetsMemoire(e.carte)) return false;
    }
    return true;
}

// A snapshot is taken before each key read and each look at the keyboard
// that takes a key of the list: at most two for each key of the list, one
// for each key of the ring (those there at the start and those this
// process put in), and one for the read the child ended in.
bool NumeroInstantane(const EtatFrontalPartage& f, int32_t avant, uint32_t toucheAvant, uint64_t touchesAnneau) {
    constexpr int64_t AnneauPlein = (bda::FinClavier - bda::DebutClavier) / 2;
    const int64_t pris = int64_t{f.numeroInstantane} - avant;
    const int64_t possibles = 2 * (int64_t{f.toucheSuivante} - toucheAvant) + AnneauPlein +
                              static_cast<int64_t>(std::min<uint64_t>(touchesAnneau, INT32_MAX)) + 1;
    return pris >= 0 && pris <= possibles;
}

// A ring pointer falls on a two-byte entry, hence the even distance from the start.
bool Position(uint16_t p) { return p >= bda::DebutClavier && p < bda::FinClavier && (p - bda::DebutClavier) % 2 == 0; }

bool AnneauClavier(const EtatMachine& e) {
    // The cast only satisfies Memoire's constructor; nothing is written through it here.
    const Memoire m(const_cast<uint8_t*>(e.memoire));
    return m.MotBda(bda::DebutTamponClavier) == bda::DebutClavier &&
           m.MotBda(bda::FinTamponClavier) == bda::FinClavier && Position(m.MotBda(bda::TeteClavier)) &&
           Position(m.MotBda(bda::QueueClavier));
}

}  // namespace

RepereEtat::RepereEtat(const EtatMachine& etat)
    : numeroInstantane_(etat.frontal.numeroInstantane),
      toucheSuivante_(etat.frontal.toucheSuivante),
      appelsFenetre_(etat.vbe.appelsFenetre),
      appels4F05_(etat.vbe.appels4F05),
      typeVerrou_(etat.verrou.__data.__kind),
      montages_(etat.disques.nbMontages) {
    std::size_t total = 0;
    PourChaqueFixe(etat, montages_, [&](const void*, std::size_t taille) { total += taille; });
    fixe_.reserve(total);
    PourChaqueFixe(etat, montages_, [&](const void* champ, std::size_t taille) {
        const auto* octets = static_cast<const uint8_t*>(champ);
        fixe_.insert(fixe_.end(), octets, octets + taille);
    });
}

std::string RepereEtat::Incoherence(const EtatMachine& e, uint64_t touchesAnneau) const {
    bool fixeIntact = true;
    std::size_t lu = 0;
    PourChaqueFixe(e, montages_, [&](const void* champ, std::size_t taille) {
        fixeIntact = fixeIntact && std::memcmp(champ, fixe_.data() + lu, taille) == 0;
        lu += taille;
    });
    const EtatFrontalPartage& f = e.frontal;
    if (e.verrou.__data.__kind != typeVerrou_) return "the machine's lock";
    if (!fixeIntact) return "the card, the mounts or the options";
    if (!Mode(e)) return "the video mode";
    if (!Fenetres(e)) return "the window positions";
    if (e.vbe.appelsFenetre < appelsFenetre_ || e.vbe.appels4F05 < appels4F05_) return "the window call counters";
    if (!AnneauClavier(e)) return "the key ring";
    if (f.toucheSuivante < toucheSuivante_ || f.toucheSuivante > f.nbTouches) return "the next key";
    if (!NumeroInstantane(f, numeroInstantane_, toucheSuivante_, touchesAnneau)) return "the snapshot number";
    if (!Booleen(f.fenetreFermee) || !Booleen(f.instantanePerdu) || !Booleen(e.vecteursRendus) ||
        !Booleen(e.dac.enLecture) || e.dac.composante > 2) {
        return "the window, snapshot or DAC flags";
    }
    if (!Repertoires(e.disques)) return "the current directories";
    if (e.dos.psp != SegmentPspEnfant) return "the running program";
    return "";
}

void VerifieRetourEnfant(const RepereEtat& repere, const EtatMachine& etat, uint64_t touchesAnneau) {
    const std::string incoherence = repere.Incoherence(etat, touchesAnneau);
    if (!incoherence.empty()) ArreteIncoherent(incoherence);
}

void ArreteIncoherent(const std::string& partie) {
    std::fflush(nullptr);
    std::fprintf(stderr, "%s: a program left the machine's state inconsistent (%s); stopping\n",
                 program_invocation_short_name, partie.c_str());
    _exit(CodeEtatIncoherent);
}

namespace {

// The parts of memory that hold the screen: the BIOS's video fields (mode
// to palette, rows to EGA switches) and the text frame.
struct Plage {
    uint32_t debut, taille;
};
constexpr Plage PlagesEcran[] = {{Lineaire(SegmentBda, bda::ModeVideo), 0x1E},
                                 {Lineaire(SegmentBda, bda::Lignes), 7},
                                 {Lineaire(SegmentTexte, 0), 0x8000}};

// Room for n bytes; a buffer made larger has its pages mapped in one call
// rather than by a fault each as the copy reaches them.
void Reserve(std::vector<uint8_t>& tampon, std::size_t n) {
    if (tampon.capacity() >= n) return;
    tampon.reserve(n);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto debut = reinterpret_cast<uintptr_t>(tampon.data());
    const uintptr_t premiere = (debut + page - 1) & ~(page - 1), fin = (debut + n) & ~(page - 1);
    if (fin > premiere) madvise(reinterpret_cast<void*>(premiere), fin - premiere, MADV_POPULATE_WRITE);
}

}  // namespace

void EcranRetenu::Retient(const EtatMachine& etat, const DescriptionEcran& ecran, int fichier) {
    modeActuel_ = etat.vbe.modeActuel;
    indexMode_ = etat.vbe.indexMode;
    std::copy(std::begin(etat.vbe.position), std::end(etat.vbe.position), position_);
    crtc_ = etat.crtc;
    dac_ = etat.dac;
    texte_.clear();
    for (const Plage& p : PlagesEcran)
        texte_.insert(texte_.end(), etat.memoire + p.debut, etat.memoire + p.debut + p.taille);
    const std::size_t trame = ecran.texte ? 0 : std::size_t{ecran.hauteur} * ecran.octetsParLigne;
    octetsTrame_ = std::min<std::size_t>(trame, TailleVideoMax);
    parties_ = PartiesTenues(fichier, &etat, etat.video, octetsTrame_);
    std::size_t octets = 0;
    for (const Partie& p : parties_) octets += p.taille;
    Reserve(trame_, octets);
    trame_.resize(octets);
    std::size_t fait = 0;
    for (const Partie& p : parties_) {
        LitEtat(fichier, &etat, etat.video + p.debut, trame_.data() + fait, p.taille);
        fait += p.taille;
    }
}

void EcranRetenu::Remet(EtatMachine& etat) const {
    etat.vbe.modeActuel = modeActuel_;
    etat.vbe.indexMode = indexMode_;
    std::copy(std::begin(position_), std::end(position_), etat.vbe.position);
    etat.crtc = crtc_;
    etat.dac = dac_;
    std::size_t lu = 0;
    for (const Plage& p : PlagesEcran) {
        std::memcpy(etat.memoire + p.debut, texte_.data() + lu, p.taille);
        lu += p.taille;
    }
    std::memset(etat.video, 0, octetsTrame_);
    std::size_t fait = 0;
    for (const Partie& p : parties_) {
        std::memcpy(etat.video + p.debut, trame_.data() + fait, p.taille);
        fait += p.taille;
    }
}

}  // namespace pc
