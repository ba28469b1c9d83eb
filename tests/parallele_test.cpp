// Work split across the pool's threads: every entry once, in consecutive
// runs, whoever calls and however many call at once.
#include "parallele.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The runs a call made, checked to cover [0, n) once, each of at least
// minimum entries when the work was split.
class Couverture {
public:
    explicit Couverture(std::size_t n) : vus_(n) {}

    void Note(std::size_t debut, std::size_t fin) {
        for (std::size_t i = debut; i < fin; ++i) vus_[i].fetch_add(1);
        const std::lock_guard<std::mutex> verrou(garde_);
        tranches_.emplace_back(debut, fin);
    }

    void Verifie(std::size_t minimum) {
        for (std::size_t i = 0; i < vus_.size(); ++i) ASSERT_EQ(vus_[i].load(), 1) << "entry " << i;
        if (tranches_.size() < 2) return;
        for (const auto& [debut, fin] : tranches_) EXPECT_GE(fin - debut, minimum) << debut;
    }

    std::size_t Tranches() const { return tranches_.size(); }

private:
    std::vector<std::atomic<int>> vus_;
    std::mutex garde_;
    std::vector<std::pair<std::size_t, std::size_t>> tranches_;
};

TEST(Parallele, EveryEntryOnceInRunsOfAtLeastTheMinimum) {
    struct Cas {
        std::size_t n, minimum;
    };
    for (const Cas c : {Cas{0, 1}, Cas{1, 1}, Cas{5, 0}, Cas{7, 4}, Cas{8, 4}, Cas{1000, 128}, Cas{100'000, 1024}}) {
        Couverture couverture(c.n);
        pc::ParTranches(c.n, c.minimum, [&](std::size_t debut, std::size_t fin) { couverture.Note(debut, fin); });
        SCOPED_TRACE(testing::Message() << c.n << " by " << c.minimum);
        couverture.Verifie(c.minimum);
        if (c.n < 2 * c.minimum) {
            EXPECT_LE(couverture.Tranches(), 1u);
        }
    }
}

// Work started, something else done meanwhile, then waited for.
TEST(Parallele, WorkStartedEarlyIsWholeOnceWaitedFor) {
    Couverture couverture(5000);
    {
        pc::Tranches travail(5000, 100, [&](std::size_t debut, std::size_t fin) { couverture.Note(debut, fin); });
        Couverture ailleurs(3000);
        pc::ParTranches(3000, 100, [&](std::size_t debut, std::size_t fin) { ailleurs.Note(debut, fin); });
        ailleurs.Verifie(100);
        travail.Attend();
        couverture.Verifie(100);
    }
    // Waited for by its end alone.
    Couverture seule(4000);
    {
        pc::Tranches travail(4000, 100, [&](std::size_t debut, std::size_t fin) { seule.Note(debut, fin); });
    }
    seule.Verifie(100);
}

// Callers on several threads at once, each run of theirs splitting work
// again: nothing waits for ever and every entry is seen once.
TEST(Parallele, ManyCallersAndNestedCallsAllFinish) {
    constexpr std::size_t Appelants = 6, Externes = 64, Internes = 2000;
    std::vector<std::vector<std::atomic<int>>> vus(Appelants);
    for (auto& v : vus) v = std::vector<std::atomic<int>>(Externes * Internes);
    std::vector<std::thread> appelants;
    for (std::size_t a = 0; a < Appelants; ++a) {
        appelants.emplace_back([&, a] {
            for (int tour = 0; tour < 5; ++tour) {
                pc::ParTranches(Externes, 4, [&](std::size_t debut, std::size_t fin) {
                    for (std::size_t e = debut; e < fin; ++e) {
                        pc::ParTranches(Internes, 250, [&](std::size_t d, std::size_t f) {
                            for (std::size_t i = d; i < f; ++i) vus[a][e * Internes + i].fetch_add(1);
                        });
                    }
                });
            }
        });
    }
    for (std::thread& t : appelants) t.join();
    for (std::size_t a = 0; a < Appelants; ++a) {
        for (std::size_t i = 0; i < vus[a].size(); ++i) ASSERT_EQ(vus[a][i].load(), 5) << a << ' ' << i;
    }
}

// The pool's threads start away from their creator's processor, then may
// run on every processor of the process again. The caller's run waits for
// one of the pool's, so that the pool must take part.
TEST(Parallele, PoolThreadsKeepTheProcessorsOfTheProcess) {
    cpu_set_t processus;
    ASSERT_EQ(sched_getaffinity(0, sizeof processus, &processus), 0);
    if (CPU_COUNT(&processus) < 2 || std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    std::mutex garde;
    std::condition_variable vu;
    std::vector<cpu_set_t> masques;
    const auto appelant = std::this_thread::get_id();
    pc::PrepareParallele(1000, 128);
    pc::ParTranches(1024, 128, [&](std::size_t, std::size_t) {
        cpu_set_t fil;
        sched_getaffinity(0, sizeof fil, &fil);
        std::unique_lock<std::mutex> verrou(garde);
        if (std::this_thread::get_id() != appelant) {
            masques.push_back(fil);
            vu.notify_all();
        } else {
            vu.wait_for(verrou, std::chrono::seconds(30), [&] { return !masques.empty(); });
        }
    });
    ASSERT_FALSE(masques.empty());
    for (const cpu_set_t& fil : masques) EXPECT_TRUE(CPU_EQUAL(&fil, &processus));
}

}  // namespace
