// The fatal error screens: on a cleared text screen, the operation under
// way, the cause and, for ErreurFatale2, a detail; then exit code 1.
#pragma once

#include "Chaine.h"

// Contexte reads after "Erreur lors de " (at most 63 characters shown);
// Message is the cause (at most 76).
[[noreturn]] void ErreurFatale(Chaine Contexte, Chaine Message);
// Detail is shown in parentheses (at most 76 characters).
[[noreturn]] void ErreurFatale2(Chaine Contexte, Chaine Message, Chaine Detail);
