// libFuzzer target: the PCX decoder on any bytes.
#include "Pcx.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodePcx({donnees, taille}));
    return 0;
}
