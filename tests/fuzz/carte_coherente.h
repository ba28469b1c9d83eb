// What the card-file reader's answers hold: an accepted card has rows that
// a VBE card could report and a text that reads back to the same card; a
// refusal names one line of the text, on one line.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fichier_carte.h"

namespace essai {

// "" when the card is sound, else what is wrong with it.
inline std::string Incoherence(const pc::CarteVbe& carte) {
    if (carte.memoireKo < 1 || carte.memoireKo > pc::TailleVideoMax / 1024) return "memory";
    if (carte.nbModes < 0 || carte.nbModes > pc::MaxModesCarte) return "mode count";
    if (carte.nbStatuts < 0 || carte.nbStatuts > pc::MaxStatutsImposes) return "status count";
    for (int i = 0; i < carte.nbModes; ++i) {
        const pc::ModeVbe& m = carte.modes[i];
        const std::string rang = "mode " + std::to_string(i) + ": ";
        if (m.numero < 0x100 || m.numero > 0x3FFF) return rang + "number";
        for (int j = 0; j < i; ++j) {
            if (carte.modes[j].numero == m.numero) return rang + "listed twice";
        }
        if (m.largeur == 0 || m.hauteur == 0) return rang + "size";
        if (m.granulariteKo != 0 && (m.granulariteKo > 64 || !std::has_single_bit(m.granulariteKo))) {
            return rang + "granularity";
        }
        if (m.octetsParLigne < pc::OctetsLigneMinimum(m.largeur, m.bits)) return rang + "bytes per line";
        if ((m.attributs & pc::attribut_mode::Supporte) && pc::OctetsTrame(m) > pc::OctetsMemoire(carte)) {
            return rang + "larger than the memory";
        }
    }
    pc::CarteVbe relue;
    std::string erreur;
    if (!pc::LitTexteCarte(pc::DecritCarte(carte), relue, erreur)) return "its own text is refused: " + erreur;
    if (!(relue == carte)) return "its own text reads back to another card";
    return "";
}

// "" when a refusal of a text is well formed, else what is wrong with it.
inline std::string RefusIncorrect(std::string_view texte, const std::string& erreur) {
    if (erreur.rfind("line ", 0) != 0 || erreur.find('\n') != std::string::npos) return "form: " + erreur;
    const long ligne = std::strtol(erreur.c_str() + 5, nullptr, 10);
    const long lignes = std::count(texte.begin(), texte.end(), '\n') + 1;
    if (ligne < 1 || ligne > lignes) return "no such line: " + erreur;
    return "";
}

}  // namespace essai
