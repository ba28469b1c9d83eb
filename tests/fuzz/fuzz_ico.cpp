// libFuzzer target: the ICO and CUR decoder on any bytes.
#include "Ico.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeIco({donnees, taille}));
    return 0;
}
