// Back to the 80x25 colour text mode.
#pragma once

// BIOS mode 3: clears the screen and puts the cursor at the top-left
// corner. The console's Attribut is left as it is.
void ModeTexte();
