/*
 * Lists a folder's pictures through DOS long-name searches, one per decodable extension, and keeps
 * a current position among them. Cherche places the pattern in the transfer buffer, Appel runs
 * each call and copies the record out, and Ajoute turns it into a Fiche. Dossier starts with the
 * given name as its sole entry; the methods that count or move call Lit first, which swaps in the
 * full list if that name is in it.
 */
#include "Dossier.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Decodeur.h"
#include "plateforme.h"

namespace visionneuse {

namespace {

using plateforme::Registres;

constexpr uint16_t MasqueRecherche = 0x17;  // read-only, hidden, system, directory
constexpr uint32_t AttributRepertoire = 0x10;

// The find record's fields, and where pattern and record go in the
// transfer buffer.
constexpr std::size_t TailleFiche = 318, PlaceNom = 44, TailleNom = 260, PlaceAlias = 304, TailleAlias = 14;
constexpr uint16_t PlaceMotif = 0x000, PlaceEnregistrement = 0x200;
// Pattern and its final zero fill at most the 512 bytes before the record.
constexpr std::size_t TailleMotif = 0x200;

plateforme::Lointain Transfert(uint16_t place) {
    const plateforme::Lointain t = plateforme::TamponTransfert();
    return {t.segment, static_cast<uint16_t>(t.offset + place)};
}

// strnlen stops at the field's end when no zero byte closes the name.
std::string Asciiz(const uint8_t* octets, std::size_t taille) {
    return std::string(reinterpret_cast<const char*>(octets), strnlen(reinterpret_cast<const char*>(octets), taille));
}

// 714Eh or 714Fh with the record at ES:DI; the record, or nothing at the
// end of the search.
bool Appel(Registres& r, uint8_t (&fiche)[TailleFiche]) {
    r.es(Transfert(PlaceEnregistrement).segment);
    r.di(Transfert(PlaceEnregistrement).offset);
    r.si(0);
    // Carry is set beforehand so that a DOS without this function, leaving the flags alone, reads
    // as a failure.
    r.retenue(true);
    plateforme::Interruption(0x21, r);
    if (r.retenue()) return false;
    plateforme::CopieDepuisTransfert(PlaceEnregistrement, fiche, sizeof fiche);
    return true;
}

void Ajoute(const uint8_t (&fiche)[TailleFiche], std::vector<Fiche>& fiches) {
    uint32_t attributs;
    std::memcpy(&attributs, fiche, sizeof attributs);
    // The search mask lets directories through, so one named like "x.bmp" is dropped here.
    if ((attributs & AttributRepertoire) != 0) return;
    Fiche f{Asciiz(fiche + PlaceNom, TailleNom), Asciiz(fiche + PlaceAlias, TailleAlias)};
    if (f.ouverture.empty()) f.ouverture = f.nom;
    if (!f.nom.empty()) fiches.push_back(std::move(f));
}

void Cherche(const std::string& motif, std::vector<Fiche>& fiches) {
    if (motif.size() >= TailleMotif) return;
    plateforme::CopieVersTransfert(PlaceMotif, motif.c_str(), motif.size() + 1);
    Registres r;
    r.ax(0x714E);
    r.cx(MasqueRecherche);
    r.ds(Transfert(PlaceMotif).segment);
    r.dx(Transfert(PlaceMotif).offset);
    uint8_t fiche[TailleFiche];
    if (!Appel(r, fiche)) return;
    // The handle must be taken now: the loop resets the registers, and both the next calls and the
    // closing one need it.
    const uint16_t poignee = r.ax();
    do {
        Ajoute(fiche, fiches);
        r = Registres{};
        r.ax(0x714F);
        r.bx(poignee);
    } while (Appel(r, fiche));
    // Reached only after a successful first call, so there is a handle to close.
    r = Registres{};
    r.ax(0x71A1);
    r.bx(poignee);
    plateforme::Interruption(0x21, r);
}

// ASCII only: accented CP437 letters must match byte for byte.
char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Egaux(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Minuscule(x) == Minuscule(y); });
}

}  // namespace

bool MemeNom(const std::string& donne, const Fiche& fiche) {
    return Egaux(donne, fiche.nom) || Egaux(donne, fiche.ouverture);
}

Dossier::Dossier(std::string fichier) {
    const std::size_t fin = fichier.find_last_of(":\\/");
    // "C:\IMG\A.BMP" splits into "C:\IMG\" and "A.BMP"; "C:A.BMP" keeps "C:" as its prefix.
    prefixe_ = fin == std::string::npos ? std::string() : fichier.substr(0, fin + 1);
    fiches_.push_back({fichier.substr(prefixe_.size()), fichier.substr(prefixe_.size())});
}

// The folder's pictures, the given one found among them by its long name
// or its alias; a name the searches do not give stays alone.
void Dossier::Lit() {
    if (lu_) return;
    // Set before searching, so a search that finds nothing is not repeated.
    lu_ = true;
    std::vector<Fiche> fiches;
    for (const std::string& extension : ExtensionsDecodees()) Cherche(prefixe_ + "*." + extension, fiches);
    const std::string donne = fiches_.front().nom;
    const auto trouvee = std::find_if(fiches.begin(), fiches.end(), [&](const Fiche& f) { return MemeNom(donne, f); });
    if (trouvee == fiches.end()) return;
    // The index is worked out before the move, while fiches still holds the entries.
    courante_ = static_cast<std::size_t>(trouvee - fiches.begin());
    fiches_ = std::move(fiches);
}

std::size_t Dossier::Place() {
    Lit();
    return courante_ + 1;
}

std::size_t Dossier::Nombre() {
    Lit();
    return fiches_.size();
}

bool Dossier::AUnVoisin(int sens) {
    Lit();
    // Adding 1 on the left avoids size() - 1, which would wrap on an empty list.
    return sens < 0 ? courante_ > 0 : courante_ + 1 < fiches_.size();
}

void Dossier::Avance(int sens) {
    // At either end the position stays put; there is no wrap-around.
    if (AUnVoisin(sens)) courante_ = sens < 0 ? courante_ - 1 : courante_ + 1;
}

}  // namespace visionneuse
