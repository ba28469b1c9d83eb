// An allocator for the viewer's large buffers (file bytes, pixels, alpha).
// They come from operator new; from 64 KB their fresh pages are mapped in
// one call, before they are written. Huge pages are not asked for: on a
// virtual machine that hands free memory back to its host, a fresh huge
// page after a pause cost about ten times a recycled one (0.6 or 5.8 ms
// for 6 MB), where small pages cost a steady 1.4 ms.
// A byte added with no value (resize(n), Octets(n)) is left as it is, as
// with new uint8_t[n]: the buffers are written whole right after. Where
// zeros are wanted, they are asked for (resize(n, 0)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace visionneuse {

void* AlloueGrand(std::size_t taille);
void LibereGrand(void* p, std::size_t taille) noexcept;

template <typename T>
struct GrandsTampons {
    using value_type = T;
    GrandsTampons() = default;
    template <typename U>
    GrandsTampons(const GrandsTampons<U>&) {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AlloueGrand(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { LibereGrand(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <typename U>
    bool operator==(const GrandsTampons<U>&) const {
        return true;
    }
};

using Octets = std::vector<uint8_t, GrandsTampons<uint8_t>>;

}  // namespace visionneuse
