#include "dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "coeur.h"
#include "cp437.h"
#include "disques.h"
#include "execution.h"
#include "queue_commande.h"
#include "video_bios.h"

namespace pc {

namespace {

using plateforme::Registres;

// Carry and AX from a DOS status: 0 is success.
void Conclut(Registres& r, uint16_t erreur) {
    r.retenue(erreur != 0);
    if (erreur != 0) r.ax(erreur);
}

// A block in plain conventional memory within its segment, below the
// video memory: it can be copied at once.
bool BlocOrdinaire(uint16_t segment, uint16_t offset, std::size_t nombre) {
    return offset + nombre <= 0x10000 && Lineaire(segment, offset) + nombre <= 0xA0000;
}

constexpr uint16_t PasDeNomsLongs = 0x7100;
constexpr uint16_t TailleCheminCourt = 261;  // 7160h's buffer, zero included

bool EstRepertoire(const std::string& chemin) {
    struct stat st;
    return !chemin.empty() && stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void Dos::Int21(Registres& r) {
    switch (r.ah()) {
        case 0x0E: Dos0E(r); break;
        case 0x19: Dos19(r); break;
        case 0x3D: Dos3D(r); break;
        case 0x3E: Dos3E(r); break;
        case 0x3F: Dos3F(r); break;
        case 0x40: Dos40(r); break;
        case 0x42: Dos42(r); break;
        case 0x4B:
            if (r.al() == 0x00) Dos4B00(r);
            else Conclut(r, 0x01);
            break;
        case 0x4C: throw FinProcessus{r.al()};
        case 0x4D: Dos4D(r); break;
        case 0x62: Dos62(r); break;
        case 0x71: Dos71(r); break;
        default: Conclut(r, 0x01); break;  // invalid function
    }
}

// Long-file-name functions; without them DOS answers AX=7100h.
void Dos::Dos71(Registres& r) {
    if (etat_.sansNomsLongs) {
        r.ax(PasDeNomsLongs);
        r.retenue(true);
        return;
    }
    switch (r.al()) {
        case 0x47: Dos7147(r); break;
        case 0x3B: Dos713B(r); break;
        case 0x4E: Dos714E(r); break;
        case 0x4F: Dos714F(r); break;
        case 0x60: Dos7160(r); break;
        case 0xA1: Dos71A1(r); break;
        default:
            r.ax(PasDeNomsLongs);
            r.retenue(true);
            break;
    }
}

// Select drive: AL = number of drive letters; carry for a drive that is
// not there.
void Dos::Dos0E(Registres& r) {
    const uint16_t erreur = disques_.ChoisitLecteur(r.dl());
    Conclut(r, erreur);
    if (erreur == 0) r.al(disques_.NombreDeLecteurs());
}

void Dos::Dos19(Registres& r) { r.al(disques_.LecteurCourant()); }

// Open: AL bits 2-0 the access; sharing and inheritance bits are ignored.
void Dos::Dos3D(Registres& r) {
    std::string chemin;
    if (!LitChemin(r.ds(), r.dx(), chemin)) return Conclut(r, 0x03);
    Destination destination;
    uint16_t erreur = disques_.Resout(chemin, destination);
    uint16_t poignee = 0;
    if (erreur == 0) erreur = fichiers_.Ouvre(destination.hote, r.al() & 0x07, poignee);
    Conclut(r, erreur);
    if (erreur == 0) r.ax(poignee);
}

void Dos::Dos3E(Registres& r) { Conclut(r, fichiers_.Ferme(r.bx())); }

// Read: straight into conventional memory when the buffer lies in plain
// memory, else through a copy.
void Dos::Dos3F(Registres& r) {
    uint16_t lus = 0;
    uint16_t erreur = 0;
    if (BlocOrdinaire(r.ds(), r.dx(), r.cx())) {
        erreur = fichiers_.Lit(r.bx(), memoire_.Donnees() + Lineaire(r.ds(), r.dx()), r.cx(), lus);
    } else {
        std::vector<uint8_t> octets(r.cx());
        erreur = fichiers_.Lit(r.bx(), octets.data(), r.cx(), lus);
        if (erreur == 0) EcritOctets(r.ds(), r.dx(), octets.data(), lus);
    }
    Conclut(r, erreur);
    if (erreur == 0) r.ax(lus);
}

// Write: handle 1 only; a file handle is refused, as host files are never
// written.
void Dos::Dos40(Registres& r) {
    if (r.bx() != 1) return Conclut(r, fichiers_.Ouvert(r.bx()) ? 0x05 : 0x06);
    const std::vector<uint8_t> octets = LitOctets(r.ds(), r.dx(), r.cx());
    uint16_t ecrits = 0;
    const uint16_t erreur = EcritSortie(octets.data(), r.cx(), ecrits);
    Conclut(r, erreur);
    if (erreur == 0) r.ax(ecrits);
}

// Seek: CX:DX the offset, signed from the current position or the end.
void Dos::Dos42(Registres& r) {
    const uint32_t brut = static_cast<uint32_t>(r.cx()) << 16 | r.dx();
    const int64_t decalage = r.al() == 0 ? static_cast<int64_t>(brut) : static_cast<int32_t>(brut);
    uint32_t position = 0;
    const uint16_t erreur = fichiers_.Deplace(r.bx(), r.al(), decalage, position);
    Conclut(r, erreur);
    if (erreur != 0) return;
    r.dx(static_cast<uint16_t>(position >> 16));
    r.ax(static_cast<uint16_t>(position));
}

// Load and execute: DS:DX the program, ES:BX the parameter block
// (environment segment, then a far pointer to the command tail).
void Dos::Dos4B00(Registres& r) {
    std::string chemin;
    if (!LitChemin(r.ds(), r.dx(), chemin)) return Conclut(r, 0x03);
    const std::string queue =
        LitQueue(LitMot(r.es(), static_cast<uint16_t>(r.bx() + 4)), LitMot(r.es(), static_cast<uint16_t>(r.bx() + 2)));
    Destination destination;
    uint16_t erreur = disques_.Resout(chemin, destination);
    struct stat st;
    if (erreur == 0 && (stat(destination.hote.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                        access(destination.hote.c_str(), X_OK) != 0)) {
        erreur = 0x05;
    }
    Conclut(r, erreur != 0 ? erreur : Execute(destination.hote, queue));
}

// Runs a host program in the host directory of the current directory and
// waits for it with the machine free for the front-end; 03h when that
// directory is gone. A program built on the platform finds the machine's
// state and its command tail in its PSP, and joins this machine while it
// runs.
uint16_t Dos::Execute(const std::string& programme, const std::string& queue) {
    const std::string repertoire = disques_.RepertoireHoteCourant();
    if (!EstRepertoire(repertoire)) return 0x03;
    std::vector<std::string> arguments{programme};
    for (const std::string& a : commande::DecoupeQueue(queue)) arguments.push_back(Cp437VersHote(a));
    EcritQueue(SegmentPspEnfant, queue);
    const uint16_t pspParent = etat_.psp;
    etat_.psp = SegmentPspEnfant;
    uint16_t code = 0;
    const int echec = coeur_.ExecuteEnfant(programme, arguments, repertoire, code);
    etat_.psp = pspParent;
    if (echec != 0) return EstRepertoire(repertoire) ? ErreurLancement(echec) : 0x03;
    etat_.codeRetourEnfant = code;
    return 0;
}

void Dos::EcritQueue(const std::string& queue) { EcritQueue(etat_.psp, queue); }

// A command tail at PSP:80h: its length, the characters, 0Dh.
void Dos::EcritQueue(uint16_t psp, const std::string& queue) {
    const auto longueur = static_cast<uint8_t>(std::min<std::size_t>(queue.size(), commande::LongueurQueueMax));
    Memoire& m = memoire_;
    m.Octet(Lineaire(psp, 0x80), longueur);
    for (uint8_t i = 0; i < longueur; ++i) {
        m.Octet(Lineaire(psp, static_cast<uint16_t>(0x81 + i)), static_cast<uint8_t>(queue[i]));
    }
    m.Octet(Lineaire(psp, static_cast<uint16_t>(0x81 + longueur)), 0x0D);
}

// Get PSP: BX = the running program's.
void Dos::Dos62(Registres& r) { r.bx(etat_.psp); }

// Exit code of the child, given once.
void Dos::Dos4D(Registres& r) {
    r.ax(etat_.codeRetourEnfant);
    etat_.codeRetourEnfant = 0;
    r.retenue(false);
}

// Get current directory into DS:SI, at most 260 bytes with the zero.
void Dos::Dos7147(Registres& r) {
    std::string chemin;
    const uint16_t erreur = disques_.RepertoireCourant(r.dl(), chemin);
    if (erreur == 0) EcritOctets(r.ds(), r.si(), reinterpret_cast<const uint8_t*>(chemin.c_str()), chemin.size() + 1);
    Conclut(r, erreur);
}

void Dos::Dos713B(Registres& r) {
    std::string chemin;
    Conclut(r, LitChemin(r.ds(), r.dx(), chemin) ? disques_.ChangeRepertoire(chemin) : 0x03);
}

// Find first: DS:DX the pattern, CX the attribute mask, ES:DI the record.
void Dos::Dos714E(Registres& r) {
    std::string motifComplet;
    if (!LitChemin(r.ds(), r.dx(), motifComplet)) return Conclut(r, 0x03);
    FicheTrouvee f;  // filled whole by a search that finds
    uint16_t poignee = 0;
    const uint16_t erreur = disques_.CherchePremier(motifComplet, r.cx(), f, poignee);
    Conclut(r, erreur);
    if (erreur != 0) return;
    EcritOctets(r.es(), r.di(), f.data(), f.size());
    r.ax(poignee);
    r.cx(0);
}

void Dos::Dos714F(Registres& r) {
    FicheTrouvee f;  // filled whole by a search that finds
    const uint16_t erreur = disques_.ChercheSuivant(r.bx(), f);
    Conclut(r, erreur);
    if (erreur != 0) return;
    EcritOctets(r.es(), r.di(), f.data(), f.size());
    r.ax(0x4F00);
    r.cx(0);
}

// Get short path name (CL=01h): DS:SI the path, ES:DI the buffer. The
// other forms of 7160h are not offered.
void Dos::Dos7160(Registres& r) {
    if (r.cl() != 0x01) return Conclut(r, 0x01);
    std::string chemin, court;
    if (!LitChemin(r.ds(), r.si(), chemin)) return Conclut(r, 0x03);
    uint16_t erreur = disques_.CheminCourt(chemin, court);
    if (erreur == 0 && court.size() >= TailleCheminCourt) erreur = 0x03;
    if (erreur == 0) EcritOctets(r.es(), r.di(), reinterpret_cast<const uint8_t*>(court.c_str()), court.size() + 1);
    Conclut(r, erreur);
}

void Dos::Dos71A1(Registres& r) { Conclut(r, disques_.FermeRecherche(r.bx())); }

uint16_t Dos::EcritSortie(const uint8_t* octets, uint16_t nombre, uint16_t& ecrits) {
    Echo(octets, nombre);
    ecrits = nombre;
    if (etat_.sortieEcranSeul) return 0;
    if (etat_.sortieFermee) return 0x06;
    std::string texte;
    for (uint16_t i = 0; i < nombre; ++i) {
        const uint8_t c = octets[i];
        if (c < 0x20) texte += static_cast<char>(c);
        else texte += Cp437EnUtf8(c);
    }
    std::size_t fait = 0;
    while (fait < texte.size()) {
        const ssize_t n = write(STDOUT_FILENO, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EBADF ? 0x06 : 0x1D;  // invalid handle, write fault
        if (n == 0) break;
        fait += static_cast<std::size_t>(n);
    }
    ecrits = fait == texte.size() ? nombre : 0;
    return 0;
}

// As DOS's CON: each byte through the BIOS teletype, TAB as spaces up to
// the next multiple of 8 columns.
void Dos::Echo(const uint8_t* octets, uint16_t nombre) {
    for (uint16_t i = 0; i < nombre; ++i) {
        if (octets[i] != '\t') {
            video_.Int10_0E(octets[i]);
            continue;
        }
        const Memoire& m = memoire_;
        const auto page = static_cast<uint16_t>(m.OctetBda(bda::PageActive) & 7);
        const uint8_t colonne = m.OctetBda(static_cast<uint16_t>(bda::CurseurColonne + 2 * page));
        for (int espaces = 8 - colonne % 8; espaces > 0; --espaces) video_.Int10_0E(' ');
    }
}

uint16_t Dos::LitMot(uint16_t segment, uint16_t offset) const {
    const std::vector<uint8_t> o = LitOctets(segment, offset, 2);
    return static_cast<uint16_t>(o[0] | o[1] << 8);
}

std::string Dos::LitQueue(uint16_t segment, uint16_t offset) const {
    return commande::LitQueue([&](uint8_t i) { return coeur_.LitOctet({segment, static_cast<uint16_t>(offset + i)}); });
}

bool Dos::LitChemin(uint16_t segment, uint16_t offset, std::string& chemin) const {
    chemin.clear();
    for (uint16_t i = 0; i < LongueurCheminDos; ++i) {
        const uint8_t c = coeur_.LitOctet({segment, static_cast<uint16_t>(offset + i)});
        if (c == 0) return true;
        chemin += static_cast<char>(c);
    }
    return false;
}

std::vector<uint8_t> Dos::LitOctets(uint16_t segment, uint16_t offset, uint16_t nombre) const {
    std::vector<uint8_t> octets(nombre);
    if (BlocOrdinaire(segment, offset, nombre)) {
        std::copy_n(memoire_.Donnees() + Lineaire(segment, offset), nombre, octets.begin());
        return octets;
    }
    for (uint16_t i = 0; i < nombre; ++i) octets[i] = coeur_.LitOctet({segment, static_cast<uint16_t>(offset + i)});
    return octets;
}

void Dos::EcritOctets(uint16_t segment, uint16_t offset, const uint8_t* octets, std::size_t nombre) {
    if (BlocOrdinaire(segment, offset, nombre)) {
        std::copy_n(octets, nombre, memoire_.Donnees() + Lineaire(segment, offset));
        return;
    }
    for (std::size_t i = 0; i < nombre; ++i) coeur_.EcritOctet({segment, static_cast<uint16_t>(offset + i)}, octets[i]);
}

}  // namespace pc
