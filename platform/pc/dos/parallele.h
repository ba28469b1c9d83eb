// Work on many entries split across the cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace pc {

class Reserve;

// Starts the pool's threads in the background, for work soon: all of
// them, or those that a Tranches(n, minimum) alone would take.
void PrepareParallele();
void PrepareParallele(std::size_t n, std::size_t minimum);

// f(debut, fin) called on consecutive runs that cover [0, n), each of at
// least minimum entries, by the threads of a pool kept for the process,
// from the start; the caller takes the runs left when it waits. Many may
// run at once, and f may start more. In the background (enFond), the pool
// takes a single run too.
class Tranches {
public:
    Tranches(std::size_t n, std::size_t minimum, std::function<void(std::size_t, std::size_t)> f, bool enFond = false);
    ~Tranches() { Attend(); }
    Tranches(const Tranches&) = delete;
    Tranches& operator=(const Tranches&) = delete;

    // Returns once every run is done.
    void Attend();

private:
    friend class Reserve;
    // Runs the next run not yet taken; false once all are taken.
    bool Prend();
    // The runs the pool may take.
    unsigned PourLaReserve() const { return enFond_ ? nombre_ : nombre_ - 1; }

    unsigned aides_ = 0;  // pool threads at work on it, under the pool's lock
    std::function<void(std::size_t, std::size_t)> f_;
    std::size_t n_;
    unsigned nombre_;  // of runs
    std::atomic<unsigned> prochaine_{0};
    bool enFond_;
    bool attendue_ = false;
};

// The same, the caller taking runs from the start and waiting for all.
void ParTranches(std::size_t n, std::size_t minimum, const std::function<void(std::size_t, std::size_t)>& f);

}  // namespace pc
