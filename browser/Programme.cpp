#include "Programme.h"

#include "plateforme.h"

void Programme() { plateforme::TermineProcessus(0); }
