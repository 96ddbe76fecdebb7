// The whole frame of a level: the test level with the real hero (ZemkoController and its animator, the
// follow camera and its collision rays, the timer, movers on tweens, the level flow's routines) plus 300
// dynamic and 200 static bodies, played through Engine::Tick with the stick held and the view turning.
// Steady: the boxes at rest, as most of a level is. Busy: the boxes dropped again every 2 s, so they are
// always falling, landing and toppling on each other.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/register_game.hpp"
#include "platform/headless/headless_host.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kDropEvery = 120;  // frames
const glm::vec3 kArena{-120, 0, 0};

struct Level {
    platform::HeadlessHost host;
    engine::Engine engine{host.Services(), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};
    std::vector<engine::Rigidbody*> boxes;
    std::vector<glm::vec3> boxStarts;
    engine::Object* hero = nullptr;  // found once: the timed loop reads it every frame

    Level() {
        game::RegisterGame(engine.Classes());
        if (!engine.LoadSceneNow("GameplayTest")) return;
        // The props stand on an arena of their own beside the course, so the loose boxes come to rest on
        // it instead of falling past the course's edge; the hero walks its circle in the middle.
        engine::Object& arena = engine.CreateObject("BenchArena");
        arena.SetPosition(kArena);
        engine::Object& floor = engine.CreateObject("Floor", &arena);
        floor.SetLocalPosition({0, -0.5f, 0});
        auto* ground = floor.AddComponent<engine::BoxCollider>();
        ground->Size = {90, 1, 90};
        ground->SetEnabled(false);  // a collider's shape is read when it is enabled
        ground->SetEnabled(true);
        for (int i = 0; i < 200; ++i) {  // pillars in rings around the hero's circle
            engine::Object& o = engine.CreateObject("Static", &arena);
            const float angle = float(i % 50) * (2 * kPi / 50), radius = 18.0f + float(i / 50) * 3.0f;
            o.SetLocalPosition({radius * std::cos(angle), 0.5f, radius * std::sin(angle)});
            o.AddComponent<engine::BoxCollider>();
        }
        for (int i = 0; i < 300; ++i) {  // loose boxes, three high, in rows past the pillars
            engine::Object& o = engine.CreateObject("Dynamic", &arena);
            const int column = i % 100;
            o.SetLocalPosition({-30.0f + float(column % 20) * 3.0f, 0.5f + 1.05f * float(i / 100),
                                33.0f + float(column / 20) * 2.0f});
            o.AddComponent<engine::BoxCollider>();
            boxes.push_back(o.AddComponent<engine::Rigidbody>());
            boxStarts.push_back(o.Position());
        }
        engine.ClickButton("Canvas/CinematicPanel/Skip");
        for (int i = 0; i < 240; ++i) Frame();  // the count-down
        hero = engine.Find("Heroes/Zemko");
        if (hero) hero->SetPosition(kArena);
        for (int i = 0; i < 600; ++i) Frame();  // the hero walking its circle, the boxes at rest
    }

    void Frame() {
        host.Input.SetAxis("Vertical", 1);
        host.Input.SetAxis("Mouse X", 0.3f);  // the view keeps turning, so the hero walks a circle
        host.Input.BeginFrame();
        engine.Tick(kFrame);
    }
    // Lifts every box 2 units above where it started, tilted, so the next frames are falls and landings.
    void DropBoxes() {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->Owner().SetPositionAndRotation(
                boxStarts[i] + glm::vec3{0, 2, 0},
                engine::FromEuler({float(i * 7 % 40), float(i * 13 % 90), 0}));
            boxes[i]->SetVelocity({0, 0, 0});
            boxes[i]->SetAngularVelocity({0, 0, 0});
        }
    }
};

void BM_LevelFrame(benchmark::State& state) {
    static Level level;
    const bool busy = state.range(0) == 1;
    std::uint64_t allocations = 0;
    double walked = 0;
    int frame = 0, moving = 0;
    for (auto _ : state) {
        if (busy && frame++ % kDropEvery == 0) {
            state.PauseTiming();
            level.DropBoxes();
            state.ResumeTiming();
        }
        const glm::vec3 was = level.hero ? level.hero->Position() : glm::vec3{};
        const std::uint64_t before = bench::AllocationCount();
        level.Frame();
        allocations += bench::AllocationCount() - before;
        if (level.hero) walked += double(glm::length(level.hero->Position() - was));
    }
    for (const engine::Rigidbody* box : level.boxes) moving += glm::length(box->Velocity()) > 0.01f;
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    state.counters["objects"] = double(level.engine.LiveObjectCount());
    // Shows that it is playing: the hero walks (units per second) on the arena, and the boxes rest or fall.
    state.counters["hero_speed"] = walked / (double(state.iterations()) * kFrame);
    if (level.hero) state.counters["hero_from_centre"] = double(glm::length(level.hero->Position() - kArena));
    state.counters["moving_boxes"] = moving;
}
BENCHMARK(BM_LevelFrame)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
