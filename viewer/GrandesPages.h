// An allocator for the viewer's large buffers (file bytes, pixels, alpha).
// A buffer of 2 MiB or more is mapped on its own, aligned to 2 MiB and
// marked for transparent huge pages: a fresh 6 MB picture then costs a few
// page faults instead of some 1,500, which is most of the time it takes
// to read, decode and show it. Smaller buffers come from operator new,
// their pages mapped in one call from 64 KB.
// Under AddressSanitizer every buffer comes from operator new, where it
// watches the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace visionneuse {

void* AlloueGrand(std::size_t taille);
void LibereGrand(void* p, std::size_t taille) noexcept;

template <typename T>
struct GrandesPages {
    using value_type = T;
    GrandesPages() = default;
    template <typename U>
    GrandesPages(const GrandesPages<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AlloueGrand(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { LibereGrand(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const GrandesPages<U>&) const {
        return true;
    }
};

using Octets = std::vector<uint8_t, GrandesPages<uint8_t>>;

}  // namespace visionneuse
