// Built in the system's include context: the seam and the system's own
// headers are there.
#include "Vesa2.h"
#include "plateforme.h"

plateforme::Registres Essai() { return {}; }
