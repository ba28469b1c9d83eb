// The Enter action: a directory becomes current and is shown; an image
// file is shown by the viewer program, run as a child.
#pragma once

#include <cstdint>

#include "Chaine.h"

extern const Chaine CheminVisionneuse;
extern uint16_t ErreurExec;
extern uint8_t CodeSortie;
extern Chaine Tampon;

// Ends the program with the fatal screen when the viewer is not there.
void VerifieVisionneuse();
void OuvreChoix();
void LanceVisionneuse(Chaine nom);

// The command tail for the viewer: the name, quoted when it holds a space,
// then " /p"; empty when the name does not fit whole in 126 characters.
Chaine QueueCommande(const Chaine& nom);
