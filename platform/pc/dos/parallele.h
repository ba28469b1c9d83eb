// Work on many entries split across the cores.
#pragma once

#include <cstddef>
#include <functional>

namespace pc {

// Calls f(debut, fin) on consecutive runs that cover [0, n), each of at
// least minimum entries, in parallel threads; returns once all are done.
void ParTranches(std::size_t n, std::size_t minimum, const std::function<void(std::size_t, std::size_t)>& f);

}  // namespace pc
