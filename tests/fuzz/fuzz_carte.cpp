// libFuzzer target: the card-file reader on any bytes. An accepted card is
// sound; a refusal names a line and leaves the card as it was.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "carte_coherente.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    pc::CarteVbe carte;
    std::string erreur;
    const bool lue = pc::LitTexteCarte(texte, carte, erreur);
    if (lue && !essai::Incoherence(carte).empty()) std::abort();
    if (!lue && (!essai::RefusIncorrect(texte, erreur).empty() || !(carte == pc::CarteVbe{}))) std::abort();
    return 0;
}
