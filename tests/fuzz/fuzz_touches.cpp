// libFuzzer target: --keys parsing on any text. A list is accepted with at
// most the machine's number of keys, each a known code, or refused with a
// message; parsing it twice gives the same keys.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine.h"
#include "options.h"

namespace {

bool Analyse(const std::string& liste, frontal::Options& options, std::string& erreur) {
    std::string programme = "vizlot", option = "--keys", valeur = liste;
    char* argv[] = {programme.data(), option.data(), valeur.data(), nullptr};
    return frontal::AnalyseOptions(3, argv, options, erreur);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    const std::string liste(reinterpret_cast<const char*>(donnees), taille);
    frontal::Options options, encore;
    std::string erreur, autre;
    const bool acceptee = Analyse(liste, options, erreur);
    if (acceptee != erreur.empty() || acceptee != Analyse(liste, encore, autre)) std::abort();
    if (!acceptee) return 0;
    if (options.touches.empty() || options.touches.size() > pc::EtatFrontalPartage::MaxTouches) std::abort();
    if (options.touches != encore.touches) std::abort();
    return 0;
}
