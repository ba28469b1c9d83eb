// libFuzzer target: the BMP decoder on any bytes.
#include "Bmp.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeBmp({donnees, taille}));
    return 0;
}
