#include "parallele.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pc {

namespace {

constexpr unsigned MaxFils = 8;

// Read once: the library reads it from /sys at every call.
unsigned Coeurs() {
    static const unsigned coeurs = std::clamp(std::thread::hardware_concurrency(), 1u, MaxFils);
    return coeurs;
}

}  // namespace

// Threads started once and kept for the whole process: a thread costs some
// tens of microseconds to start, a wake-up a few. They are never joined, and
// the pool is never destroyed, so that the process may end while they wait.
class Reserve {
public:
    static Reserve& Commune() {
        static Reserve* const reserve = new Reserve;
        return *reserve;
    }

    // glibc raises its thresholds for trimming and for mapping large blocks
    // as large blocks are freed, and keeps the free memory at the top of a
    // thread's heap below the first, which malloc_trim does not give back:
    // fixed at their default, the large temporaries of the threads' work
    // go back to the system as they are freed.
    Reserve() { mallopt(M_TRIM_THRESHOLD, 128 * 1024); }

    void Demarre(unsigned fils) {
        const std::lock_guard<std::mutex> verrou(garde_);
        Vise(fils);
    }

    // Threads for the runs of all the work waiting, but the caller's.
    void Ajoute(Tranches& t) {
        {
            const std::lock_guard<std::mutex> verrou(garde_);
            travaux_.push_back(&t);
            unsigned voulus = 0;
            for (const Tranches* u : travaux_) voulus += u->PourLaReserve();
            Vise(voulus);
        }
        travail_.notify_all();
    }

    // Once the caller has taken the runs left: no thread of the pool takes
    // t again, and those at work on it are done.
    void Termine(Tranches& t) {
        std::unique_lock<std::mutex> verrou(garde_);
        Retire(t);
        fin_.wait(verrou, [&] { return t.aides_ == 0; });
    }

private:
    void Retire(const Tranches& t) {
        const auto place = std::find(travaux_.begin(), travaux_.end(), &t);
        if (place != travaux_.end()) travaux_.erase(place);
    }

    // Under the lock: two callers at once (a listing's facts read while
    // its names are made) may each have a thread for each of their runs.
    void Vise(unsigned voulus) {
        cible_ = std::max(cible_, std::min(voulus, 2 * Coeurs() - 2));
        DemarreUn();
    }

    // Under the lock. The threads start one another, so that their start
    // costs the caller one thread's.
    void DemarreUn() {
        if (fils_ >= cible_ || demarrage_) return;
        if (fils_ == 0) sched_getaffinity(0, sizeof processeurs_, &processeurs_);
        demarrage_ = true;
        ++fils_;
        if (!LanceAilleurs()) std::thread([this] { Boucle(); }).detach();
    }

    // A new thread waits on its creator's processor until the creator
    // yields it (some milliseconds while it computes): it is started on
    // another, and takes the process's processors back at once.
    bool LanceAilleurs() {
        cpu_set_t ailleurs = processeurs_;
        const int ici = sched_getcpu();
        if (ici >= 0 && ici < CPU_SETSIZE) CPU_CLR(ici, &ailleurs);
        pthread_attr_t attributs;
        if (CPU_COUNT(&ailleurs) == 0 || pthread_attr_init(&attributs) != 0) return false;
        pthread_t fil;
        const bool lance = pthread_attr_setaffinity_np(&attributs, sizeof ailleurs, &ailleurs) == 0 &&
                           pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED) == 0 &&
                           pthread_create(&fil, &attributs, &Reserve::Depart, this) == 0;
        pthread_attr_destroy(&attributs);
        return lance;
    }

    static void* Depart(void* reserve) {
        auto& r = *static_cast<Reserve*>(reserve);
        pthread_setaffinity_np(pthread_self(), sizeof r.processeurs_, &r.processeurs_);
        r.Boucle();
        return nullptr;
    }

    void Boucle() {
        std::unique_lock<std::mutex> verrou(garde_);
        demarrage_ = false;
        DemarreUn();
        for (;;) {
            travail_.wait(verrou, [this] { return !travaux_.empty(); });
            Tranches& t = *travaux_.front();
            ++t.aides_;
            verrou.unlock();
            while (t.Prend()) {
            }
            verrou.lock();
            Retire(t);  // every run is taken
            if (--t.aides_ == 0) fin_.notify_all();
        }
    }

    std::mutex garde_;
    std::condition_variable travail_, fin_;
    std::deque<Tranches*> travaux_;
    unsigned fils_ = 0;
    unsigned cible_ = 0;       // threads wanted
    bool demarrage_ = false;   // a thread started is not yet running
    cpu_set_t processeurs_{};  // the process's, read before the first thread
};

namespace {

unsigned NombreTranches(std::size_t n, std::size_t minimum) {
    const std::size_t tranches = n / std::max<std::size_t>(minimum, 1);
    return static_cast<unsigned>(std::clamp<std::size_t>(tranches, 1, Coeurs()));
}

}  // namespace

// All the threads that two callers at once may have.
void PrepareParallele() {
    if (Coeurs() > 1) Reserve::Commune().Demarre(2 * Coeurs() - 2);
}

void PrepareParallele(std::size_t n, std::size_t minimum) {
    const unsigned tranches = NombreTranches(n, minimum);
    if (tranches > 1) Reserve::Commune().Demarre(tranches - 1);
}

Tranches::Tranches(std::size_t n, std::size_t minimum, std::function<void(std::size_t, std::size_t)> f, bool enFond)
    : f_(std::move(f)), n_(n), nombre_(NombreTranches(n, minimum)), enFond_(enFond && Coeurs() > 1) {
    if (PourLaReserve() > 0) Reserve::Commune().Ajoute(*this);
}

bool Tranches::Prend() {
    const unsigned k = prochaine_.fetch_add(1, std::memory_order_relaxed);
    if (k >= nombre_) return false;
    f_(n_ * k / nombre_, n_ * (k + 1) / nombre_);
    return true;
}

void Tranches::Attend() {
    if (attendue_) return;
    attendue_ = true;
    struct Fin {
        Tranches& t;
        ~Fin() {
            if (t.PourLaReserve() > 0) Reserve::Commune().Termine(t);
        }
    } fin{*this};
    while (Prend()) {
    }
}

void ParTranches(std::size_t n, std::size_t minimum, const std::function<void(std::size_t, std::size_t)>& f) {
    if (n / std::max<std::size_t>(minimum, 1) < 2) return f(0, n);
    Tranches(n, minimum, [&f](std::size_t debut, std::size_t fin) { f(debut, fin); }).Attend();
}

}  // namespace pc
