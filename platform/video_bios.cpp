/*
 * Answers INT 10h by the function number in AH and keeps the CRT controller's index and data
 * ports, all on the state held by the machine. A mode 3 set rewrites the text frame, the BIOS data
 * area and the CRTC cursor registers together, and function 1130h later reads its character height
 * and last row back from that data area. The ports work as a pair: the index written to 3D4h stays
 * in force and picks the register for later data accesses.
 */
#include "video_bios.h"

#include <stdexcept>

#include "machine.h"

namespace pc {

void VideoBios::Int10(plateforme::Registres& r) {
    switch (r.ah()) {
        case 0x00: Int10_00(r.al()); break;
        case 0x0E: Int10_0E(r.al()); break;
        case 0x11:
            if (r.al() == 0x30) Int10_1130(r);
            break;
        case 0x4F: machine_.Carte().Int10_4F(r); break;
        default: break;
    }
}

// Mode 3: 80x25 text, frame cleared to spaces in attribute 07h, cursor home.
void VideoBios::Int10_00(uint8_t mode) {
    Memoire& m = machine_.Mem();
    if ((mode & 0x7F) == 0x03) {
        // 8000h bytes are eight pages of 1000h, the page size stored below, so the pages not on
        // show are cleared too.
        for (uint32_t i = 0; i < 0x8000; i += 2) m.Mot(Lineaire(SegmentTexte, static_cast<uint16_t>(i)), 0x0720);
        m.OctetBda(bda::ModeVideo, 0x03);
        m.MotBda(bda::Colonnes, 80);
        m.MotBda(bda::TaillePage, 0x1000);
        m.MotBda(bda::DebutPage, 0);
        for (uint16_t page = 0; page < 8; ++page) m.MotBda(static_cast<uint16_t>(bda::CurseurColonne + 2 * page), 0);
        m.MotBda(bda::FormeCurseur, 0x0607);
        m.OctetBda(bda::PageActive, 0);
        m.MotBda(bda::PortCrtc, 0x3D4);
        m.OctetBda(bda::Lignes, 24);
        m.MotBda(bda::HauteurCaractere, 16);
        machine_.Etat().crtc.registres[0x0E] = 0;
        machine_.Etat().crtc.registres[0x0F] = 0;
        machine_.Etat().vbe.indexMode = -1;
        machine_.LeDac().ChargePaletteTexte();
        machine_.EcranModifie();
    }
}

void VideoBios::Int10_0E(uint8_t) {}

void VideoBios::Int10_1130(plateforme::Registres& r) {
    if (r.bh() == 0x03) {
        r.es(AdressePolice8x8.segment);
        r.bp(AdressePolice8x8.offset);
    }
    r.cx(machine_.Mem().MotBda(bda::HauteurCaractere));
    r.dl(machine_.Mem().OctetBda(bda::Lignes));
}

uint8_t VideoBios::LitCrtc(uint16_t port) const {
    const EtatCrtc& c = machine_.Etat().crtc;
    if (port == 0x3D4) return c.index;
    // The index can hold a full byte but there are 19h registers: 00h to 18h reach one, a higher
    // index reads FFh, and EcritCrtc drops the write.
    return c.index < sizeof c.registres ? c.registres[c.index] : 0xFF;
}

void VideoBios::EcritCrtc(uint16_t port, uint8_t valeur) {
    EtatCrtc& c = machine_.Etat().crtc;
    if (port == 0x3D4) c.index = valeur;
    else if (c.index < sizeof c.registres) c.registres[c.index] = valeur;
}

void VideoBios::InstalleRom() {}

void VideoBios::DemarreEn(const std::string& mode) {
    if (mode != "3") throw std::invalid_argument("unknown start mode " + mode);
}

DescriptionEcran VideoBios::Ecran() const { return DescriptionEcran{}; }

}  // namespace pc
