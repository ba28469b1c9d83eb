// The window's name for X11 clients that read WM_NAME alone (xdotool search
// --name, older window managers): SDL writes it as UTF8_STRING, which ICCCM
// does not allow there.
#pragma once

#include <string>

struct SDL_Window;

namespace frontal {

// Sets WM_NAME to the title as STRING (Latin-1) or, when the title holds a
// character Latin-1 lacks, COMPOUND_TEXT; nothing outside X11. Call after
// each SDL_SetWindowTitle.
void NommeFenetreX11(SDL_Window* fenetre, const std::string& titre);

}  // namespace frontal
