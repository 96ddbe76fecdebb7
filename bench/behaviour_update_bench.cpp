// The engine's frame with 10,000 updating behaviours against a plain loop of virtual Update calls over the
// same behaviour objects: what the frame walk costs on top of the calls themselves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "paired_timer.hpp"

namespace {

constexpr int kBehaviours = 10000;
constexpr double kFrameSeconds = 1.0 / 60;

// A little work per frame, as a typical game behaviour does: keeps its own clock and moves its object.
class Drifter : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Drifter)

public:
    void Update() override {
        const float dt = GetTime().DeltaTime;
        elapsed_ += dt;
        engine::Object& o = Owner();
        engine::Vec3 p = o.LocalPosition();
        p.x += speed_ * dt;
        p.y = elapsed_;
        o.SetLocalPosition(p);
    }

    float Elapsed() const { return elapsed_; }

private:
    float elapsed_ = 0;
    float speed_ = 2;
};

// One object per behaviour, started and in the update list after the first frame. Built once and shared
// by both benchmarks, so both walk the very same instances in the same memory.
struct World {
    engine::Engine Engine{host::WithNullServices({}), engine::EngineConfig{}};
    std::vector<engine::Behaviour*> Behaviours;

    World() {
        Behaviours.reserve(kBehaviours);
        for (int i = 0; i < kBehaviours; ++i) {
            engine::Object& o = Engine.CreateObject("Drifting");
            Behaviours.push_back(o.AddComponent<Drifter>());
        }
        for (int warm = 0; warm < 10; ++warm) Engine.Tick(kFrameSeconds);
    }

    float Checksum() const {
        float sum = 0;
        for (engine::Behaviour* b : Behaviours) sum += static_cast<Drifter*>(b)->Elapsed();
        return sum;
    }
};

World& SharedWorld() {
    static World world;
    return world;
}

void Report(benchmark::State& state, std::uint64_t allocationsBefore, const World& world) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - allocationsBefore),
                           benchmark::Counter::kAvgIterations);
    state.counters["per_behaviour"] = benchmark::Counter(
        kBehaviours, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(world.Checksum());
}

// The whole frame: clocks, host pumps, starts, updates, and the empty routine, delayed-call, tween,
// late-update and destruction steps.
void BM_BehaviourUpdateEngineTick(benchmark::State& state) {
    World& world = SharedWorld();
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) world.Engine.Tick(kFrameSeconds);
    Report(state, before, world);
}
BENCHMARK(BM_BehaviourUpdateEngineTick);

// The same instances, called directly; they read the clock the last frame left (a 1/60 s step).
void BM_BehaviourUpdatePlainLoop(benchmark::State& state) {
    World& world = SharedWorld();
    const std::vector<engine::Behaviour*>& behaviours = world.Behaviours;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        for (engine::Behaviour* b : behaviours) b->Update();
        benchmark::ClobberMemory();
    }
    Report(state, before, world);
}
BENCHMARK(BM_BehaviourUpdatePlainLoop);

// Both walks in turns within each iteration, each timed apart (see PairedTimer).
void BM_BehaviourUpdatePaired(benchmark::State& state) {
    World& world = SharedWorld();
    const std::vector<engine::Behaviour*>& behaviours = world.Behaviours;
    bench::PairedTimer timer(state);
    for (auto _ : state) {
        timer.Time([&] { world.Engine.Tick(kFrameSeconds); },
                   [&] {
                       for (engine::Behaviour* b : behaviours) b->Update();
                       benchmark::ClobberMemory();
                   });
    }
    timer.Report<std::micro>(state, "engine", "plain");
    benchmark::DoNotOptimize(world.Checksum());
}
BENCHMARK(BM_BehaviourUpdatePaired)->Apply(bench::WithSpread);

}  // namespace
