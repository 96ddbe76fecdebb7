// The whole frame of a level: the test level with the real hero (ZemkoController and its animator, the
// follow camera and its collision rays, the timer, movers on tweens, the level flow's routines) plus 300
// dynamic and 200 static bodies, played through Engine::Tick. The hero plays a scripted loop of 8 seconds
// over and over: it runs, jumps and lands, stands for a two-hit melee combo, spins and breaks a crate laid
// in its way, runs through the spilled coins and shoots while it runs on. Each jump's landing and each
// punch and spin switch a hit volume with a collider on and off; the shots, the hit effect, the broken crate
// and the coins are template copies. Steady: the boxes at rest, as most of a level is. Busy: the boxes
// dropped again every 2 s, so they are always falling, landing and toppling on each other.
//
// Every frame ends with the render stage: the draw list of the level's cameras (the props below each drawn
// as a cube: 501 meshes, culled to the follow camera's view) and its canvases (the HUD, the on-screen
// controls), handed to the headless host's recording renderer, which copies it. BM_LevelRenderStage
// times that stage alone against the whole frame it ends.
//
// BM_LevelEnd is the level end: the hero reaches the finish and the success screen plays its presentation
// (the panel and rays fill, three stars light a second apart, 60 coins count up one a frame, the buttons pop
// in, the ads are asked for) over and over; "finished" is the screen once its presentation is over, with
// only its endless ray turn and button pulse left. It runs last: it ends the level the others play.
//
// Allocations count operator new, Bullet's blocks included (alloc_counter.hpp). The information-level log
// lines the hero writes on every jump ("Jumpinggggggggg") and crate hit are not listened to, as in a release
// build; warnings and errors still are. The level's sounds go to a host that counts them without keeping a
// record of each (the headless host's recording double keeps every call it sees).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "alloc_counter.hpp"
#include "counting_audio.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/register_game.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/zemko_controller.hpp"
#include "host/audio_output.hpp"
#include "level_ui/level_complete_handler.hpp"
#include "level_ui/ui_manager.hpp"
#include "paired_timer.hpp"
#include "platform/headless/headless_host.hpp"
#include "state/game_manager.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kDropEvery = 120;  // frames
const glm::vec3 kArena{-120, 0, 0};

// The hero's loop, in frames of 1/60 s.
constexpr int kLoop = 480;
constexpr int kJumpAt = 30;                      // Space
constexpr int kMeleeFrom = 150, kMeleeTo = 222;  // V held: AttackA, then AttackB in its window
constexpr int kCrateAt = 237;                    // a crate is laid 1.5 units ahead of the hero
constexpr int kSpinAt = 240;                     // N, with the crate in reach; then on through the coins
constexpr int kShootFrom = 300, kShootTo = 360;  // F held while running

using bench_support::CountingAudio;
using bench_support::LevelServices;

// What the hero did, seen from its fields and the level's counts.
struct Deeds {
    long Jumps = 0, Landings = 0, Combos = 0, Spins = 0, Shots = 0, Crates = 0, Coins = 0;
};

struct Level {
    platform::HeadlessHost host;
    CountingAudio audio;
    engine::Engine engine{LevelServices(host, audio), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};
    std::vector<engine::Rigidbody*> boxes;
    std::vector<glm::vec3> boxStarts;
    engine::Object* hero = nullptr;  // found once: the timed loop reads it every frame
    game::ZemkoController* zemko = nullptr;
    engine::Object* crateTemplate = nullptr;
    engine::Ref<engine::Object> crate;
    int loopFrame = 0;
    Deeds deeds;
    // The hero's fields as the last frame left them, to see what changed.
    bool wasJumping = false, wasLanding = false, wasSpinning = false;
    int lastComboStep = 0;
    float lastFireTimer = 0;

