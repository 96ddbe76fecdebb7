#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace bench {

// Times our side and its peer in turns within each iteration, each on its own clock: a busy machine slows
// both alike, so their ratio holds where separate benchmarks, run one after the other, drift apart. The
// side that runs first alternates from one iteration to the next, so neither always finds the caches as
// the other left them.
//
// Every iteration's pair is kept, and the report gives medians: an iteration in which the process lost
// its core (the machine is shared) is an outlier on one side only, which would move a mean but not a
// median. The space is taken when the timer is made, before the timed loop, so timing allocates nothing.
class PairedTimer {
public:
    explicit PairedTimer(const benchmark::State& state) {
        ours_.reserve(static_cast<std::size_t>(state.max_iterations));
        peer_.reserve(static_cast<std::size_t>(state.max_iterations));
    }

    template <class Ours, class Peer>
    void Time(Ours&& ours, Peer&& peer) {
        if (oursFirst_) {
            ours_.push_back(Timed(ours));
            peer_.push_back(Timed(peer));
        } else {
            peer_.push_back(Timed(peer));
            ours_.push_back(Timed(ours));
        }
        oursFirst_ = !oursFirst_;
    }

    // Counters "<ours>_<unit>/frame" and "<peer>_<unit>/frame", the median iteration of each side, and
    // "<ours>/<peer>", the median of the iterations' ratios. With --benchmark_repetitions each gets its
    // median and spread over the repetitions (see WithSpread).
    template <class Unit = std::nano>
    void Report(benchmark::State& state, const std::string& ours, const std::string& peer) const {
        const std::string unit = std::is_same_v<Unit, std::micro> ? "us" : "ns";
        const double toUnit = std::is_same_v<Unit, std::micro> ? 1e-3 : 1.0;
        std::vector<double> ratios;
        ratios.reserve(ours_.size());
        for (std::size_t i = 0; i < ours_.size(); ++i) {
            ratios.push_back(peer_[i] > 0 ? double(ours_[i]) / double(peer_[i]) : 0.0);
        }
        state.counters[ours + "_" + unit + "/frame"] = Median(ToDouble(ours_)) * toUnit;
        state.counters[peer + "_" + unit + "/frame"] = Median(ToDouble(peer_)) * toUnit;
        state.counters[ours + "/" + peer] = Median(std::move(ratios));
    }

private:
    using Clock = std::chrono::steady_clock;
    template <class Side>
    static std::int64_t Timed(Side& side) {
        const Clock::time_point t0 = Clock::now();
        side();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    }
    static std::vector<double> ToDouble(const std::vector<std::int64_t>& v) { return {v.begin(), v.end()}; }
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    }
    std::vector<std::int64_t> ours_;
    std::vector<std::int64_t> peer_;
    bool oursFirst_ = true;
};

// Adds the smallest and the largest repetition to the aggregates (beside mean, median, stddev and cv), so
// that with --benchmark_repetitions a report gives each median with its spread. Counters get them too.
// Use as ->Apply(bench::WithSpread).
inline void WithSpread(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });
}

}  // namespace bench
