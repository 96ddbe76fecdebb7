// The whole frame of a level in steady play: the test level with the real hero (ZemkoController and its
// animator, the follow camera, the timer, movers on tweens, the level flow's routines) plus 300 dynamic
// and 200 static bodies, played through Engine::Tick with the stick held and the view turning.

#include <benchmark/benchmark.h>

#include <cmath>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/register_game.hpp"
#include "platform/headless/headless_host.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Level {
    platform::HeadlessHost host;
    engine::Engine engine{host.Services(), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};

    Level() {
        game::RegisterGame(engine.Classes());
        if (!engine.LoadSceneNow("GameplayTest")) return;
        engine::Object& props = engine.CreateObject("BenchProps");
        for (int i = 0; i < 200; ++i) {  // pillars around the play area
            engine::Object& o = engine.CreateObject("Static", &props);
            o.SetPosition({-30.0f + float(i % 20) * 3.0f, 0.5f, 40.0f + float(i / 20) * 3.0f});
            o.AddComponent<engine::BoxCollider>();
        }
        for (int i = 0; i < 300; ++i) {  // loose boxes that settle on the ground
            engine::Object& o = engine.CreateObject("Dynamic", &props);
            o.SetPosition({-30.0f + float(i % 20) * 3.0f, 1.0f + float(i / 100), 30.0f + float((i / 20) % 5) * 2.0f});
            o.AddComponent<engine::BoxCollider>();
            o.AddComponent<engine::Rigidbody>();
        }
        engine.ClickButton("Canvas/CinematicPanel/Skip");
        for (int i = 0; i < 600; ++i) Frame(i);  // count-down over, hero walking, boxes at rest
    }
    void Frame(int i) {
        host.Input.SetAxis("Vertical", 1);
        host.Input.SetAxis("Mouse X", std::sin(float(i) * 0.01f));
        host.Input.BeginFrame();
        engine.Tick(kFrame);
    }
};

void BM_LevelFrame(benchmark::State& state) {
    static Level level;
    int i = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::AllocationCount();
        level.Frame(i++);
        allocations += bench::AllocationCount() - before;
    }
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    state.counters["objects"] = double(level.engine.LiveObjectCount());
    if (engine::Object* hero = level.engine.Find("Heroes/Zemko")) {
        state.counters["hero_walked"] = double(glm::length(hero->Position()));  // it is playing, not idle
    }
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
