/*
 * Reads the 256 palette entries back from the VGA DAC ports and keeps the one with the highest or
 * lowest component sum. Both public functions share one scan and differ in start value and
 * comparison.
 */
#include "Palette.h"

#include "plateforme.h"

namespace {

constexpr uint16_t MasquePixels = 0x3C6;
constexpr uint16_t IndexLecture = 0x3C7;
constexpr uint16_t Donnees = 0x3C9;

uint8_t Luminosite(uint8_t entree) {
    // The index goes first; three reads of the data port then give red, green and blue in turn.
    plateforme::EcritPort(IndexLecture, entree);
    const uint8_t rouge = plateforme::LitPort(Donnees);
    const uint8_t vert = plateforme::LitPort(Donnees);
    const uint8_t bleu = plateforme::LitPort(Donnees);
    // With 6-bit components the sum is at most 189 and fits a byte.
    return static_cast<uint8_t>(rouge + vert + bleu);
}

// Visits 0, 255, 254, ..., 1; an entry whose brightness Remplace() the
// best one's becomes the best.
template <typename Remplace>
uint8_t Extreme(uint8_t depart, Remplace remplace) {
    plateforme::EcritPort(MasquePixels, 0xFF);
    uint8_t meilleure = 0;
    uint8_t luminositeMeilleure = depart;
    uint8_t entree = 0;
    do {
        const uint8_t luminosite = Luminosite(entree);
        if (remplace(luminosite, luminositeMeilleure)) {
            meilleure = entree;
            luminositeMeilleure = luminosite;
        }
        // The unsigned step from 0 gives 255, and the loop ends on the return to 0.
        --entree;
    } while (entree != 0);
    return meilleure;
}

}  // namespace

uint8_t PlusClaire() {
    // Starting from 0 with >= makes entry 0 always replace the start value.
    return Extreme(0, [](uint8_t l, uint8_t meilleure) { return l >= meilleure; });
}

uint8_t PlusSombre() {
    return Extreme(0xFF, [](uint8_t l, uint8_t meilleure) { return l <= meilleure; });
}
