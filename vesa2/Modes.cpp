/*
 * Finds, describes and sets video modes through the VBE functions of interrupt 10h. Initialisation
 * reads the controller block first, because the mode search walks the list that block points to.
 * The search loads InfoMode for one entry after another, and preparing a mode then derives the
 * bank shift, the windows and the current banks from it. EtatVesa carries the status of the latest
 * VBE call, so it has to be checked before another call replaces it.
 */
#include "Hexa.h"
#include "Sortie.h"
#include "Vesa2.h"

BlocInfoVesa InfoVesa;
BlocInfoMode InfoMode;
// VBE number of the 320x200 mode in 256 colours, 0 until InitialiseVesa2 has found it.
uint16_t Mode13;

namespace {

constexpr uint16_t ModeBios13 = 0x13;
constexpr uint16_t ModeTexte3 = 3;
constexpr uint16_t FinListe = 0xFFFF;
constexpr uint16_t DernierDecalageListe = 0xFFF0;
constexpr uint8_t LectureFenetre = 0x02;
constexpr uint8_t EcritureFenetre = 0x04;

// A VBE function whose block goes to the BIOS and back through the
// transfer buffer at ES:DI.
template <typename Bloc>
void AppelleAvecBloc(plateforme::Registres& r, Bloc& bloc) {
    const plateforme::Lointain tampon = plateforme::TamponTransfert();
    // The block is copied in first so that its input fields reach the BIOS, and fields the BIOS
    // leaves alone come back unchanged.
    plateforme::CopieVersTransfert(tampon.offset, &bloc, sizeof bloc);
    r.es(tampon.segment);
    r.di(tampon.offset);
    plateforme::Interruption(0x10, r);
    plateforme::CopieDepuisTransfert(tampon.offset, &bloc, sizeof bloc);
    EtatVesa = r.ax();
}

// The frame's scan lines with their padding; none in a 4-bit mode, whose
// pixels take no whole byte.
uint8_t CompteBanques() {
    const uint32_t taille =
        InfoMode.BitsPerPixel < 8 ? 0 : static_cast<uint32_t>(InfoMode.BytesPerScanLine) * InfoMode.YResolution;
    // 640x480 at 8 bits with 640-byte lines takes 307200 bytes: 4 full banks and a remainder, so
    // 5. A 4-bit mode gives 1.
    return static_cast<uint8_t>(taille / 65536 + 1);
}

Chaine ContexteInitialisation(uint16_t mode) { return Chaine("l'initialisation du mode vid\x82o ") + HexMot(mode); }

uint8_t ChoisitFenetre(uint8_t droit, uint16_t mode, const Chaine& message) {
    if (InfoMode.WinAAttributes & droit) return 0;
    if (InfoMode.WinBAttributes & droit) return 1;
    // No value is returned after this call, so ErreurVesa must not come back.
    ErreurVesa(ContexteInitialisation(mode), message);
}

bool EstMode320x200x8() {
    return InfoMode.XResolution == 320 && InfoMode.YResolution == 200 && InfoMode.BitsPerPixel == 8;
}

uint16_t ModeDeLaListe(uint16_t decalage) {
    const PointeurLointain liste = InfoVesa.VideoModePtr;
    return plateforme::LitMot({liste.segment, static_cast<uint16_t>(liste.offset + decalage)});
}

bool Convient(uint16_t largeur, uint16_t hauteur, uint8_t bits) {
    return (InfoMode.ModeAttributes & 0x0001) != 0 && InfoMode.XResolution == largeur &&
           InfoMode.YResolution == hauteur && InfoMode.BitsPerPixel == bits;
}

}  // namespace

void LitInfoVesa() {
    plateforme::Registres r;
    r.ax(0x4F00);
    AppelleAvecBloc(r, InfoVesa);
}

void LitInfoMode(uint16_t Mode) {
    // 13h is a BIOS number, so the VBE query uses the equivalent found at initialisation.
    if (Mode == ModeBios13) Mode = Mode13;
    plateforme::Registres r;
    r.ax(0x4F01);
    r.cx(Mode);
    AppelleAvecBloc(r, InfoMode);
    VerifieVesa(Chaine("la lecture des informations sur le mode vid\x82o ") + HexMot(Mode));
    NbBanques = CompteBanques();
}

