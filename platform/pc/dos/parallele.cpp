#include "parallele.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pc {

namespace {

constexpr unsigned MaxFils = 8;

// Read once: the library reads it from /sys at every call.
unsigned Coeurs() {
    static const unsigned coeurs = std::clamp(std::thread::hardware_concurrency(), 1u, MaxFils);
    return coeurs;
}

}  // namespace

void ParTranches(std::size_t n, std::size_t minimum, const std::function<void(std::size_t, std::size_t)>& f) {
    const std::size_t tranches = n / std::max<std::size_t>(minimum, 1);
    if (tranches < 2) return f(0, n);
    const auto fils = static_cast<unsigned>(std::min<std::size_t>(tranches, Coeurs()));
    std::vector<std::thread> aides;
    for (unsigned k = 1; k < fils; ++k) aides.emplace_back(f, n * k / fils, n * (k + 1) / fils);
    f(0, n / fils);
    for (std::thread& t : aides) t.join();
}

}  // namespace pc
