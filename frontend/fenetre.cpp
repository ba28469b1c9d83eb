#include "fenetre.h"

#include <cstdio>

namespace frontal {

int LanceFenetre(pc::Machine&, const Options&, Systeme) {
    std::fputs("vizlot: no window yet; use --headless\n", stderr);
    return 1;
}

}  // namespace frontal