void PrepareMode(uint16_t Mode) {
    LitInfoMode(Mode);
    if (!CalculeDecalage()) {
        ErreurVesa(ContexteInitialisation(Mode), "Information sur le mode vid\x82o ou mode vid\x82o incorrect");
    }
    // The windows must be chosen before RelitBanques, which asks the BIOS for the position of
    // these two.
    FenetreLecture = ChoisitFenetre(LectureFenetre, Mode, "Aucune fen\x88tre lisible");
    FenetreEcriture = ChoisitFenetre(EcritureFenetre, Mode, "Aucune fen\x88tre \202crisible");
    RelitBanques();
}

void ActiveMode(uint16_t Mode) {
    PrepareMode(Mode);
    plateforme::Registres r;
    if (EstMode320x200x8()) {
        r.ax(ModeBios13);
        plateforme::Interruption(0x10, r);
        // The plain BIOS mode set returns no VBE status, so EtatVesa still holds that of the last
        // window query in PrepareMode.
        return;
    }
    r.ax(0x4F02);
    r.bx(Mode);
    plateforme::Interruption(0x10, r);
    EtatVesa = r.ax();
}

uint16_t ModeActuel() {
    plateforme::Registres r;
    r.ax(0x4F03);
    plateforme::Interruption(0x10, r);
    EtatVesa = r.ax();
    // Drops the two top flag bits, linear frame buffer and memory not cleared: 4101h becomes 101h,
    // comparable with a listed number.
    return r.bx() & 0x3FFF;
}

uint16_t ChercheMode(uint16_t Largeur, uint16_t Hauteur, uint8_t Bits) {
    uint16_t decalage = 0;
    uint16_t mode = ModeDeLaListe(decalage);
    bool trouve;
    // The first entry is examined before any end test; nothing past the
    // FFFFh end is read, even when the list begins with it.
    do {
        LitInfoMode(mode);
        trouve = Convient(Largeur, Hauteur, Bits);
        if (!trouve && mode != FinListe) {
            decalage = static_cast<uint16_t>(decalage + 2);
            mode = ModeDeLaListe(decalage);
        }
    } while (mode != FinListe && decalage <= DernierDecalageListe && !trouve);
    // A match does not advance the offset, so mode is the first fitting entry, and InfoMode and
    // NbBanques already describe it.
    if (trouve) return mode;
    ErreurVesa("la recherche d'un mode vid\x82o",
               mode == FinListe ? "Mode introuvable" : "La liste des modes est incorrecte");
}

void LanceMode(uint16_t Largeur, uint16_t Hauteur, uint8_t Bits) {
    EcritSortieLn(EnDecimal(Largeur) + "x" + EnDecimal(Hauteur) + "x" + EnDecimal(Bits));
    ActiveMode(ChercheMode(Largeur, Hauteur, Bits));
    VerifieVesa("lancement d'un mode vid\x82o (LanceMode)");
}

void InitialiseVesa2() {
    LitInfoVesa();
    VerifieVesa("la lecture des information sur le VESA (Video Electronics Standarts Association)");
    // The high byte is the major version: 0102h gives 1 and is refused, 0200h gives 2 and passes.
    if ((InfoVesa.VbeVersion >> 8) < 2) {
        ErreurVesa("l'initialisation de l'unit\x82 Vesa2", "Version du VESA 2.0 au minimum demand\202e");
    }
    // Must precede the calls below, as LitInfoMode replaces 13h with this value if that is the
    // current mode.
    Mode13 = ChercheMode(320, 200, 8);
    const uint16_t actuel = ModeActuel();
    VerifieVesa("la lecture du mode vid\x82o actuel");
    // In text mode 3 only the mode information is loaded; the windows and the bank shift wait for
    // a later PrepareMode.
    if (actuel == ModeTexte3) LitInfoMode(Mode13);
    else PrepareMode(actuel);
}
