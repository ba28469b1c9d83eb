// libFuzzer target: the RAW decoder on any bytes.
#include "Raw.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeRaw({donnees, taille}));
    return 0;
}
