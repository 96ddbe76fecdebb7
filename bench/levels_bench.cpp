// The whole frame of the largest level (level 7 of the gameplay scene: 132 units of course with its lava,
// spikes, crates, spiders, arrows, checkpoints and coins), the real hero playing its scripted track
// content/tracks/level7_clear.json: the same axis and key events, applied frame by frame as the headless
// runner does. Each iteration is one frame through Engine::Tick, simulation and render stage (the draw
// list of the follow camera and the canvases handed to the headless host's recording renderer).
//
// The timed frames are the play between the count-down and the finish: the hero running, jumping pools,
// spikes, spiders and arrows, spinning through crate rows and picking up coins. Short of the finish the
// course is laid again, untimed: the hero back at the start, its crates set again where the layout has
// them, its coins shown again; and the track plays on from its first frame of play. The scene stays, as
// it does in a level, so what it has made once (broken crates, spilled coins, hit effects in the spawn
// pool, Bullet's blocks) is reused. A first pass warms it.
//
// Its own program (levels_bench): the game's run-wide singletons are one per process, and engine_bench
// keeps the test level alive.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "alloc_counter.hpp"
#include "counting_audio.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "game/register_game.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "host/audio_output.hpp"
#include "platform/headless/headless_host.hpp"
#include "state/game_manager.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kLevel = 7;
constexpr double kPlayFrom = 3.5;  // seconds: the count-down is over, the hero runs

using bench_support::CountingAudio;
using bench_support::LevelServices;

// The track's input, by frame.
struct Input {
    int From, To;  // frames [From, To)
    std::string Axis;
    host::KeyCode Key = host::KeyCode::Space;
};

struct Level {
    platform::HeadlessHost host;
    CountingAudio audio;
    engine::Engine engine{LevelServices(host, audio), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};
    std::vector<Input> inputs;
    int skipFrame = 60, playFrom = 0, finishFrame = 0;
    int frame = 0;
    bool ok = false;
    engine::Object* hero = nullptr;
    engine::Object* start = nullptr;
    engine::Object* course = nullptr;
    engine::Object* crateTemplate = nullptr;
    std::vector<std::pair<engine::Vec3, engine::Quat>> crates;
    engine::Vec3 heroAtPlay{0, 0, 0};

    Level() {
        game::RegisterGame(engine.Classes());
        engine.Log().SetMinimumLevel(host::LogLevel::Warning);
        std::ifstream in(std::string(GAME_CONTENT_DIR) + "/tracks/level" + std::to_string(kLevel) +
                         "_clear.json");
        const nlohmann::json track = nlohmann::json::parse(in, nullptr, false);
        if (track.is_discarded()) return;
        const auto at = [](double seconds) { return static_cast<int>(seconds / kFrame + 0.5); };
        for (const auto& e : track["events"]) {
            const int from = at(e["at"].get<double>());
            if (e.contains("axis")) {
                inputs.push_back({from, at(e["until"].get<double>()), e["axis"].get<std::string>()});
                finishFrame = std::max(finishFrame, inputs.back().To);
            } else if (e.contains("key")) {
                const std::string key = e["key"].get<std::string>();
                inputs.push_back({from, from + 1, "", key == "N" ? host::KeyCode::N : host::KeyCode::Space});
            } else if (e.contains("click")) {
                skipFrame = from;
            }
        }
        // The axis is held a second past the finish.
        finishFrame -= at(1.5);
        playFrom = at(kPlayFrom);
        ok = Restart();
    }

