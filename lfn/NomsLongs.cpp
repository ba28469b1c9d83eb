#include "NomsLongs.h"

#include <algorithm>

#include "Conversion.h"
#include "Sortie.h"
#include "plateforme.h"

uint8_t ErreurNomsLongs;

namespace {

using plateforme::Registres;

// Places in the transfer buffer.
constexpr uint16_t PlaceChemin = 0x000;  // a path or a pattern, 256 bytes
constexpr uint16_t PlaceFiche = 0x100;   // the find record, 320 bytes
constexpr uint16_t PlaceRep = 0x280;     // a current directory, 260 bytes
constexpr uint16_t PlaceCourt = 0x400;   // a short path, 261 bytes

constexpr uint16_t TailleRep = 260;
constexpr uint16_t TailleCourt = 261;
constexpr uint8_t LimiteRep = 252;
constexpr uint16_t PasDeNomsLongs = 0x7100;

plateforme::Lointain Transfert(uint16_t place) {
    const plateforme::Lointain t = plateforme::TamponTransfert();
    return {t.segment, static_cast<uint16_t>(t.offset + place)};
}

// The long-file-name functions are called with the carry set: a DOS
// without them leaves it so.
Registres Appel71(uint16_t fonction) {
    Registres r;
    r.ax(fonction);
    r.retenue(true);
    return r;
}

void AvecChemin(Registres& r, const Chaine& chemin) {
    plateforme::CopieVersTransfert(PlaceChemin, chemin.octets, sizeof chemin.octets);
    r.ds(Transfert(PlaceChemin).segment);
    r.dx(Transfert(PlaceChemin).offset);
}

// The call with the record at ES:DI, copied in and out around it.
void AppelAvecFiche(Registres& r, FicheRecherche& fiche) {
    plateforme::CopieVersTransfert(PlaceFiche, &fiche, sizeof fiche);
    r.es(Transfert(PlaceFiche).segment);
    r.di(Transfert(PlaceFiche).offset);
    r.si(0);  // 64-bit file times
    plateforme::Interruption(0x21, r);
    plateforme::CopieDepuisTransfert(PlaceFiche, &fiche, sizeof fiche);
}

uint8_t LecteurCourant() {
    Registres r;
    r.ah(0x19);
    plateforme::Interruption(0x21, r);
    return r.al();
}

uint8_t Majuscule(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

}  // namespace

void ChercheD(Chaine& motif, uint16_t attributs, FicheRecherche& fiche) {
    EnAsciiz(motif);
    Registres r = Appel71(0x714E);
    AvecChemin(r, motif);
    r.cx(attributs);
    AppelAvecFiche(r, fiche);
    if (r.retenue()) {
        ErreurNomsLongs = r.al();
        return;
    }
    ErreurNomsLongs = 0;
    fiche.HandleRecherche = r.ax();
}

void ChercheS(FicheRecherche& fiche) {
    ErreurNomsLongs = 0;
    Registres r = Appel71(0x714F);
    r.bx(fiche.HandleRecherche);
    AppelAvecFiche(r, fiche);
    if (r.retenue()) ErreurNomsLongs = r.al();
}

void ChercheF(FicheRecherche& fiche) {
    ErreurNomsLongs = 0;
    Registres r = Appel71(0x71A1);
    r.bx(fiche.HandleRecherche);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) ErreurNomsLongs = r.al();
}

// DOS may give 260 bytes; the first 252 characters are kept.
void RepActuel(uint8_t lecteur, Chaine& rep) {
    ErreurNomsLongs = 0;
    Registres r = Appel71(0x7147);
    r.dl(lecteur);
    r.ds(Transfert(PlaceRep).segment);
    r.si(Transfert(PlaceRep).offset);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) {
        ErreurNomsLongs = r.al();
        rep = Chaine{};
        return;
    }
    uint8_t recu[TailleRep];
    plateforme::CopieDepuisTransfert(PlaceRep, recu, sizeof recu);
    const uint8_t lettre =
        lecteur == 0 ? static_cast<uint8_t>('A' + LecteurCourant()) : static_cast<uint8_t>(lecteur + 64);
    rep = Chaine{};
    rep += lettre;
    rep += Chaine(":\\") + EnChaine(recu, LimiteRep);
    if (rep.Car(rep.Longueur()) == '\\') return;
    if (rep.Longueur() == LongueurChaineMax) rep.octets[LongueurChaineMax] = '\\';
    else rep += static_cast<uint8_t>('\\');
}

// A lower-case drive letter counts as its upper-case letter.
void ChangeRep(Chaine& chemin) {
    if (chemin.Longueur() >= 2 && chemin.Car(2) == ':') {
        ErreurNomsLongs = 0;
        Registres r;
        r.ah(0x0E);
        r.dl(static_cast<uint8_t>(Majuscule(chemin.Car(1)) - 'A'));
        plateforme::Interruption(0x21, r);
        if (r.retenue()) ErreurNomsLongs = r.al();
        if (ErreurNomsLongs != 0) return;
    }
    EnAsciiz(chemin);
    ErreurNomsLongs = 0;
    Registres r = Appel71(0x713B);
    AvecChemin(r, chemin);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) ErreurNomsLongs = r.al();
}

void CheminCourt(const Chaine& chemin, Chaine& court) {
    Chaine texte = chemin;
    EnAsciiz(texte);
    Registres r = Appel71(0x7160);
    r.cl(0x01);
    r.ch(0x00);
    AvecChemin(r, texte);
    r.si(r.dx());
    r.es(Transfert(PlaceCourt).segment);
    r.di(Transfert(PlaceCourt).offset);
    plateforme::Interruption(0x21, r);
    court = Chaine{};
    ErreurNomsLongs = r.retenue() ? r.al() : 0;
    if (ErreurNomsLongs != 0) return;
    uint8_t recu[TailleCourt];
    plateforme::CopieDepuisTransfert(PlaceCourt, recu, sizeof recu);
    if (std::find(recu, recu + 256, 0) != recu + 256)
        court = EnChaine(recu, LongueurChaineMax);  // else too long to hold
}

// DOS writes the current directory into the transfer buffer, which is
// where a receive buffer has to be; only AX matters here.
void InitialiseNomsLongs() {
    Registres r = Appel71(0x7147);
    r.dl(0);
    r.ds(Transfert(PlaceRep).segment);
    r.si(Transfert(PlaceRep).offset);
    plateforme::Interruption(0x21, r);
    if (r.ax() != PasDeNomsLongs) return;
    EcritSortieLn("Votre syst\x8Ame d'exploitation ne g\x8Are pas les noms de fichiers longs, or");
    EcritSortieLn("ce programme requi\x8Are cette option. Veuillez aqu\x82rir Dos 7 ou sup\x82rieur");
    EcritSortieLn("(est int\x82gr\x82 \x85 Windows 95 et 98).");
    plateforme::TermineProcessus(2);
}
