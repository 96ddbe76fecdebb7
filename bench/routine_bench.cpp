// The engine's routines against bare coroutine handles: 10,000 endless loops resumed frame after frame, one
// benchmark per kind of wait (one frame, scaled seconds, real seconds, until a predicate) and one of the
// kinds mixed, each paired in the same run with its floor; and the cost of starting a routine once the
// frame pool is warm.
//
// The floor is what a game without a scheduler would write: one hand-written coroutine per routine, every
// one resumed every frame, each wait testing its own clock in the coroutine. It wakes in the same frames
// as the engine's routine (wakes/frame is the same on both sides).

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>
#include <exception>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "paired_timer.hpp"

namespace {

constexpr int kRoutines = 10000;
constexpr double kFrameSeconds = 1.0 / 60;

enum class Wait { OneFrame, ScaledSeconds, RealSeconds, Until, Mixed };

// 0.01 to 0.05 s: a timed wait ends one to three frames after it began.
float SecondsOf(int i) {
    return 0.01f * static_cast<float>(1 + i % 5);
}

// 1 to 3: a predicate wait ends on the next frame whose number this divides.
int PeriodOf(int i) {
    return 1 + i % 3;
}

// Owns one engine routine and one hand-written twin of it; each counts its wake-ups here.
class Waiter : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Waiter)

public:
    engine::Routine OneFrame() {
        for (;;) {
            co_await engine::NextFrame{};
            ++engineWakes_;
        }
    }
    engine::Routine Scaled(float seconds) {
        for (;;) {
            co_await engine::WaitSeconds{seconds};
            ++engineWakes_;
        }
    }
    engine::Routine Real(float seconds) {
        for (;;) {
            co_await engine::WaitRealSeconds{seconds};
            ++engineWakes_;
        }
    }
    engine::Routine Until(int period) {
        const engine::Time* clock = &GetTime();
        for (;;) {
            co_await engine::WaitUntil([clock, period] { return clock->FrameCount % period == 0; });
            ++engineWakes_;
        }
    }
    engine::Routine Mixed(float seconds) {
        for (;;) {
            co_await engine::NextFrame{};
            ++engineWakes_;
            co_await engine::WaitSeconds{seconds};
            ++engineWakes_;
            co_await engine::WaitRealSeconds{seconds};
            ++engineWakes_;
        }
    }

    std::int64_t EngineWakes() const { return engineWakes_; }
    std::int64_t& PlainWakes() { return plainWakes_; }

private:
    std::int64_t engineWakes_ = 0;
    std::int64_t plainWakes_ = 0;
};