    Level() {
        game::RegisterGame(engine.Classes());
        engine.Log().SetMinimumLevel(host::LogLevel::Warning);
        if (!engine.LoadSceneNow("GameplayTest")) return;
        crateTemplate = engine.Template("Crate");
        // The props stand on an arena of their own beside the course, so the loose boxes come to rest on
        // it instead of falling past the course's edge; the hero plays its loop in the middle.
        engine::Object& arena = engine.CreateObject("BenchArena");
        arena.SetPosition(kArena);
        engine::Object& floor = engine.CreateObject("Floor", &arena);
        floor.SetLocalPosition({0, -0.5f, 0});
        auto* ground = floor.AddComponent<engine::BoxCollider>();
        ground->Size = {90, 1, 90};
        ground->SetEnabled(false);  // a collider's shape is read when it is enabled
        ground->SetEnabled(true);
        Draw(floor, 90);
        for (int i = 0; i < 200; ++i) {  // pillars in rings around the hero's circle
            engine::Object& o = engine.CreateObject("Static", &arena);
            const float angle = float(i % 50) * (2 * kPi / 50), radius = 18.0f + float(i / 50) * 3.0f;
            o.SetLocalPosition({radius * std::cos(angle), 0.5f, radius * std::sin(angle)});
            o.AddComponent<engine::BoxCollider>();
            Draw(o);
        }
        for (int i = 0; i < 300; ++i) {  // loose boxes, three high, in rows past the pillars
            engine::Object& o = engine.CreateObject("Dynamic", &arena);
            const int column = i % 100;
            o.SetLocalPosition({-30.0f + float(column % 20) * 3.0f, 0.5f + 1.05f * float(i / 100),
                                33.0f + float(column / 20) * 2.0f});
            o.AddComponent<engine::BoxCollider>();
            Draw(o);
            boxes.push_back(o.AddComponent<engine::Rigidbody>());
            boxStarts.push_back(o.Position());
        }
        engine.ClickButton("Canvas/CinematicPanel/Skip");
        for (int i = 0; i < 240; ++i) Walk();  // the count-down
        // The level's countdown would run out within the benchmarks and freeze the game for its offer.
        if (auto* timer = game::GameTimer::instance.Get()) timer->finalcountdown = 1e7f;
        hero = engine.Find("Heroes/Zemko");
        zemko = hero ? hero->GetComponent<game::ZemkoController>() : nullptr;
        if (hero) hero->SetPosition(kArena);
        for (int i = 0; i < 600; ++i) Walk();  // the hero walking its circle, the boxes at rest
        // The first loops: every kind of copy is made once, every hit volume gets its body, Bullet's lists
        // and trees grow to the size this play needs, with the boxes at rest and then falling; then the
        // boxes come to rest again.
        for (int i = 0; i < 7 * kLoop; ++i) {
            if (i >= 3 * kLoop && i < 5 * kLoop && i % kDropEvery == 0) DropBoxes();
            Prepare();
            Play();
        }
        deeds = {};
    }

    // A prop is drawn as a cube, each with a material of its own.
    static void Draw(engine::Object& o, float size = 1) {
        auto* renderer = o.AddComponent<engine::MeshRenderer>();
        renderer->Mesh = "Cube";
        renderer->Material().Color = {0.6f, 0.5f, 0.3f, 1};
        if (size != 1) o.SetLocalScale(size);
    }

    void Walk() {
        host.Input.SetAxis("Vertical", 1);
        host.Input.SetAxis("Mouse X", 0.3f);  // the view keeps turning, so the hero walks a circle
        host.Input.BeginFrame();
        engine.Tick(kFrame);
    }

    // What the level lays out for the next frame, outside the frame itself: the crate of this loop (a real
    // level has its crates from its layout).
    void Prepare() {
        if (!hero) return;
        // Each loop starts where the first did: the turning view would otherwise walk the hero off the arena.
        if (loopFrame == 0) hero->SetPosition(kArena);
        if (loopFrame != kCrateAt || !crateTemplate) return;
        if (engine::Object* old = crate.Get()) engine.Destroy(*old);  // one left whole: not expected
        // Where the hero runs once it spins: along the camera's heading, as the stick is pushed forward.
        const engine::Object* cam = zemko ? zemko->Cam.Get() : nullptr;
        const engine::Quat heading = engine::FromEuler({0, cam ? cam->EulerAngles().y : 0.0f, 0});
        crate = engine.Instantiate(*crateTemplate, hero->Position() + heading * glm::vec3{0, 0.5f, 1.5f},
                                   heading);
    }