    // The level from its start to the first frame of play, untimed.
    bool Restart() {
        for (const Input& i : inputs) {  // nothing held over from the last pass
            if (!i.Axis.empty()) host.Input.SetAxis(i.Axis, 0);
        }
        if (!engine.LoadSceneNow("Gameplay")) return false;
        if (auto* manager = game::GameManager::instance.Get()) manager->Mission = kLevel;
        frame = 0;
        while (frame < playFrom) Play();
        // The countdown would run out over the passes and freeze the game for its offer.
        if (auto* timer = game::GameTimer::instance.Get()) timer->finalcountdown = 30000;
        hero = engine.Find("Heroes/Zemko");
        start = engine.Find("Levels/Level" + std::to_string(kLevel) + "/PlayerPos");
        course = engine.Find("Levels/Level" + std::to_string(kLevel) + "/Course");
        crateTemplate = engine.Template("Crate");
        if (hero) heroAtPlay = hero->Position();  // where the track has the hero on this frame
        crates.clear();
        if (course) {
            for (engine::Object* o : course->Children())
                if (o->Tag == "WoodenBox") crates.push_back({o->Position(), o->Rotation()});
        }
        return hero && start && course && crateTemplate && game::GameplayHandler::instance.Get();
    }

    // The course as it was at the start of play, and the hero where it was then, with the track's input as it
    // is on the first frame of play.
    void LayAgain() {
        std::vector<engine::Object*> left;
        for (engine::Object* o : course->Children()) {
            if (o->Tag == "WoodenBox") left.push_back(o);
            if (o->Tag == "Pickable") o->SetActive(true);
        }
        for (engine::Object* o : left) engine.Destroy(*o);
        // Coins spilled from crates and not picked up did not lie there at the start: hidden, as picked up,
        // their copies go back to the spawn pool.
        if (engine::Scene* scene = engine.ActiveScene()) {
            for (engine::Object* root : scene->Roots()) {
                if (root->Name.rfind("SpilledCoins", 0) != 0) continue;
                for (engine::Object* coin : root->Children()) coin->SetActive(false);
            }
        }
        for (const auto& [at, turn] : crates) engine.Instantiate(*crateTemplate, at, turn, course);
        // Shown again, as a respawn does: a bounce queued at the finish and the jump's state are dropped.
        hero->SetActive(false);
        hero->SetPosition(heroAtPlay);
        hero->SetRotation(start->Rotation());
        hero->SetActive(true);
        frame = playFrom;
    }
    void Play() {
        if (frame == skipFrame) engine.ClickButton("Canvas/CinematicPanel/Skip");
        for (const Input& i : inputs) {
            if (!i.Axis.empty()) {
                if (frame == i.From) host.Input.SetAxis(i.Axis, 1);
                if (frame == i.To) host.Input.SetAxis(i.Axis, 0);
            } else {
                if (frame == i.From) host.Input.Press(i.Key);
                if (frame == i.To) host.Input.Release(i.Key);
            }
        }
        host.Input.BeginFrame();
        engine.Tick(kFrame);
        ++frame;
    }
};

void BM_LargestLevelFrame(benchmark::State& state) {
    static Level level;
    if (!level.ok) {
        state.SkipWithError("level 7 cannot be played");
        return;
    }
    // Warm: three whole passes of the track.
    static bool warm = false;
    for (int pass = 0; !warm && pass < 3; ++pass) {
        while (level.frame < level.finishFrame) level.Play();
        level.LayAgain();
    }
    warm = true;
    std::uint64_t allocations = 0;
    int passes = 0;
    const int coinsBefore = game::GameplayHandler::instance.Get()->CoinsEarned;
    for (auto _ : state) {
        if (level.frame >= level.finishFrame) {
            state.PauseTiming();
            level.LayAgain();
            ++passes;
            state.ResumeTiming();
        }
        const std::uint64_t before = bench::AllocationCount();
        level.Play();
        allocations += bench::AllocationCount() - before;
    }
    const auto* flow = game::GameplayHandler::instance.Get();
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    state.counters["objects"] = double(level.engine.LiveObjectCount());
    const double frames = double(state.iterations());
    const double laps = frames / double(level.finishFrame - level.playFrom);
    state.counters["passes"] = laps;
    state.counters["relaid"] = passes;
    state.counters["lives"] = flow ? flow->PlayerLifes : 0;
    state.counters["coins/pass"] = flow ? double(flow->CoinsEarned - coinsBefore) / laps : 0;
    state.counters["sounds"] = double(level.audio.Plays);
    state.counters["meshes_drawn"] = double(level.host.Renderer.Last().Meshes.size());
}
BENCHMARK(BM_LargestLevelFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000)->Repetitions(5);

}  // namespace