// The least a coroutine can be: suspended at the start and at the end, resumed by whoever holds it.
struct PlainTask {
    struct promise_type {
        PlainTask get_return_object() {
            return PlainTask{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> Handle;
};

// The waiter's routines written for a caller that resumes them every frame: each timed wait tests its own
// clock, with the scheduler's tolerance, so it wakes in the same frames.
PlainTask PlainOneFrame(std::int64_t& wakes) {
    for (;;) {
        co_await std::suspend_always{};
        ++wakes;
    }
}

PlainTask PlainSeconds(const double& clock, std::int64_t& wakes, float seconds) {
    for (;;) {
        const double until = clock + seconds;
        do {
            co_await std::suspend_always{};
        } while (clock + 1e-6 < until);
        ++wakes;
    }
}

PlainTask PlainUntil(const engine::Time& clock, std::int64_t& wakes, int period) {
    for (;;) {
        do {
            co_await std::suspend_always{};
        } while (clock.FrameCount % period != 0);
        ++wakes;
    }
}

PlainTask PlainMixed(const engine::Time& clock, std::int64_t& wakes, float seconds) {
    for (;;) {
        co_await std::suspend_always{};
        ++wakes;
        const double until = clock.Time + seconds;
        do {
            co_await std::suspend_always{};
        } while (clock.Time + 1e-6 < until);
        ++wakes;
        const double untilReal = clock.UnscaledTime + seconds;
        do {
            co_await std::suspend_always{};
        } while (clock.UnscaledTime + 1e-6 < untilReal);
        ++wakes;
    }
}

// The walks are bound by memory, so where the frames sit matters as much as the scheduler's own work.
// Interleaved: each waiter's two coroutines are made right after its object, as a game starts routines
// from Awake or Start, so frames sit among objects. Packed: every object first, then the engine's frames
// back to back, then the hand-written ones.
enum class Layout { Interleaved, Packed };

// 10,000 waiters, one per object, each with one engine routine and its hand-written twin. The behaviours
// have no per-frame steps, so an engine frame is the routine walk plus the engine's fixed per-frame work.
// Built once per kind and layout and kept alive to the end, so that no world is made of frames another one
// gave back to the pool and each holds in whatever order the benchmarks run.
struct World {
    Wait Kind;
    engine::Engine Engine{host::WithNullServices({}), engine::EngineConfig{}};
    engine::Time PlainClock;
    std::vector<Waiter*> Waiters;
    std::vector<std::coroutine_handle<>> Plain;

    World(Wait kind, Layout layout) : Kind(kind) {
        Waiters.reserve(kRoutines);
        Plain.reserve(kRoutines);
        for (int i = 0; i < kRoutines; ++i) {
            Waiters.push_back(Engine.CreateObject("Waiting").AddComponent<Waiter>());
            if (layout == Layout::Interleaved) {
                StartEngineRoutine(i);
                StartPlainRoutine(i);
            }
        }
        if (layout == Layout::Packed) {
            for (int i = 0; i < kRoutines; ++i) StartEngineRoutine(i);
            for (int i = 0; i < kRoutines; ++i) StartPlainRoutine(i);
        }
        for (int warm = 0; warm < 10; ++warm) {
            Engine.Tick(kFrameSeconds);
            PlainFrame();
        }
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        for (std::coroutine_handle<> h : Plain) h.destroy();
    }

    void StartEngineRoutine(int i) {
        Waiter& w = *Waiters[static_cast<std::size_t>(i)];
        switch (Kind) {
            case Wait::OneFrame:
                w.StartRoutine(w.OneFrame());
                break;
            case Wait::ScaledSeconds:
                w.StartRoutine(w.Scaled(SecondsOf(i)));
                break;
            case Wait::RealSeconds:
                w.StartRoutine(w.Real(SecondsOf(i)));
                break;
            case Wait::Until:
                w.StartRoutine(w.Until(PeriodOf(i)));
                break;
            case Wait::Mixed:
                w.StartRoutine(w.Mixed(SecondsOf(i)));
                break;
        }
    }

    void StartPlainRoutine(int i) {
        std::int64_t& wakes = Waiters[static_cast<std::size_t>(i)]->PlainWakes();
        PlainTask t;
        switch (Kind) {
            case Wait::OneFrame:
                t = PlainOneFrame(wakes);
                break;
            case Wait::ScaledSeconds:
                t = PlainSeconds(PlainClock.Time, wakes, SecondsOf(i));
                break;
            case Wait::RealSeconds:
                t = PlainSeconds(PlainClock.UnscaledTime, wakes, SecondsOf(i));
                break;
            case Wait::Until:
                t = PlainUntil(PlainClock, wakes, PeriodOf(i));
                break;
            case Wait::Mixed:
                t = PlainMixed(PlainClock, wakes, SecondsOf(i));
                break;
        }
        t.Handle.resume();  // up to its first wait, as the engine's start does
        Plain.push_back(t.Handle);
    }

    // Advances the clock as Tick does, then resumes every handle.
    void PlainFrame() {
        const auto dt = static_cast<float>(kFrameSeconds);
        ++PlainClock.FrameCount;
        PlainClock.DeltaTime = PlainClock.UnscaledDeltaTime = dt;
        PlainClock.Time += dt;
        PlainClock.UnscaledTime += dt;
        for (std::coroutine_handle<> h : Plain) h.resume();
    }

    std::int64_t EngineWakes() const {
        std::int64_t n = 0;
        for (const Waiter* w : Waiters) n += w->EngineWakes();
        return n;
    }
    std::int64_t PlainWakes() const {
        std::int64_t n = 0;
        for (Waiter* w : Waiters) n += w->PlainWakes();
        return n;
    }
};

// Each world is a function's own static, made on first use, so that it is destroyed before what it was
// made with (the engine's own statics).
template <Wait kKind, Layout kLayout>
World& WorldOf() {
    static World world(kKind, kLayout);
    return world;
}

// Both walks in turns within each iteration, each timed apart (see PairedTimer): the engine's side is a
// whole Engine::Tick, so it also pays for the frame's other (empty) steps.
void BM_RoutinePaired(benchmark::State& state, World& (*worldOf)()) {
    World& world = worldOf();
    bench::PairedTimer timer(state);
    const std::int64_t engineBefore = world.EngineWakes();
    const std::int64_t plainBefore = world.PlainWakes();
    const std::uint64_t allocationsBefore = bench::AllocationCount();
    for (auto _ : state) timer.Time([&] { world.Engine.Tick(kFrameSeconds); }, [&] { world.PlainFrame(); });
    const std::uint64_t allocations = bench::AllocationCount() - allocationsBefore;
    timer.Report<std::micro>(state, "engine", "plain");
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["engine_wakes/frame"] = benchmark::Counter(
        static_cast<double>(world.EngineWakes() - engineBefore), benchmark::Counter::kAvgIterations);
    state.counters["plain_wakes/frame"] = benchmark::Counter(
        static_cast<double>(world.PlainWakes() - plainBefore), benchmark::Counter::kAvgIterations);
    state.counters["routines"] = static_cast<double>(world.Engine.Routines().Count());
    if (world.EngineWakes() - engineBefore != world.PlainWakes() - plainBefore) {
        state.SkipWithError("the engine's routines and their floor woke a different number of times");
    }
}

#define ROUTINE_PAIR(kind, layout)                                                             \
    BENCHMARK_CAPTURE(BM_RoutinePaired, kind##_##layout, &WorldOf<Wait::kind, Layout::layout>) \
        ->Apply(bench::WithSpread)
ROUTINE_PAIR(OneFrame, Interleaved);
ROUTINE_PAIR(ScaledSeconds, Interleaved);
ROUTINE_PAIR(RealSeconds, Interleaved);
ROUTINE_PAIR(Until, Interleaved);
ROUTINE_PAIR(Mixed, Interleaved);
ROUTINE_PAIR(OneFrame, Packed);
ROUTINE_PAIR(ScaledSeconds, Packed);
ROUTINE_PAIR(RealSeconds, Packed);
ROUTINE_PAIR(Until, Packed);
ROUTINE_PAIR(Mixed, Packed);
#undef ROUTINE_PAIR

class Starter : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Starter)

public:
    engine::Routine Instant() {
        ++runs_;
        co_return;
    }
    engine::Routine OneFrame() {
        ++runs_;
        co_await engine::NextFrame{};
        ++runs_;
    }
    engine::Routine Endless() {
        for (;;) {
            co_await engine::NextFrame{};
            ++runs_;
        }
    }

    std::int64_t Runs() const { return runs_; }

private:
    std::int64_t runs_ = 0;
};

enum class Ending { AtOnce, NextFrame, Stopped };
constexpr int kBatch = 64;

// Per iteration: 64 routines started on 64 behaviours (one each) and ended as `ending` says, then one
// frame, which resumes the waiting ones and compacts the scheduler's list. allocs/routine counts what the
// starts and stops allocate; allocs/frame what the frames do.
void BM_RoutineStart(benchmark::State& state, Ending ending) {
    engine::Engine eng(host::WithNullServices({}), engine::EngineConfig{});
    std::vector<Starter*> starters;
    for (int i = 0; i < kBatch; ++i) starters.push_back(eng.CreateObject("Starting").AddComponent<Starter>());
    std::vector<engine::RoutineId> ids(kBatch);
    std::uint64_t startAllocations = 0;
    std::uint64_t frameAllocations = 0;
    auto batch = [&] {
        const std::uint64_t beforeStarts = bench::AllocationCount();
        for (int i = 0; i < kBatch; ++i) {
            Starter& s = *starters[static_cast<std::size_t>(i)];
            switch (ending) {
                case Ending::AtOnce:
                    s.StartRoutine(s.Instant());
                    break;
                case Ending::NextFrame:
                    s.StartRoutine(s.OneFrame());
                    break;
                case Ending::Stopped:
                    ids[static_cast<std::size_t>(i)] = s.StartRoutine(s.Endless());
                    break;
            }
        }
        if (ending == Ending::Stopped) {
            for (int i = kBatch - 1; i >= 0; --i) {
                starters[static_cast<std::size_t>(i)]->StopRoutine(ids[static_cast<std::size_t>(i)]);
            }
        }
        const std::uint64_t beforeFrame = bench::AllocationCount();
        eng.Tick(kFrameSeconds);
        startAllocations += beforeFrame - beforeStarts;
        frameAllocations += bench::AllocationCount() - beforeFrame;
    };
    for (int warm = 0; warm < 10; ++warm) batch();
    startAllocations = frameAllocations = 0;
    for (auto _ : state) batch();
    state.counters["allocs/routine"] = benchmark::Counter(static_cast<double>(startAllocations) / kBatch,
                                                          benchmark::Counter::kAvgIterations);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(frameAllocations), benchmark::Counter::kAvgIterations);
    state.counters["per_routine"] = benchmark::Counter(
        kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["live"] = static_cast<double>(eng.Routines().Count());
    std::int64_t runs = 0;
    for (const Starter* s : starters) runs += s->Runs();
    benchmark::DoNotOptimize(runs);
}
BENCHMARK_CAPTURE(BM_RoutineStart, AtOnce, Ending::AtOnce);
BENCHMARK_CAPTURE(BM_RoutineStart, NextFrame, Ending::NextFrame);
BENCHMARK_CAPTURE(BM_RoutineStart, Stopped, Ending::Stopped);

}  // namespace
