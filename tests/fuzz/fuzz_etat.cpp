// libFuzzer target: the check of the state a child hands back. Records of
// the input (a part of the state, an offset in it, bytes) are written over
// a state as a parent leaves it to its child; the check gives a verdict
// (one of its parts, or none) and never reads outside the state. Putting
// back a screen just kept changes nothing.
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "machine.h"
#include "retour_enfant.h"

namespace {

struct Partie {
    std::size_t debut, taille;
};

// The parts a child is likeliest to spoil; the last, the whole state.
const Partie Parties[] = {
    {offsetof(pc::EtatMachine, verrou), sizeof(pthread_mutex_t)},
    {offsetof(pc::EtatMachine, memoire), 0x600},
    {offsetof(pc::EtatMachine, carte), sizeof(pc::CarteVbe)},
    {offsetof(pc::EtatMachine, vbe), sizeof(pc::EtatCarte)},
    {offsetof(pc::EtatMachine, dac), sizeof(pc::EtatDac)},
    {offsetof(pc::EtatMachine, crtc), sizeof(pc::EtatCrtc)},
    {offsetof(pc::EtatMachine, dos), sizeof(pc::EtatDos)},
    {offsetof(pc::EtatMachine, disques), sizeof(pc::EtatDisques)},
    {offsetof(pc::EtatMachine, vecteursRendus), sizeof(bool)},
    {offsetof(pc::EtatMachine, fichierTrace), sizeof(pc::EtatMachine::fichierTrace)},
    {offsetof(pc::EtatMachine, frontal), sizeof(pc::EtatFrontalPartage)},
    {0, sizeof(pc::EtatMachine)},
};

const std::set<std::string> Verdicts = {"",
                                        "the machine's lock",
                                        "the card, the mounts or the options",
                                        "the video mode",
                                        "the window positions",
                                        "the window call counters",
                                        "the key ring",
                                        "the next key",
                                        "the snapshot number",
                                        "the window, snapshot or DAC flags",
                                        "the current directories",
                                        "the running program"};

// A state as a parent hands it to its child: the default card, a key
// ring, text mode, a few keys and snapshots taken, the child's PSP.
pc::EtatMachine* Initial() {
    auto* e = new (std::align_val_t{alignof(pc::EtatMachine)}) pc::EtatMachine;
    pthread_mutexattr_t attributs;
    pthread_mutexattr_init(&attributs);
    pthread_mutexattr_setpshared(&attributs, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributs, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&e->verrou, &attributs);
    pthread_mutexattr_destroy(&attributs);
    pc::CarteIntegree("default", e->carte);
    pc::Memoire m(e->memoire);
    m.MotBda(pc::bda::DebutTamponClavier, pc::bda::DebutClavier);
    m.MotBda(pc::bda::FinTamponClavier, pc::bda::FinClavier);
    m.MotBda(pc::bda::TeteClavier, pc::bda::DebutClavier);
    m.MotBda(pc::bda::QueueClavier, pc::bda::DebutClavier);
    e->frontal.nbTouches = 10;
    e->frontal.toucheSuivante = 3;
    e->frontal.numeroInstantane = 4;
    e->dos.psp = pc::SegmentPspEnfant;
    return e;
}

// The check's mark of the state as handed over, which it must accept.
pc::RepereEtat Repere(const pc::EtatMachine& e) {
    pc::RepereEtat repere(e);
    if (!repere.Incoherence(e, 0).empty()) std::abort();
    return repere;
}

uint32_t Lit(const uint8_t*& d, const uint8_t* fin, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n && d < fin; ++i) v |= static_cast<uint32_t>(*d++) << (8 * i);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    static pc::EtatMachine* const intact = Initial();
    static pc::EtatMachine* const etat = Initial();
    static const pc::RepereEtat repere = Repere(*intact);
    auto* octets = reinterpret_cast<uint8_t*>(etat);
    const auto* source = reinterpret_cast<const uint8_t*>(intact);
    const uint8_t* d = donnees;
    const uint8_t* const fin = donnees + taille;
    const uint64_t touchesAnneau = Lit(d, fin, 1);
    pc::DescriptionEcran ecran;
    ecran.texte = (Lit(d, fin, 1) & 1) != 0;
    ecran.hauteur = static_cast<uint16_t>(Lit(d, fin, 2) % 1025);  // frames of up to 4 MB: the screen
    ecran.octetsParLigne = static_cast<uint16_t>(Lit(d, fin, 2) % 4097);
    std::vector<Partie> ecrites;
    while (d < fin) {
        const Partie& p = Parties[Lit(d, fin, 1) % std::size(Parties)];
        const std::size_t debut = p.debut + Lit(d, fin, 4) % p.taille;
        const std::size_t n =
            std::min<std::size_t>({Lit(d, fin, 1), static_cast<std::size_t>(fin - d), sizeof(pc::EtatMachine) - debut});
        std::memcpy(octets + debut, d, n);
        d += n;
        ecrites.push_back({debut, n});
    }
    const std::string verdict = repere.Incoherence(*etat, touchesAnneau);
    if (Verdicts.count(verdict) == 0) std::abort();
    pc::EcranRetenu garde;
    garde.Retient(*etat, ecran, -1);
    garde.Remet(*etat);
    if (repere.Incoherence(*etat, touchesAnneau) != verdict) std::abort();
    for (const Partie& p : ecrites) std::memcpy(octets + p.debut, source + p.debut, p.taille);
    return 0;
}
