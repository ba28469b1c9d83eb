#include "carte_vbe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "coeur.h"
#include "dac.h"
#include "video_bios.h"

namespace pc {

namespace {

static_assert(std::endian::native == std::endian::little, "the VBE blocks are copied as they stand in memory");

#pragma pack(push, 1)
// The offset comes first, as x86 stores a far pointer; plateforme::Lointain has the segment first,
// so the two are not interchangeable by position.
struct PointeurLointain {
    uint16_t offset;
    uint16_t segment;
};

// The first 256 bytes are all that a VBE 1.x card writes; donneesOem is the second half.
struct VbeInfoBlock {
    char signature[4];
    uint16_t version;
    PointeurLointain texteOem;
    uint32_t capacites;
    PointeurLointain listeModes;
    uint16_t memoire64Ko;
    uint16_t revisionOem;
    PointeurLointain vendeur;
    PointeurLointain produit;
    PointeurLointain revisionProduit;
    uint8_t reserve[222];
    uint8_t donneesOem[256];
};

struct ModeInfoBlock {
    uint16_t attributs;
    uint8_t attributsFenetreA;
    uint8_t attributsFenetreB;
    uint16_t granulariteKo;
    uint16_t tailleFenetreKo;
    uint16_t segmentFenetreA;
    uint16_t segmentFenetreB;
    PointeurLointain fonctionFenetre;
    uint16_t octetsParLigne;
    uint16_t largeur;
    uint16_t hauteur;
    uint8_t largeurCaractere;
    uint8_t hauteurCaractere;
    uint8_t plans;
    uint8_t bits;
    uint8_t banques;
    uint8_t modeleMemoire;
    uint8_t tailleBanqueKo;
    uint8_t pagesImage;
    uint8_t reserve1;
    uint8_t masques[8];  // red, green, blue, reserved: size then position
    uint8_t infoCouleurDirecte;
    uint32_t basePhysique;
    uint32_t decalageHorsEcran;
    uint16_t tailleHorsEcranKo;
    uint8_t reserve2[206];
};
#pragma pack(pop)

// These catch a field added, resized or moved: programs read the blocks at fixed offsets, so the
// reserves must absorb a change in size.
static_assert(sizeof(VbeInfoBlock) == 512);
static_assert(offsetof(VbeInfoBlock, memoire64Ko) == 0x12);
static_assert(offsetof(VbeInfoBlock, donneesOem) == 0x100);
static_assert(sizeof(ModeInfoBlock) == 256);
static_assert(offsetof(ModeInfoBlock, fonctionFenetre) == 0x0C);
static_assert(offsetof(ModeInfoBlock, masques) == 0x1F);
static_assert(offsetof(ModeInfoBlock, basePhysique) == 0x28);

constexpr uint16_t MasqueNumero = 0x3FFF;
constexpr uint16_t BitConserve = 0x8000;
constexpr uint16_t BitLineaire = 0x4000;

// The OEM strings, one after the other in the virtual ROM.
constexpr const char* TextesOem[] = {"Vizlot VBE 2.0", "Vizlot", "Vizlot virtual SVGA", "1.0"};

PointeurLointain Pointeur(plateforme::Lointain a) { return {a.offset, a.segment}; }

// The far address of OEM string n.
PointeurLointain TexteOem(int n) {
    // The offset is found by adding up the lengths of the earlier strings with their NULs. String
    // 1 follows the 14 characters and NUL of string 0, so it stands at 0800h + 15 = 080Fh.
    // InstalleRom writes at these same addresses, which keeps the pointers right when a text
    // changes.
    uint16_t offset = AdresseTextesOem.offset;
    for (int i = 0; i < n; ++i) offset = static_cast<uint16_t>(offset + std::strlen(TextesOem[i]) + 1);
    return {offset, AdresseTextesOem.segment};
}

void EcritBloc(Memoire& m, plateforme::Lointain a, const void* bloc, std::size_t taille) {
    const auto* octets = static_cast<const uint8_t*>(bloc);
    // Each offset is cut to 16 bits, so a block that starts at FFFFh continues at 0000h of the
    // same segment, not in the next one.
    for (std::size_t i = 0; i < taille; ++i)
        m.Octet(Lineaire(a.segment, static_cast<uint16_t>(a.offset + i)), octets[i]);
}

// Keeps a count taken from the profile within its fixed array; a negative count becomes 0.
int Borne(int n, int max) { return std::clamp(n, 0, max); }

// Colour fields: size and position of red, green, blue and reserved.
void Masques(uint8_t bits, uint8_t (&masques)[8]) {
    static constexpr uint8_t Champs15[8] = {5, 10, 5, 5, 5, 0, 1, 15};
    static constexpr uint8_t Champs16[8] = {5, 11, 6, 5, 5, 0, 0, 0};
    static constexpr uint8_t Champs24[8] = {8, 16, 8, 8, 8, 0, 0, 0};
    static constexpr uint8_t Champs32[8] = {8, 16, 8, 8, 8, 0, 8, 24};
    // At 15 bits red has 5 bits from bit 10, green 5 from bit 5, blue 5 from bit 0, and bit 15 is
    // reserved. Depths 4 and 8 have no fields and leave the caller's zeros.
    const uint8_t* champs = bits == 15   ? Champs15
                            : bits == 16 ? Champs16
                            : bits == 24 ? Champs24
                            : bits == 32 ? Champs32
                                         : nullptr;
    if (champs != nullptr) std::copy(champs, champs + 8, masques);
}

uint8_t ModeleMemoire(uint8_t bits) { return bits == 4 ? 0x03 : bits == 8 ? 0x04 : 0x06; }

// Additional whole images that fit in the memory, each rounded up to 64 KB.
uint8_t PagesImage(const ModeVbe& m, uint32_t memoire) {
    // An image of 307,200 bytes rounds up to 327,680. A memory of 1,048,576 bytes holds three of
    // those, so two are additional. An image that does not fit gives 0 and avoids a wrap below
    // zero; the cap at 254 keeps the result within a byte.
    const uint64_t arrondie = (OctetsTrame(m) + 0xFFFF) & ~uint64_t{0xFFFF};
    if (arrondie == 0 || arrondie > memoire) return 0;
    return static_cast<uint8_t>(std::min<uint64_t>(memoire / arrondie - 1, 254));
}

// Vbe4F01 reports this height and Vbe4F02 derives the text rows from it, so both must use the same
// rule.
uint8_t HauteurCaractere(uint16_t hauteur) { return hauteur < 400 ? 8 : 16; }

}  // namespace

void CarteVideo::InstalleRom() {
    const CarteVbe& carte = etat_.carte;
    Memoire& m = memoire_;
    uint16_t offset = AdresseListeModes.offset;
    // Writes one word and moves on, so the mode numbers and the end mark follow each other without
    // gaps.
    auto ecritMot = [&](uint16_t mot) {
        m.Mot(Lineaire(AdresseListeModes.segment, offset), mot);
        offset = static_cast<uint16_t>(offset + 2);
    };
    for (int i = 0; i < Borne(carte.nbModes, MaxModesCarte); ++i) ecritMot(carte.modes[i].numero);
    // The end mark is left out when the profile says that the card's list has none.
    if (carte.listeTerminee) ecritMot(0xFFFF);
    for (int n = 0; n < static_cast<int>(std::size(TextesOem)); ++n) {
        const PointeurLointain a = TexteOem(n);
        // The terminating NUL is written too, as TexteOem counts it.
        EcritBloc(m, {a.segment, a.offset}, TextesOem[n], std::strlen(TextesOem[n]) + 1);
    }
}

void CarteVideo::Int10_4F(plateforme::Registres& r) {
    // Counted before the imposed statuses, so a call that is refused by one still counts.
    if (r.al() == 0x05) ++etat_.vbe.appels4F05;
    uint16_t statut = 0;
    // An imposed status replaces the whole function: AX changes, but no block is written and no
    // mode or window is set.
    if (StatutForce(r.al(), ModeConcerne(r), statut)) {
        r.ax(statut);
        return;
    }
    switch (r.al()) {
        case 0x00: r.ax(Vbe4F00({r.es(), r.di()})); break;
        case 0x01: r.ax(Vbe4F01(r.cx(), {r.es(), r.di()})); break;
        case 0x02: r.ax(Vbe4F02(r.bx())); break;
        case 0x03: {
            uint16_t mode = 0;
            r.ax(Vbe4F03(mode));
            r.bx(mode);
            break;
        }
        case 0x05: {
            // On failure Vbe4F05 leaves position alone, so DX goes back to the caller with its own
            // value.
            uint16_t position = r.dx();
            r.ax(Vbe4F05(r.bh(), r.bl(), position));
            r.dx(position);
            break;
        }
        default: r.ax(statut_vbe::NonSupporte); break;
    }
}

// A status for this mode wins over a status for every mode.
bool CarteVideo::StatutForce(uint8_t fonction, uint16_t mode, uint16_t& statut) const {
    const CarteVbe& carte = etat_.carte;
    bool trouve = false;
    for (int i = 0; i < Borne(carte.nbStatuts, MaxStatutsImposes); ++i) {
        const StatutImpose& s = carte.statuts[i];
        if (s.fonction != fonction) continue;
        // A match for the mode ends the search at once. A general status is only remembered, the
        // first one winning, because a later entry may still name the mode. The mode argument must
        // already be masked, as ModeConcerne returns it; statut is untouched when nothing matches.
        if (s.pourUnMode && (s.mode & MasqueNumero) == mode) {
            statut = s.statut;
            return true;
        }
        if (!s.pourUnMode && !trouve) {
            statut = s.statut;
            trouve = true;
        }
    }
    return trouve;
}

// The mode a call is about: CX for 4F01h, BX for 4F02h, else the current mode.
uint16_t CarteVideo::ModeConcerne(const plateforme::Registres& r) const {
    // The flag bits are removed, so BX = 8101h concerns mode 101h and meets the same imposed
    // status as 0101h.
    switch (r.al()) {
        case 0x01: return r.cx() & MasqueNumero;
        case 0x02: return r.bx() & MasqueNumero;
        default: return etat_.vbe.modeActuel & MasqueNumero;
    }
}

// 4F00h: the controller information, 512 bytes (256 for a VBE 1.x card).
uint16_t CarteVideo::Vbe4F00(plateforme::Lointain bloc) {
    const CarteVbe& carte = etat_.carte;
    const bool vbe2 = carte.version >= 0x0200;
    VbeInfoBlock info{};
    std::memcpy(info.signature, "VESA", 4);
    info.version = carte.version;
    info.texteOem = TexteOem(0);
    info.listeModes = Pointeur(AdresseListeModes);
    // The block counts memory in units of 64 KB: 2048 KB gives 32, and a partial unit is dropped.
    info.memoire64Ko = static_cast<uint16_t>(std::min<uint32_t>(carte.memoireKo / 64, 0xFFFF));
    if (vbe2) {
        info.revisionOem = 0x0100;
        info.vendeur = TexteOem(1);
        info.produit = TexteOem(2);
        info.revisionProduit = TexteOem(3);
    }
    // A program written for VBE 1.x may supply only 256 bytes, and a longer copy would overwrite
    // what follows its buffer.
    EcritBloc(memoire_, bloc, &info, vbe2 ? sizeof info : 256);
    return statut_vbe::Reussi;
}

// 4F01h: the information of a listed mode; none for BIOS mode numbers.
uint16_t CarteVideo::Vbe4F01(uint16_t mode, plateforme::Lointain bloc) {
    // A listed mode is described even when its attributes lack the Supporte bit; Vbe4F02 is where
    // such a mode is refused.
    const ModeVbe* m = (mode & MasqueNumero) < 0x100 ? nullptr : ChercheMode(mode & MasqueNumero);
    if (m == nullptr) return statut_vbe::Echec;
    // A window the mode lacks is reported with segment 0, in step with the failure Vbe4F05 gives
    // for it.
    auto segment = [](uint8_t attributs) {
        return (attributs & attribut_fenetre::Existe) ? SegmentFenetre : uint16_t{0};
    };
    ModeInfoBlock info{};
    info.attributs = m->attributs;
    info.attributsFenetreA = m->attributsFenetreA;
    info.attributsFenetreB = m->attributsFenetreB;
    info.granulariteKo = m->granulariteKo;
    info.tailleFenetreKo = TailleFenetreKo;
    info.segmentFenetreA = segment(m->attributsFenetreA);
    info.segmentFenetreB = segment(m->attributsFenetreB);
    info.fonctionFenetre = Pointeur(AdresseFonctionFenetre);
    info.octetsParLigne = m->octetsParLigne;
    info.largeur = m->largeur;
    info.hauteur = m->hauteur;
    info.largeurCaractere = 8;
    info.hauteurCaractere = HauteurCaractere(m->hauteur);
    info.plans = m->bits == 4 ? 4 : 1;
    info.bits = m->bits;
    info.banques = 1;
    info.modeleMemoire = ModeleMemoire(m->bits);
    info.pagesImage = PagesImage(*m, OctetsMemoire(etat_.carte));
    info.reserve1 = 1;
    Masques(m->bits, info.masques);
    EcritBloc(memoire_, bloc, &info, sizeof info);
    return statut_vbe::Reussi;
}

// 4F02h: BX bits 13-0 the mode, bit 14 the linear frame buffer (which this
// card lacks), bit 15 keep video memory. Numbers below 100h are BIOS modes.
uint16_t CarteVideo::Vbe4F02(uint16_t mode) {
    const uint16_t numero = mode & MasqueNumero;
    const bool efface = (mode & BitConserve) == 0;
    // Every refusal below comes before the first change, so a failed call leaves the picture,
    // palette and mode as they were.
    if (mode & BitLineaire) return statut_vbe::Echec;
    if (numero < 0x100) {
        if (numero != 0x03 && numero != 0x13) return statut_vbe::Echec;
        // The request to keep memory moves from bit 15 of the word to bit 7 of the BIOS mode byte:
        // 8013h becomes 93h.
        video_.Int10_00(static_cast<uint8_t>(numero | (efface ? 0 : 0x80)));
        return statut_vbe::Reussi;
    }
    const ModeVbe* m = ChercheMode(numero);
    if (m == nullptr || (m->attributs & attribut_mode::Supporte) == 0) return statut_vbe::Echec;
    if (efface) EffaceTrame(*m);
    if (m->bits == 4) dac_.ChargePaletteTexte();
    else dac_.ChargePaletteVga();
    // The row is kept as an index, not a pointer, because the state is shared with a child process
    // that may map it at another address.
    etat_.vbe.indexMode = static_cast<int16_t>(m - etat_.carte.modes);
    // Only the keep bit is left to remove here, as bit 14 was refused above: 8101h is stored as
    // 0101h, the number of the row.
    etat_.vbe.modeActuel = mode & 0x7FFF;
    etat_.vbe.position[0] = etat_.vbe.position[1] = 0;
    const uint8_t hauteurCaractere = HauteurCaractere(m->hauteur);
    // For a 640 by 480 mode 101h this passes 69h, 80 columns and, with 16-line characters, 480 /
    // 16 - 1 = 29 as the last row.
    video_.InscritModeBda(static_cast<uint8_t>(numero - 0x98), m->largeur / 8,
                          static_cast<uint8_t>(m->hauteur / hauteurCaractere - 1), hauteurCaractere, 0, efface);
    // Announced last, when the mode, palette and window positions already agree.
    coeur_.EcranModifie();
    return statut_vbe::Reussi;
}

// The bytes the mode shows, as far as the memory holds them.
uint64_t CarteVideo::OctetsMontres(const ModeVbe& m) const {
    return std::min<uint64_t>(OctetsTrame(m), OctetsMemoire(etat_.carte));
}

// The whole pages of a shared frame go back to the memory file, which
// reads them as zeros, so that only the pages drawn on get mapped again;
// the edges, or memory that is not shared, are written. The rest of video
// memory keeps what it had.
void CarteVideo::EffaceTrame(const ModeVbe& m) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto debut = reinterpret_cast<uintptr_t>(etat_.video);
    const uintptr_t fin = debut + OctetsMontres(m);
    const uintptr_t premiere = (debut + page - 1) & ~(page - 1);
    const uintptr_t derniere = fin & ~(page - 1);
    if (derniere <= premiere || madvise(reinterpret_cast<void*>(premiere), derniere - premiere, MADV_REMOVE) != 0) {
        std::memset(etat_.video, 0, fin - debut);
        return;
    }
    std::memset(etat_.video, 0, premiere - debut);
    std::memset(reinterpret_cast<void*>(derniere), 0, fin - derniere);
}

