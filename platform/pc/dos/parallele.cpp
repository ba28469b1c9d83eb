/*
 * Cuts a range into near-equal runs, the calling thread taking the first.
 */
#include "parallele.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pc {

namespace {

constexpr unsigned MaxFils = 8;

}  // namespace

void ParTranches(std::size_t n, std::size_t minimum, const std::function<void(std::size_t, std::size_t)>& f) {
    // hardware_concurrency may return 0, hence the lower bound.
    const unsigned coeurs = std::clamp(std::thread::hardware_concurrency(), 1u, MaxFils);
    const auto fils = static_cast<unsigned>(std::clamp<std::size_t>(n / std::max<std::size_t>(minimum, 1), 1, coeurs));
    std::vector<std::thread> aides;
    // 10 entries on 3 threads give the runs 0-3, 3-6 and 6-10.
    for (unsigned k = 1; k < fils; ++k) aides.emplace_back(f, n * k / fils, n * (k + 1) / fils);
    f(0, n / fils);
    for (std::thread& t : aides) t.join();
}

}  // namespace pc
