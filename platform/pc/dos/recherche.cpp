/*
 * Matches names against DOS wildcards, filters entries by attributes and fills the find record.
 * Premiere claims a slot of the table, then Avance moves that slot's position through ".", ".."
 * and the listing until an entry passes; Suivante resumes from there. A slot is free exactly when
 * its listing pointer is null. Each pattern is split once into a Motif, so that a name is tested
 * by its ending first and by backtracking only when needed.
 */
#include "recherche.h"

#include <algorithm>

#include "noms_dos.h"

namespace pc {

namespace {

constexpr std::size_t Aucune = std::string_view::npos;

// The pattern's character comes first: a '?' in a name is no wildcard.
bool Egal(char m, char c) { return m == '?' || Plie(static_cast<uint8_t>(m)) == Plie(static_cast<uint8_t>(c)); }

// '*' tried at every length, the last one taken back first.
bool GlobEtoiles(std::string_view motif, std::string_view nom) {
    // etoile is the last '*' met, reprise the place in the name where the text after it is being
    // tried. With "*b*" on "abc", 'b' fails at 0, reprise becomes 1 and 'b' matches there.
    std::size_t i = 0, j = 0, etoile = Aucune, reprise = 0;
    while (j < nom.size()) {
        if (i < motif.size() && motif[i] == '*') {
            etoile = i++;
            reprise = j;
        } else if (i < motif.size() && Egal(motif[i], nom[j])) {
            ++i;
            ++j;
        } else if (etoile != Aucune) {
            // Only the last star is lengthened: the shortest run for an earlier one leaves the
            // most name for the rest.
            i = etoile + 1;
            j = ++reprise;
        } else {
            return false;
        }
    }
    while (i < motif.size() && motif[i] == '*') ++i;
    return i == motif.size();
}

}  // namespace

// What follows the last '*' matches the end of the name, character for
// character: that is tried first.
Motif::Glob::Glob(std::string_view m) {
    // "a*b.txt" gives debut "a*" and fin "b.txt". Without a star, etoile + 1 wraps to 0, so debut
    // is empty and fin is the whole pattern.
    etoile = m.rfind('*');
    fin = etoile == Aucune ? m : m.substr(etoile + 1);
    debut = m.substr(0, etoile + 1);
    libre = etoile == Aucune || debut.find_first_not_of('*') == Aucune;
}

bool Motif::Glob::Correspond(std::string_view nom) const {
    // The size test also keeps the iterator of the next comparison inside the name.
    if (fin.size() > nom.size() || (etoile == Aucune && fin.size() != nom.size())) return false;
    if (!std::equal(fin.begin(), fin.end(), nom.end() - static_cast<std::ptrdiff_t>(fin.size()), Egal)) return false;
    // The ending is cut off so that its characters do not serve twice: "ab*ba" refuses "aba",
    // where only "a" is left for "ab*".
    return libre || GlobEtoiles(debut, nom.substr(0, nom.size() - fin.size()));
}

// Both Globs hold views into texte_, so they are built from the member, which must be initialised
// before them, and not from the argument.
Motif::Motif(std::string_view motif)
    : texte_(motif),
      pointEtoile_(motif.size() >= 2 && motif.substr(motif.size() - 2) == ".*"),
      entier_(texte_),
      sansPointEtoile_(std::string_view(texte_).substr(0, pointEtoile_ ? texte_.size() - 2 : 0)) {
    TrouveFin();
}

// "a.*" takes "a" through the shortened pattern and "a.txt" through the whole one.
bool Motif::Correspond(std::string_view nom) const {
    return (pointEtoile_ && sansPointEtoile_.Correspond(nom)) || entier_.Correspond(nom);
}

// Stars, then an ending without '?'; or a final ".*" after stars alone,
// which takes every name.
void Motif::TrouveFin() {
    const Glob& g = pointEtoile_ ? sansPointEtoile_ : entier_;
    // Four characters fill the 32-bit value, and a '?' could not be tested by equality. "*.c.*" is
    // refused here, as it also takes names that do not end in ".c".
    parFin_ = g.etoile != Aucune && g.libre && g.fin.size() <= 4 && g.fin.find('?') == Aucune &&
              !(pointEtoile_ && !g.fin.empty());
    if (!parFin_) return;
    finPliee_ = FinPliee(g.fin);
    // An ending of two characters gives FFFF0000h. The empty one is set apart because a shift by
    // 32 bits is undefined.
    masqueFin_ = g.fin.empty() ? 0 : ~uint32_t{0} << (8 * (4 - g.fin.size()));
}

namespace {

void Pose32(FicheTrouvee& f, std::size_t position, uint32_t valeur) {
    for (std::size_t i = 0; i < 4; ++i) f[position + i] = static_cast<uint8_t>(valeur >> (8 * i));
}

void Pose64(FicheTrouvee& f, std::size_t position, uint64_t valeur) {
    Pose32(f, position, static_cast<uint32_t>(valeur));
    Pose32(f, position + 4, static_cast<uint32_t>(valeur >> 32));
}

// A zero-terminated text in a field of the record.
void PoseTexte(FicheTrouvee& f, std::size_t position, std::size_t place, std::string_view texte) {
    // The last byte of the field stays for the zero, which RemplitFiche's fill has already put
    // there; a longer text is cut.
    const std::size_t n = std::min(texte.size(), place - 1);
    std::copy_n(texte.begin(), n, f.begin() + static_cast<std::ptrdiff_t>(position));
}

// Read when the pattern takes the entry: ".." shows the directory itself
// where it has no parent to show.
FaitsEntree FaitsPoint(const Liste& liste, std::size_t p) {
    if (p == 1) {
        const FaitsEntree parent = liste.FaitsDe("..", false);
        if (parent.present) return parent;
    }
    return liste.FaitsDe(".", false);
}

bool Admise(const FaitsEntree& faits, uint16_t masque) {
    return faits.present && AttributsAdmis(faits.attributs, masque);
}

}  // namespace

bool CorrespondMotif(std::string_view motif, std::string_view nom) { return Motif(motif).Correspond(nom); }

bool AttributsAdmis(uint8_t attributs, uint16_t masque) {
    // The low byte can refuse an entry for these four bits alone, while the high byte may require
    // any bit. Mask 0 refuses a directory but takes an entry with none of the four.
    constexpr uint8_t Filtres = attribut::Cache | attribut::Systeme | attribut::Volume | attribut::Repertoire;
    const auto permis = static_cast<uint8_t>(masque), requis = static_cast<uint8_t>(masque >> 8);
    return (attributs & Filtres & ~permis) == 0 && (attributs & requis) == requis;
}

void RemplitFiche(FicheTrouvee& f, const FaitsEntree& faits, std::string_view nom, std::string_view alias) {
    f.fill(0);
    Pose32(f, fiche::Attributs, faits.attributs);
    Pose64(f, fiche::Creation, faits.ecriture);
    Pose64(f, fiche::Acces, faits.acces);
    Pose64(f, fiche::Ecriture, faits.ecriture);
    // The high half of the size comes first in the record, unlike the times.
    Pose32(f, fiche::TailleHaute, static_cast<uint32_t>(faits.taille >> 32));
    Pose32(f, fiche::TailleBasse, static_cast<uint32_t>(faits.taille));
    PoseTexte(f, fiche::NomLong, 260, nom);
    PoseTexte(f, fiche::NomCourt, 14, alias);
}

uint16_t Recherches::Premiere(std::shared_ptr<Liste> liste, bool points, std::string_view motif, uint16_t masque,
                              FicheTrouvee& f, uint16_t& poignee) {
    const auto libre = std::find_if(table_.begin(), table_.end(), [](const Recherche& r) { return !r.liste; });
    if (libre == table_.end()) return 0x04;
    Recherche& r = *libre;
    // Must come before the move, which leaves liste null.
    liste->PrepareRecherche();
    r.liste = std::move(liste);
    r.motif = std::make_unique<Motif>(motif);
    r.masque = masque;
    r.position = points ? 0 : 2;
    const uint16_t erreur = Avance(r, f);
    if (erreur != 0) {
        // A search without a first match frees its slot at once, since the caller gets no handle
        // to close.
        r = Recherche{};
        return erreur;
    }
    // Slot 0 gives handle 1, so 0 is never a valid handle.
    poignee = static_cast<uint16_t>(libre - table_.begin() + 1);
    return 0;
}

uint16_t Recherches::Suivante(uint16_t poignee, FicheTrouvee& f) {
    Recherche* r = Ouverte(poignee);
    // Reaching the end does not free the slot; Ferme does.
    return r == nullptr ? 0x06 : Avance(*r, f);
}

uint16_t Recherches::Ferme(uint16_t poignee) {
    Recherche* r = Ouverte(poignee);
    if (r == nullptr) return 0x06;
    *r = Recherche{};
    return 0;
}

Recherches::Recherche* Recherches::Ouverte(uint16_t poignee) {
    if (poignee < 1 || poignee > table_.size() || !table_[poignee - 1].liste) return nullptr;
    return &table_[poignee - 1];
}

// Walks on to the next entry that matches the pattern, still exists and
// passes the mask.
uint16_t Recherches::Avance(Recherche& r, FicheTrouvee& f) {
    Liste& liste = *r.liste;
    while (r.position < liste.Taille() + 2) {
        // Moved on before the tests, so a refused entry is not tried again and the next call
        // starts after the match.
        const std::size_t p = r.position++;
        if (p < 2) {
            const std::string_view nom = p == 0 ? "." : "..";
            if (!r.motif->Correspond(nom)) continue;
            const FaitsEntree faits = FaitsPoint(liste, p);
            if (!Admise(faits, r.masque)) continue;
            RemplitFiche(f, faits, nom, nom);
            return 0;
        }
        // The type that the listing gives sorts out most entries; the
        // facts read then decide.
        const Motif& motif = *r.motif;
        // The alias goes into the record but is not matched against the pattern.
        const bool pris = motif.ParFin() ? motif.CorrespondFin(liste.Fin(p - 2)) : motif.Correspond(liste.Dos(p - 2));
        if (!pris || !Admise(liste.Apercu(p - 2), r.masque)) continue;
        const FaitsEntree& faits = liste.Faits(p - 2);
        if (!Admise(faits, r.masque)) continue;
        RemplitFiche(f, faits, liste.Dos(p - 2), liste.Alias(p - 2));
        return 0;
    }
    // The record is left untouched.
    return 0x12;
}

}  // namespace pc