uint16_t CarteVideo::Vbe4F03(uint16_t& mode) const {
    mode = etat_.vbe.modeActuel;
    return statut_vbe::Reussi;
}

// 4F05h and the window function: BH 00h set, 01h get; BL the window;
// the position in granularity units. A window the VBE mode lacks fails.
uint16_t CarteVideo::Vbe4F05(uint8_t operation, uint8_t fenetre, uint16_t& position) {
    if (operation > 1 || fenetre > 1) return statut_vbe::Echec;
    const ModeVbe* m = ModeCourant();
    // In a BIOS mode both windows are accepted and their positions kept, but Adresse does not use
    // them, and the next VBE mode set resets them.
    if (m != nullptr) {
        const uint8_t attributs = fenetre == 0 ? m->attributsFenetreA : m->attributsFenetreB;
        if ((attributs & attribut_fenetre::Existe) == 0) return statut_vbe::Echec;
    }
    uint16_t& actuelle = etat_.vbe.position[fenetre];
    if (operation == 0) actuelle = position;
    else position = actuelle;
    return statut_vbe::Reussi;
}

// The far call: no AH/AL needed; AX returns the status, DX the position.
void CarteVideo::FonctionFenetre(plateforme::Registres& r) {
    // These calls have their own counter and go straight to Vbe4F05, so the statuses imposed on
    // INT 10h do not apply to them.
    ++etat_.vbe.appelsFenetre;
    uint16_t position = r.dx();
    r.ax(Vbe4F05(r.bh(), r.bl(), position));
    r.dx(position);
}

