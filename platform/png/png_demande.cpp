/*
 * Loads libpng at run time and offers its functions as a table of pointers. Png() returns null
 * when the library or one of the functions cannot be found, so callers must test it before use.
 */
#include "png_demande.h"

#include <dlfcn.h>

namespace png_demande {

namespace {

// # does not expand its argument, so PNG_DEMANDE_NOM passes the version macros through first and
// they arrive as numbers.
#define PNG_DEMANDE_TEXTE(x) #x
#define PNG_DEMANDE_NOM(dll, so) "libpng" PNG_DEMANDE_TEXTE(dll) ".so." PNG_DEMANDE_TEXTE(so)
// The soname of the libpng these headers are of: libpng16.so.16.
constexpr const char* Soname = PNG_DEMANDE_NOM(PNG_LIBPNG_VER_DLLNUM, PNG_LIBPNG_VER_SONUM);

template <typename F>
bool Trouve(void* bibliotheque, const char* nom, F& fonction) {
    fonction = reinterpret_cast<F>(dlsym(bibliotheque, nom));
    return fonction != nullptr;
}

const Fonctions* Charge() {
    void* b = dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (b == nullptr) return nullptr;
    static Fonctions f;
    // Stops at the first missing function. The library is not closed, which keeps the pointers in
    // f valid.
    const bool toutes = Trouve(b, "png_image_begin_read_from_memory", f.image_begin_read_from_memory) &&
                        Trouve(b, "png_image_finish_read", f.image_finish_read) &&
                        Trouve(b, "png_image_free", f.image_free) &&
                        Trouve(b, "png_create_write_struct", f.create_write_struct) &&
                        Trouve(b, "png_create_info_struct", f.create_info_struct) &&
                        Trouve(b, "png_destroy_write_struct", f.destroy_write_struct) &&
                        Trouve(b, "png_set_longjmp_fn", f.set_longjmp_fn) && Trouve(b, "png_init_io", f.init_io) &&
                        Trouve(b, "png_set_IHDR", f.set_IHDR) && Trouve(b, "png_write_info", f.write_info) &&
                        Trouve(b, "png_write_row", f.write_row) && Trouve(b, "png_write_end", f.write_end);
    return toutes ? &f : nullptr;
}

}  // namespace

const Fonctions* Png() {
    // Initialised once, even with several threads calling; a failed load is remembered too and not
    // tried again.
    static const Fonctions* const chargees = Charge();
    return chargees;
}

}  // namespace png_demande
