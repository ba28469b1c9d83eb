#include "Programme.h"

#include "plateforme.h"

uint8_t Touche;

void Programme() { plateforme::TermineProcessus(0); }
