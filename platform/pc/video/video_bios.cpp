/*
 * Answers INT 10h for text mode 3 and mode 13h, hands AH = 4Fh to the card, and serves the CRTC's
 * index and data ports. A mode set clears memory unless asked to keep it, calls the card's
 * PasseEnModeBios, fills the BIOS data area, loads a palette and reports the screen as changed.
 * The cursor position is kept in the BIOS data area and copied to the CRTC by PlaceCurseur;
 * teletype output reads it from the data area, so a CRTC write alone does not move the next
 * character.
 */
#include "video_bios.h"

#include <cstring>
#include <stdexcept>

#include "carte_vbe.h"
#include "coeur.h"
#include "dac.h"
#include "police8x8.h"

namespace pc {

namespace {

constexpr uint16_t ColonnesTexte = 80;
constexpr uint16_t LignesTexte = 25;
constexpr uint16_t OctetsLigneTexte = ColonnesTexte * 2;
constexpr uint16_t OctetsPagesTexte = 8 * 0x1000;  // 8 pages at B800h
constexpr uint16_t CelluleVide = 0x0720;           // space, attribute 07h

constexpr uint16_t BdaControleVideo = 0x87;  // bit 7: memory kept at the last mode set
constexpr uint8_t MemoireConservee = 0x80;

// Address of the character byte on the first page; the attribute is the next byte. Column 5 of row
// 2 is at 2 * 160 + 5 * 2 = 330.
uint32_t Cellule(uint8_t colonne, uint8_t ligne) {
    return Lineaire(SegmentTexte, static_cast<uint16_t>(ligne * OctetsLigneTexte + colonne * 2));
}

}  // namespace

void VideoBios::Int10(plateforme::Registres& r) {
    switch (r.ah()) {
        case 0x00: Int10_00(r.al()); break;
        case 0x0E: Int10_0E(r.al()); break;
        case 0x11:
            if (r.al() == 0x30) Int10_1130(r);
            break;
        case 0x4F: carte_.Int10_4F(r); break;
        // A function not listed leaves the registers as they came.
        default: break;
    }
}

void VideoBios::Int10_00(uint8_t mode) {
    // 83h is mode 3 with its memory kept. A mode other than 3 and 13h changes nothing.
    const bool efface = (mode & 0x80) == 0;
    switch (mode & 0x7F) {
        case 0x03: ModeTexte(efface); break;
        case 0x13: Mode13(efface); break;
        default: break;
    }
}

// Mode 3: 80x25 text, 8 pages cleared to spaces in attribute 07h.
void VideoBios::ModeTexte(bool efface) {
    Memoire& m = memoire_;
    if (efface) {
        uint8_t* pages = m.Donnees() + Lineaire(SegmentTexte, 0);
        // Byte order of a cell in memory: the character 20h, then the attribute 07h.
        const uint8_t cellule[2] = {CelluleVide & 0xFF, CelluleVide >> 8};
        for (uint32_t i = 0; i < OctetsPagesTexte; i += 2) std::memcpy(pages + i, cellule, 2);
    }
    carte_.PasseEnModeBios(0x03);
    InscritModeBda(0x03, ColonnesTexte, LignesTexte - 1, 16, 0x1000, efface);
    m.MotBda(bda::FormeCurseur, 0x0607);
    // InscritModeBda has zeroed the cursors in the data area only; this also brings the CRTC
    // registers to 0.
    PlaceCurseur(0, 0);
    dac_.ChargePaletteTexte();
    coeur_.EcranModifie();
}

// Mode 13h: 320x200x8, video memory from 0 at A000h.
void VideoBios::Mode13(bool efface) {
    // The length follows the card's memory size, not a fixed maximum.
    if (efface) std::memset(etat_.video, 0, OctetsMemoire(etat_.carte));
    carte_.PasseEnModeBios(0x13);
    InscritModeBda(0x13, 40, 24, 8, 0x2000, efface);
    dac_.ChargePaletteVga();
    coeur_.EcranModifie();
}

void VideoBios::InscritModeBda(uint8_t mode, uint16_t colonnes, uint8_t derniereLigne, uint8_t hauteurCaractere,
                               uint16_t taillePage, bool efface) {
    Memoire& m = memoire_;
    m.OctetBda(bda::ModeVideo, mode);
    m.MotBda(bda::Colonnes, colonnes);
    m.MotBda(bda::TaillePage, taillePage);
    m.MotBda(bda::DebutPage, 0);
    // Each page has a column byte and a row byte, so one word clears both.
    for (uint16_t page = 0; page < 8; ++page) m.MotBda(static_cast<uint16_t>(bda::CurseurColonne + 2 * page), 0);
    m.OctetBda(bda::PageActive, 0);
    m.MotBda(bda::PortCrtc, NumeroPort(PortsCrtc, RegistreCrtc::Index));
    m.OctetBda(bda::Lignes, derniereLigne);
    m.MotBda(bda::HauteurCaractere, hauteurCaractere);
    // Read first because only bit 7 changes; the other bits keep their values.
    const uint8_t controle = m.OctetBda(BdaControleVideo);
    m.OctetBda(BdaControleVideo, efface ? controle & ~MemoireConservee : controle | MemoireConservee);
}

// The cursor goes into the BIOS data area, then into CRTC 0Eh/0Fh.
void VideoBios::PlaceCurseur(uint8_t colonne, uint8_t ligne) {
    Memoire& m = memoire_;
    m.OctetBda(bda::CurseurColonne, colonne);
    m.OctetBda(bda::CurseurLigne, ligne);
    // Counted in cells, not bytes: column 5 of row 2 is 2 * 80 + 5 = 165 = 00A5h, so 0Eh gets 00h
    // and 0Fh gets A5h.
    const uint16_t emplacement = static_cast<uint16_t>(ligne * ColonnesTexte + colonne);
    crtc_.registres[crtc::CurseurHaut] = static_cast<uint8_t>(emplacement >> 8);
    crtc_.registres[crtc::CurseurBas] = static_cast<uint8_t>(emplacement);
}

// Rows 1-24 move up one row; the last row becomes spaces in attribut.
void VideoBios::DefileTexte(uint8_t attribut) {
    Memoire& m = memoire_;
    // Must run upwards: each source byte lies 160 bytes ahead and is read before the copy
    // overwrites it.
    for (uint16_t i = 0; i < (LignesTexte - 1) * OctetsLigneTexte; ++i) {
        m.Octet(Lineaire(SegmentTexte, i),
                m.Octet(Lineaire(SegmentTexte, static_cast<uint16_t>(i + OctetsLigneTexte))));
    }
    for (uint8_t colonne = 0; colonne < ColonnesTexte; ++colonne) {
        m.Mot(Cellule(colonne, LignesTexte - 1), static_cast<uint16_t>(attribut << 8 | ' '));
    }
}

// Teletype: BEL, BS, LF and CR move the cursor; any other code is written
// into the cell, which keeps its attribute. Graphics modes: nothing.
void VideoBios::Int10_0E(uint8_t caractere) {
    if (etat_.vbe.modeActuel != 0x03) return;
    Memoire& m = memoire_;
    const uint8_t colonneAvant = m.OctetBda(bda::CurseurColonne);
    const uint8_t ligneAvant = m.OctetBda(bda::CurseurLigne);
    unsigned colonne = colonneAvant, ligne = ligneAvant;
    switch (caractere) {
        case 0x07: return;
        case 0x08:
            // Backspace stops at column 0 and erases nothing.
            if (colonne > 0) --colonne;
            break;
        case 0x0A: ++ligne; break;
        case 0x0D: colonne = 0; break;
        default:
            m.Octet(Cellule(colonneAvant, ligneAvant), caractere);
            ++colonne;
            break;
    }
    // A character written in column 79 gives 80, which wraps to the start of the next row at once.
    if (colonne >= ColonnesTexte) {
        colonne = 0;
        ++ligne;
    }
    if (ligne >= LignesTexte) {
        // The new row takes the attribute of the cell where the cursor stood before this
        // character. A line feed on row 24 gives 25, scrolls, and leaves the cursor on row 24.
        DefileTexte(m.Octet(Cellule(colonneAvant, ligneAvant) + 1));
        ligne = LignesTexte - 1;
    }
    PlaceCurseur(static_cast<uint8_t>(colonne), static_cast<uint8_t>(ligne));
    coeur_.EcranModifie();
}

// BH = 03h: ES:BP = the 8x8 font. CX = character height and DL = last
// row of the mode on screen, whatever font was asked.
void VideoBios::Int10_1130(plateforme::Registres& r) {
    // Any other BH leaves ES:BP as it came.
    if (r.bh() == 0x03) {
        r.es(AdressePolice8x8.segment);
        r.bp(AdressePolice8x8.offset);
    }
    r.cx(memoire_.MotBda(bda::HauteurCaractere));
    r.dl(memoire_.OctetBda(bda::Lignes));
}

// The index is kept as written, even beyond the 19h registers; the data port then reads FFh, and
// EcritCrtc drops the write.
uint8_t VideoBios::LitCrtc(RegistreCrtc registre) const {
    if (registre == RegistreCrtc::Index) return crtc_.index;
    return crtc_.index < sizeof crtc_.registres ? crtc_.registres[crtc_.index] : 0xFF;
}

void VideoBios::EcritCrtc(RegistreCrtc registre, uint8_t valeur) {
    if (registre == RegistreCrtc::Index) crtc_.index = valeur;
    else if (crtc_.index < sizeof crtc_.registres) crtc_.registres[crtc_.index] = valeur;
}

// The font fills offsets 1000h to 17FFh of its segment.
void VideoBios::InstalleRom() {
    Memoire& m = memoire_;
    for (uint16_t i = 0; i < sizeof Police8x8; ++i) {
        m.Octet(Lineaire(AdressePolice8x8.segment, static_cast<uint16_t>(AdressePolice8x8.offset + i)), Police8x8[i]);
    }
    carte_.InstalleRom();
}

// A mode number (3, 0x13, a VBE number) or the first supported mode of
// the card with a size and depth; VBE modes start through 4F02h.
void VideoBios::DemarreEn(const std::string& texte) {
    uint16_t numero = 0, largeur = 0, hauteur = 0, bits = 0;
    // The size form is tried first. "0x13" has a single 'x', so it fails there and is read as a
    // number.
    if (LitDimensions(texte, largeur, hauteur, bits)) {
        const ModeVbe* m = carte_.ChercheMode(largeur, hauteur, bits);
        if (m == nullptr) throw std::invalid_argument("the card has no mode " + texte);
        numero = m->numero;
    } else if (!LitNombre(texte, numero)) {
        throw std::invalid_argument("bad start mode " + texte);
    }
    // Below 100h only 3 and 13h can start; the others are refused without asking the card.
    if (numero == 0x03 || numero == 0x13) Int10_00(static_cast<uint8_t>(numero));
    else if (numero < 0x100 || carte_.Vbe4F02(numero) != statut_vbe::Reussi) {
        throw std::invalid_argument("the card cannot start mode " + texte);
    }
}

DescriptionEcran VideoBios::Ecran() const {
    const uint16_t mode = etat_.vbe.modeActuel;
    // A current VBE row comes first. With none, and outside mode 13h, the answer is
    // DescriptionEcran's defaults, which describe mode 3: 80x25 text, 160 bytes a row.
    if (const ModeVbe* m = carte_.ModeCourant()) {
        return {false, mode, m->largeur, m->hauteur, m->bits, m->octetsParLigne};
    }
    if (mode == 0x13) return {false, mode, 320, 200, 8, 320};
    return {};
}

}  // namespace pc