    // One frame of the loop.
    void Play() {
        const int f = loopFrame;
        const bool rooted = f >= kMeleeFrom && f < kSpinAt;
        host.Input.SetAxis("Vertical", rooted ? 0.0f : 1.0f);
        host.Input.SetAxis("Mouse X", 0.3f);
        if (f == kJumpAt) host.Input.Press(host::KeyCode::Space);
        if (f == kJumpAt + 1) host.Input.Release(host::KeyCode::Space);
        if (f == kMeleeFrom) host.Input.Press(host::KeyCode::V);
        if (f == kMeleeTo) host.Input.Release(host::KeyCode::V);
        if (f == kSpinAt) host.Input.Press(host::KeyCode::N);
        if (f == kSpinAt + 1) host.Input.Release(host::KeyCode::N);
        if (f == kShootFrom) host.Input.Press(host::KeyCode::F);
        if (f == kShootTo) host.Input.Release(host::KeyCode::F);
        host.Input.BeginFrame();
        engine.Tick(kFrame);
        loopFrame = (f + 1) % kLoop;
        Watch();
    }

    void Watch() {
        if (!zemko) return;
        deeds.Jumps += zemko->isJumping && !wasJumping;
        deeds.Landings += zemko->isLanding && !wasLanding;
        deeds.Spins += zemko->isSpinning && !wasSpinning;
        deeds.Combos += zemko->ComboStep == 2 && lastComboStep != 2;
        deeds.Shots += zemko->FireTimer < lastFireTimer;
        wasJumping = zemko->isJumping;
        wasLanding = zemko->isLanding;
        wasSpinning = zemko->isSpinning;
        lastComboStep = zemko->ComboStep;
        lastFireTimer = zemko->FireTimer;
        if (loopFrame == 0) {  // the loop's crate is broken by now
            deeds.Crates += crateTemplate && !crate.Get();
            if (auto* level = game::GameplayHandler::instance.Get()) deeds.Coins = level->coinsAmount;
        }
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

// One level for every benchmark here: the game's run-wide singletons are one per process.
Level& TheLevel() {
    static Level level;
    return level;
}

void BM_LevelFrame(benchmark::State& state) {
    Level& level = TheLevel();
    const bool busy = state.range(0) == 1;
    std::uint64_t allocations = 0;
    double walked = 0;
    int frame = 0, moving = 0;
    const Deeds start = level.deeds;
    const int startCoins = [] {
        auto* l = game::GameplayHandler::instance.Get();
        return l ? l->coinsAmount : 0;
    }();
    for (auto _ : state) {
        state.PauseTiming();
        if (busy && frame++ % kDropEvery == 0) level.DropBoxes();
        level.Prepare();
        state.ResumeTiming();
        const glm::vec3 was = level.hero ? level.hero->Position() : glm::vec3{};
        const std::uint64_t before = bench::AllocationCount();
        level.Play();
        allocations += bench::AllocationCount() - before;
        if (level.hero) walked += double(glm::length(level.hero->Position() - was));
    }
    for (const engine::Rigidbody* box : level.boxes) moving += glm::length(box->Velocity()) > 0.01f;
    const double frames = double(state.iterations());
    const double loops = frames / kLoop;
    state.counters["allocs/frame"] = double(allocations) / frames;
    state.counters["objects"] = double(level.engine.LiveObjectCount());
    // Shows that it is playing: the hero moves (units per second) on the arena and does each of its deeds
    // once a loop, and the boxes rest or fall.
    state.counters["hero_speed"] = walked / (frames * kFrame);
    if (level.hero) state.counters["hero_from_centre"] = double(glm::length(level.hero->Position() - kArena));
    state.counters["moving_boxes"] = moving;
    state.counters["loops"] = loops;
    state.counters["jumps/loop"] = double(level.deeds.Jumps - start.Jumps) / loops;
    state.counters["landings/loop"] = double(level.deeds.Landings - start.Landings) / loops;
    state.counters["combos/loop"] = double(level.deeds.Combos - start.Combos) / loops;
    state.counters["spins/loop"] = double(level.deeds.Spins - start.Spins) / loops;
    state.counters["shots/loop"] = double(level.deeds.Shots - start.Shots) / loops;
    state.counters["crates/loop"] = double(level.deeds.Crates - start.Crates) / loops;
    state.counters["coins/loop"] = double(level.deeds.Coins - startCoins) / loops;
    state.counters["sounds"] = double(level.audio.Plays);
    const host::DrawList& drawn = level.host.Renderer.Last();
    state.counters["meshes_drawn"] = double(drawn.Meshes.size());
    state.counters["ui_quads"] = double(drawn.Quads.size());
}
BENCHMARK(BM_LevelFrame)->ArgName("busy")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The render stage alone, against the frame it ends: in each iteration the level plays one frame (which
// builds and hands over its own draw list) and, in turns, the stage runs once more on the state that frame
// left: the list built again from the live components and copied into the recording renderer, as the
// frame's last step does. "render_allocs/frame" counts that second build.
void BM_LevelRenderStage(benchmark::State& state) {
    Level& level = TheLevel();
    static engine::DrawListBuilder builder;
    static host::DrawList list;
    bench::PairedTimer timer(state);
    std::uint64_t allocations = 0;
    const auto render = [&] {
        const std::uint64_t before = bench::AllocationCount();
        builder.Build(level.engine, level.host.Renderer.Size(), list);
        level.host.Renderer.Draw(list);
        allocations += bench::AllocationCount() - before;
    };
    render();  // warm: the builder's own scratch space
    allocations = 0;
    for (auto _ : state) {
        timer.Time(render, [&] {
            level.Prepare();
            level.Play();
        });
    }
    timer.Report<std::micro>(state, "render", "frame");
    state.counters["render_allocs/frame"] = double(allocations) / double(state.iterations());
    state.counters["meshes_drawn"] = double(list.Meshes.size());
    state.counters["meshes_live"] = double(level.engine.Renderables().MeshRenderers.Count());
    state.counters["ui_quads"] = double(list.Quads.size());
    state.counters["text_runs"] = double(list.Texts.size());
}
BENCHMARK(BM_LevelRenderStage)->Unit(benchmark::kMicrosecond)->Apply(bench::WithSpread);

// The level end: the success screen's presentation running, started again each time it ends (phase 0, with
// the ad requests at its end as the game makes them; phase 1, with the ad switches off, so that the
// mediation does nothing and the screen's own work is alone), or finished (phase 2, ads off too). The
// presentation's chains and routines, once warm, allocate nothing; finished, they leave nothing to step but
// the screen's two endless tweens (the rays' turn and Next's pulse).
void BM_LevelEnd(benchmark::State& state) {
    Level& level = TheLevel();
    const int phase = static_cast<int>(state.range(0));
    const bool finished = phase == 2;
    constexpr int kCoins = 60;
    // Opening 0.4 s, stars 3 s, coins 0.2 s and a frame each, reward 0.2 s, 3 s, buttons 0.8 s: 8.6 s.
    constexpr int kPresentation = 540;
    auto* ui = game::UIManager::instance.Get();
    auto* flow = game::GameplayHandler::instance.Get();
    auto* manager = game::GameManager::instance.Get();
    if (!ui || !flow || !manager || !manager->GData) {
        state.SkipWithError("no level to end");
        return;
    }
    game::GameData& progress = *manager->GData;
    progress.BannerAd = progress.CompAd = phase == 0;
    auto* screen = game::LevelCompleteHandler::Instance.Get();
    if (!screen) {
        ui->OnLevelSuccess();  // the first end: banking, unlocking, saving and the screen's creation
        screen = game::LevelCompleteHandler::Instance.Get();
        if (!screen) {
            state.SkipWithError("no success screen");
            return;
        }
    }
    const auto open = [&] {
        flow->StarsLength = 3;
        flow->CoinsEarned = kCoins;
        screen->OpenLevelComplete();
    };
    open();
    for (int i = 0; i < kPresentation; ++i) level.Walk();  // warm: one whole presentation
    if (!finished) open();
    int frame = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        if (!finished && ++frame % kPresentation == 0) {
            state.PauseTiming();
            open();
            state.ResumeTiming();
        }
        const std::uint64_t before = bench::AllocationCount();
        level.Walk();
        allocations += bench::AllocationCount() - before;
    }
    progress.BannerAd = progress.CompAd = true;
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = double(allocations) / frames;
    if (!finished) state.counters["allocs/presentation"] = double(allocations) * kPresentation / frames;
    state.counters["tweens"] = double(level.engine.Tweens().ActiveCount());
    state.counters["presentations"] = finished ? 0.0 : frames / kPresentation;
    state.counters["ui_quads"] = double(level.host.Renderer.Last().Quads.size());
}
BENCHMARK(BM_LevelEnd)
    ->ArgName("phase")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(bench::WithSpread);

}  // namespace
