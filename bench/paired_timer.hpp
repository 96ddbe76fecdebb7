#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <type_traits>

namespace bench {

// Times our side and its peer in turns within each iteration, each on its own clock: a busy machine slows
// both alike, so their ratio holds where separate benchmarks, run one after the other, drift apart.
class PairedTimer {
public:
    template <class Ours, class Peer>
    void Time(Ours&& ours, Peer&& peer) {
        const Clock::time_point t0 = Clock::now();
        ours();
        const Clock::time_point t1 = Clock::now();
        peer();
        peer_ += Clock::now() - t1;
        ours_ += t1 - t0;
    }

    // Counters "<ours>_<unit>/frame", "<peer>_<unit>/frame" and "<ours>/<peer>".
    template <class Unit = std::nano>
    void Report(benchmark::State& state, const std::string& ours, const std::string& peer) const {
        const std::string unit = std::is_same_v<Unit, std::micro> ? "us" : "ns";
        const double o = std::chrono::duration<double, Unit>(ours_).count();
        const double p = std::chrono::duration<double, Unit>(peer_).count();
        state.counters[ours + "_" + unit + "/frame"] =
            benchmark::Counter(o, benchmark::Counter::kAvgIterations);
        state.counters[peer + "_" + unit + "/frame"] =
            benchmark::Counter(p, benchmark::Counter::kAvgIterations);
        state.counters[ours + "/" + peer] = o / p;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration ours_{};
    Clock::duration peer_{};
};

}  // namespace bench
