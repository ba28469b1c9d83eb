// The pictures of the viewed file's folder, in the list's order: the
// long-file-name searches (INT 21h 714Eh, 714Fh, 71A1h) of "*.bmp" to
// "*.tga", in the catalogue's order of extensions, each as DOS returns it,
// every picture however many. The folder is read the first time it is
// needed, not at the start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace visionneuse {

struct Fiche {
    std::string nom;        // the long name, CP437
    std::string ouverture;  // the name to open: the 8.3 alias, or the name itself
};

class Dossier {
public:
    // fichier: as given on the command tail, a name or a path.
    explicit Dossier(std::string fichier);

    const Fiche& Courante() const { return fiches_[courante_]; }
    // The current picture's name to open, with the path it was given with.
    std::string Chemin() const { return prefixe_ + Courante().ouverture; }
    // 1-based place of the current picture, and the number of pictures.
    std::size_t Place();
    std::size_t Nombre();
    // The picture before (-1) or after (+1) exists.
    bool AUnVoisin(int sens);
    void Avance(int sens);

private:
    void Lit();

    std::string prefixe_;  // the path up to the name
    std::vector<Fiche> fiches_;
    std::size_t courante_ = 0;
    bool lu_ = false;
};

// The given name matches an entry's long name or alias (ASCII case folded).
bool MemeNom(const std::string& donne, const Fiche& fiche);

}  // namespace visionneuse
