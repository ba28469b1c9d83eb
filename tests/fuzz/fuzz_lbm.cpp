// libFuzzer target: the LBM decoder on any bytes.
#include "Lbm.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeLbm({donnees, taille}));
    return 0;
}
