// The keyboard, one key at a time.
#pragma once

#include <cstdint>

// Waits for a key. A key with a character gives the character's code; a
// key without one gives its scan code OR 80h.
uint8_t LitTouche();