// In a VBE mode a byte is read through the readable window (A first) and
// written through the writable one; a window shows memory from position x
// granularity. Mode 13h shows memory from 0; text mode shows nothing.
int64_t CarteVideo::Adresse(uint8_t droit, uint16_t offset) const {
    const ModeVbe* m = ModeCourant();
    uint64_t adresse = offset;
    if (m != nullptr) {
        // With A readable only and B writable only, reads follow position[0] and writes
        // position[1], so a program can copy between two parts of memory. If neither window has
        // the right asked for, there is no address.
        const int fenetre = (m->attributsFenetreA & droit) ? 0 : (m->attributsFenetreB & droit) ? 1 : -1;
        if (fenetre < 0) return -1;
        // Position 3 with a granularity of 64 KB and offset 0010h gives 3 * 65,536 + 16 = 196,624.
        adresse += static_cast<uint64_t>(etat_.vbe.position[fenetre]) * m->granulariteKo * 1024;
    } else if (etat_.vbe.modeActuel != 0x13) {
        return -1;
    }
    // A window may reach past the end of memory; each byte is tested, so its first part can be
    // visible while the rest gives -1.
    return adresse < OctetsMemoire(etat_.carte) ? static_cast<int64_t>(adresse) : -1;
}

const ModeVbe* CarteVideo::ModeCourant() const {
    const int i = etat_.vbe.indexMode;
    // The index is checked against the bounded count on each call, so a value outside the table
    // reads as a BIOS mode and not as a stray row.
    return i >= 0 && i < Borne(etat_.carte.nbModes, MaxModesCarte) ? &etat_.carte.modes[i] : nullptr;
}

