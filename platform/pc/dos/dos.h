// DOS: INT 21h. Handle 1 is the host's standard output (CP437 turned into
// UTF-8) and, as DOS's CON, the screen; files and directories come from the
// host drives; 4B00h runs a host program; the exit code is the host exit
// status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fichiers.h"
#include "memoire.h"
#include "plateforme.h"

namespace pc {

class Coeur;
class Disques;
class VideoBios;

struct EtatDos {
    bool sansNomsLongs = false;     // 71xxh answers AX=7100h
    bool sortieEcranSeul = false;   // handle 1 on the screen only, not the host's (a window run)
    uint16_t codeRetourEnfant = 0;  // AH termination type, AL exit code (4Dh)
    uint16_t psp = SegmentPsp;      // the running program's PSP (62h)
    bool sortieFermee = false;      // the host's standard output was closed at start
};

class Dos {
public:
    Dos(EtatDos& etat, Memoire& memoire, Disques& disques, VideoBios& video, Coeur& coeur)
        : etat_(etat), memoire_(memoire), disques_(disques), video_(video), coeur_(coeur) {}

    void Int21(plateforme::Registres& r);
    // The running program's command tail (PSP:80h), as a shell gives it.
    void EcritQueue(const std::string& queue);

    // Writes to handle 1: the screen, then, unless sortieEcranSeul, the
    // host's standard output; returns 0 or a DOS error code.
    uint16_t EcritSortie(const uint8_t* octets, uint16_t nombre, uint16_t& ecrits);

private:
    void Dos0E(plateforme::Registres& r);
    void Dos19(plateforme::Registres& r);
    void Dos3D(plateforme::Registres& r);
    void Dos3E(plateforme::Registres& r);
    void Dos3F(plateforme::Registres& r);
    void Dos40(plateforme::Registres& r);
    void Dos42(plateforme::Registres& r);
    void Dos4B00(plateforme::Registres& r);
    void Dos4D(plateforme::Registres& r);
    void Dos62(plateforme::Registres& r);
    void Dos71(plateforme::Registres& r);
    void Dos7147(plateforme::Registres& r);
    void Dos713B(plateforme::Registres& r);
    void Dos714E(plateforme::Registres& r);
    void Dos714F(plateforme::Registres& r);
    void Dos7160(plateforme::Registres& r);
    void Dos71A1(plateforme::Registres& r);

    uint16_t Execute(const std::string& programme, const std::string& queue);
    void EcritQueue(uint16_t psp, const std::string& queue);
    void Echo(const uint8_t* octets, uint16_t nombre);
    // The zero-terminated path at segment:offset; false when longer than
    // DOS allows.
    bool LitChemin(uint16_t segment, uint16_t offset, std::string& chemin) const;
    std::string LitQueue(uint16_t segment, uint16_t offset) const;
    uint16_t LitMot(uint16_t segment, uint16_t offset) const;
    std::vector<uint8_t> LitOctets(uint16_t segment, uint16_t offset, uint16_t nombre) const;
    void EcritOctets(uint16_t segment, uint16_t offset, const uint8_t* octets, std::size_t nombre);

    EtatDos& etat_;
    Memoire& memoire_;
    Disques& disques_;
    VideoBios& video_;
    Coeur& coeur_;
    Fichiers fichiers_;
};

}  // namespace pc
