// libpng, loaded at its first use rather than at each start: the viewer
// starts at every Enter, and few of its runs decode or write a PNG. It is
// Debian's shared library all the same, found by its soname.
#pragma once

#include <png.h>

namespace png_demande {

struct Fonctions {
    decltype(&png_image_begin_read_from_memory) image_begin_read_from_memory;
    decltype(&png_image_finish_read) image_finish_read;
    decltype(&png_image_free) image_free;
    decltype(&png_create_write_struct) create_write_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_write_struct) destroy_write_struct;
    decltype(&png_set_longjmp_fn) set_longjmp_fn;
    decltype(&png_init_io) init_io;
    decltype(&png_set_IHDR) set_IHDR;
    decltype(&png_write_info) write_info;
    decltype(&png_write_row) write_row;
    decltype(&png_write_end) write_end;
};

// The library's functions, loaded once; null when it cannot be loaded.
const Fonctions* Png();

}  // namespace png_demande