// Rows are tried in list order, so the first of two with the same number wins. The Supporte bit is
// left for the caller to test.
const ModeVbe* CarteVideo::ChercheMode(uint16_t numero) const {
    const CarteVbe& carte = etat_.carte;
    for (int i = 0; i < Borne(carte.nbModes, MaxModesCarte); ++i) {
        if (carte.modes[i].numero == numero) return &carte.modes[i];
    }
    return nullptr;
}

const ModeVbe* CarteVideo::ChercheMode(uint16_t largeur, uint16_t hauteur, uint16_t bits) const {
    const CarteVbe& carte = etat_.carte;
    for (int i = 0; i < Borne(carte.nbModes, MaxModesCarte); ++i) {
        const ModeVbe& m = carte.modes[i];
        if (m.largeur == largeur && m.hauteur == hauteur && m.bits == bits && (m.attributs & attribut_mode::Supporte)) {
            return &m;
        }
    }
    return nullptr;
}

// Only the card's record changes here: video memory and the palette are untouched, and the
// front-end is not told.
void CarteVideo::PasseEnModeBios(uint8_t mode) {
    EtatCarte& vbe = etat_.vbe;
    vbe.indexMode = -1;
    vbe.modeActuel = mode;
    vbe.position[0] = vbe.position[1] = 0;
}

}  // namespace pc
