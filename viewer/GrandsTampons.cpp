#include "GrandsTampons.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace visionneuse {

namespace {

// From this size a buffer from operator new is mostly fresh pages, which
// are written right after: they are mapped in one call rather than by a
// fault each.
constexpr std::size_t SeuilPrepare = std::size_t{64} << 10;

void PrepareEcriture(void* zone, std::size_t taille) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto debut = reinterpret_cast<std::uintptr_t>(zone);
    const std::uintptr_t premiere = (debut + page - 1) & ~(page - 1), fin = (debut + taille) & ~(page - 1);
    if (fin > premiere) madvise(reinterpret_cast<void*>(premiere), fin - premiere, MADV_POPULATE_WRITE);
}

}  // namespace

void* AlloueGrand(std::size_t taille) {
    void* zone = ::operator new(taille);
    if (taille >= SeuilPrepare) PrepareEcriture(zone, taille);
    return zone;
}

void LibereGrand(void* p, std::size_t) noexcept { ::operator delete(p); }

}  // namespace visionneuse
