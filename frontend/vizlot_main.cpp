// vizlot: boots the virtual PC and runs the browser on it.
#include "Programme.h"
#include "lancement.h"

int main(int argc, char** argv) { return frontal::Lance(argc, argv, Programme); }
