/*
 * Stores the title as WM_NAME in an ICCCM text encoding, through SDL's own X11 connection.
 */
#include "nom_x11.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace frontal {

void NommeFenetreX11(SDL_Window* fenetre, const std::string& titre) {
    SDL_SysWMinfo infos;
    SDL_VERSION(&infos.version);
    if (!SDL_GetWindowWMInfo(fenetre, &infos) || infos.subsystem != SDL_SYSWM_X11) return;
    Display* affichage = infos.info.x11.display;
    char* liste[] = {const_cast<char*>(titre.c_str())};
    XTextProperty nom{};
    // A positive result counts characters that could not be converted, but the property is still
    // made; only negatives fail.
    if (Xutf8TextListToTextProperty(affichage, liste, 1, XStdICCTextStyle, &nom) < Success) return;
    XSetWMName(affichage, infos.info.x11.window, &nom);
    XFree(nom.value);
    XFlush(affichage);
}

}  // namespace frontal
