// Palette: the brightest and the darkest of the 256 DAC entries, by the
// sum of their three components.
#pragma once

#include <cstdint>

// Among equal entries the last visited wins (order 0, 255, 254, ..., 1).
uint8_t PlusClaire();
uint8_t PlusSombre();
