// The engine's routines against bare coroutine handles: 10,000 endless loops of mixed waits resumed frame
// after frame, and the cost of starting a routine once the frame pool is warm.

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

// 0.01 to 0.05 s: a timed wait ends one to three frames after it began.
float WaitOf(int i) {
    return 0.01f * static_cast<float>(1 + i % 5);
}

// Owns one engine routine and one hand-written twin of it; each counts its wake-ups here.
class Waiter : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Waiter)

public:
    engine::Routine Loop(float seconds) {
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

// Waiter::Loop written for a caller that resumes it every frame: each wait tests its own clock, with the
// scheduler's tolerance, so it wakes in the same frames.
PlainTask PlainLoop(const engine::Time& time, std::int64_t& wakes, float seconds) {
    for (;;) {
        co_await std::suspend_always{};
        ++wakes;
        const double until = time.Time + seconds;
        do {
            co_await std::suspend_always{};
        } while (time.Time + 1e-6 < until);
        ++wakes;
        const double untilReal = time.UnscaledTime + seconds;
        do {
            co_await std::suspend_always{};
        } while (time.UnscaledTime + 1e-6 < untilReal);
        ++wakes;
    }
}

// The walks are bound by memory, so where the frames sit matters more than the scheduler's own work.
// Interleaved: each waiter's two coroutines are made right after its object, as a game starts routines
// from Awake or Start, so frames sit among objects. Packed: every object first, then the engine's frames
// back to back, then the hand-written ones.
enum class Layout { Interleaved, Packed };

// 10,000 waiters, one per object, each with one engine routine and its hand-written twin. The behaviours
// have no per-frame steps, so an engine frame is the routine walk plus the engine's fixed per-frame work.
// Built once per layout and kept alive to the end, so that no world is made of frames another one gave
// back to the pool and each layout holds in whatever order the benchmarks run.
struct World {
    engine::Engine Engine{host::WithNullServices({}), engine::EngineConfig{}};
    engine::Time PlainClock;
    std::vector<Waiter*> Waiters;
    std::vector<std::coroutine_handle<>> Plain;

    explicit World(Layout layout) {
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
        w.StartRoutine(w.Loop(WaitOf(i)));
    }

    void StartPlainRoutine(int i) {
        PlainTask t = PlainLoop(PlainClock, Waiters[static_cast<std::size_t>(i)]->PlainWakes(), WaitOf(i));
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

World& WorldFor(Layout layout) {
    if (layout == Layout::Interleaved) {
        static World interleaved(Layout::Interleaved);
        return interleaved;
    }
    static World packed(Layout::Packed);
    return packed;
}

void Report(benchmark::State& state, std::uint64_t allocationsBefore, std::int64_t wakesBefore,
            std::int64_t wakesAfter) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                           benchmark::Counter::kAvgIterations);
    state.counters["per_routine"] = benchmark::Counter(
        kRoutines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["wakes/frame"] =
        benchmark::Counter(static_cast<double>(wakesAfter - wakesBefore), benchmark::Counter::kAvgIterations);
}

// Resumed by the engine's scheduler, through whole frames of Engine::Tick.
void BM_RoutineEngineTick(benchmark::State& state, Layout layout) {
    World& world = WorldFor(layout);
    const std::int64_t wakesBefore = world.EngineWakes();
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) world.Engine.Tick(kFrameSeconds);
    Report(state, before, wakesBefore, world.EngineWakes());
    state.counters["routines"] = static_cast<double>(world.Engine.Routines().Count());
}

// The hand-written twins as bare handles, every one resumed every frame.
void BM_RoutinePlainHandles(benchmark::State& state, Layout layout) {
    World& world = WorldFor(layout);
    const std::int64_t wakesBefore = world.PlainWakes();
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) world.PlainFrame();
    Report(state, before, wakesBefore, world.PlainWakes());
}

// Both walks in turns within each iteration, each timed apart (see PairedTimer).
void BM_RoutinePaired(benchmark::State& state, Layout layout) {
    World& world = WorldFor(layout);
    bench::PairedTimer timer;
    for (auto _ : state) timer.Time([&] { world.Engine.Tick(kFrameSeconds); }, [&] { world.PlainFrame(); });
    timer.Report(state, "engine", "plain");
}

// Each layout's pair side by side.
BENCHMARK_CAPTURE(BM_RoutineEngineTick, Interleaved, Layout::Interleaved);
BENCHMARK_CAPTURE(BM_RoutinePlainHandles, Interleaved, Layout::Interleaved);
BENCHMARK_CAPTURE(BM_RoutinePaired, Interleaved, Layout::Interleaved);
BENCHMARK_CAPTURE(BM_RoutineEngineTick, Packed, Layout::Packed);
BENCHMARK_CAPTURE(BM_RoutinePlainHandles, Packed, Layout::Packed);
BENCHMARK_CAPTURE(BM_RoutinePaired, Packed, Layout::Packed);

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
