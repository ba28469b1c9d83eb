// libFuzzer target: the GIF decoder on any bytes.
#include "Gif.h"
#include "fuzz_commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) {
    VerifieDecodage(visionneuse::DecodeGif({donnees, taille}));
    return 0;
}
