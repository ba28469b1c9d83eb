#include "GrandesPages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace visionneuse {

namespace {

constexpr std::size_t GrandePage = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Tas = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Tas = true;
#else
constexpr bool Tas = false;
#endif
#else
constexpr bool Tas = false;
#endif

bool SurLeTas(std::size_t taille) { return Tas || taille < GrandePage; }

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

std::size_t Arrondi(std::size_t taille) { return (taille + GrandePage - 1) & ~(GrandePage - 1); }

}  // namespace

// Maps one huge page more than needed, then unmaps what lies before the
// first 2 MiB boundary and after the buffer.
void* AlloueGrand(std::size_t taille) {
    if (SurLeTas(taille)) {
        void* zone = ::operator new(taille);
        if (taille >= SeuilPrepare) PrepareEcriture(zone, taille);
        return zone;
    }
    if (taille > SIZE_MAX - 2 * GrandePage) throw std::bad_alloc();
    const std::size_t arrondie = Arrondi(taille), reservee = arrondie + GrandePage;
    void* zone = mmap(nullptr, reservee, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (zone == MAP_FAILED) throw std::bad_alloc();
    const auto debut = reinterpret_cast<std::uintptr_t>(zone);
    const std::uintptr_t aligne = (debut + GrandePage - 1) & ~(GrandePage - 1);
    if (aligne > debut) munmap(zone, aligne - debut);
    const std::size_t apres = debut + reservee - (aligne + arrondie);
    if (apres > 0) munmap(reinterpret_cast<void*>(aligne + arrondie), apres);
    madvise(reinterpret_cast<void*>(aligne), arrondie, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligne);
}

void LibereGrand(void* p, std::size_t taille) noexcept {
    if (SurLeTas(taille)) return ::operator delete(p);
    munmap(p, Arrondi(taille));
}

}  // namespace visionneuse
