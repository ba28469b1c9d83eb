// libFuzzer target: the TGA decoder on any bytes.
#include "Tga.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeTga({donnees, taille}));
    return 0;
}
