// The front end's costs: each scene's load, the run-wide start-up of a cold start, the asynchronous load of
// "Gameplay" against a plain load of the same files, and the frames of a menu standing idle.
//
// BM_SceneLoad loads one scene over and over in one engine whose run-wide objects came from the splash, as
// the game changes scenes: the assets are warm after the first load, so the figure is the layout's build,
// the wake of its objects and the destruction of the scene it replaces (one frame, so every Start runs).
// "live_objects" is the engine's object count after the last load: it stays flat unless a scene leaves
// something behind each time.
//
// BM_ColdStart is a new engine (a new asset store: every model, texture, font and sound read and decoded
// again) loading the splash and running its first frame: the game manager, the mediation, the cloud
// save's restore and login, the remote configuration's fetch and the sound manager all start there.
//
// BM_GameplayLoadPaired times, in one process and in turns, the asynchronous load of "Gameplay" (frames
// until the scene is active, the heavy assets decoding on the asset store's worker) against LoadSceneNow of
// the same scene, each in a fresh engine of its own so that neither finds the other's assets cached;
// "async_longest_frame_us" is the longest of the asynchronous load's frames, the hitch a player sees.
//
// BM_MenuIdle is a frame of each menu once it has built itself up: it must allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "game/register_game.hpp"
#include "paired_timer.hpp"
#include "platform/headless/headless_host.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
const char* const kScenes[] = {"Splash",         "MainMenu", "PlayerSelection",
                               "LevelSelection", "Loading",  "Gameplay"};

// A game as the shipped content has it, on the headless host, its information lines not listened to (as
// in a release build).
struct Game {
    platform::HeadlessHost host;
    engine::Engine engine{host.Services(), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};
    Game() {
        game::RegisterGame(engine.Classes());
        engine.Log().SetMinimumLevel(host::LogLevel::Warning);
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) engine.Tick(kFrame);
    }
};

void BM_SceneLoad(benchmark::State& state) {
    const char* scene = kScenes[state.range(0)];
    state.SetLabel(scene);
    Game game;
    if (!game.engine.LoadSceneNow("Splash")) {
        state.SkipWithError("the splash does not load");
        return;
    }
    game.Run(0.1);
    if (!game.engine.LoadSceneNow(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    game.engine.Tick(kFrame);
    for (auto _ : state) {
        if (!game.engine.LoadSceneNow(scene)) {
            state.SkipWithError("a load failed");
            return;
        }
        game.engine.Tick(kFrame);
    }
    state.counters["live_objects"] = double(game.engine.LiveObjectCount());
}
BENCHMARK(BM_SceneLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Apply(bench::WithSpread);

void BM_ColdStart(benchmark::State& state) {
    for (auto _ : state) {
        Game game;
        game.engine.LoadSceneNow("Splash");
        game.engine.Tick(kFrame);
        benchmark::DoNotOptimize(game.engine.LiveObjectCount());
    }
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Apply(bench::WithSpread);

void BM_GameplayLoadPaired(benchmark::State& state) {
    bench::PairedTimer timer(state);
    int frames = 0;
    std::vector<double> longest;  // the async side's longest frame, per iteration
    constexpr int kStages = 4;
    std::vector<double> stages[kStages];  // the async side's frames one by one, per iteration
    for (auto& stage : stages) stage.reserve(static_cast<std::size_t>(state.max_iterations));
    longest.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        auto async = std::make_unique<Game>();
        auto plain = std::make_unique<Game>();
        timer.Time(
            [&] {
                const auto load = async->engine.LoadSceneAsync("Gameplay");
                frames = 0;
                double worst = 0;
                while (!load->IsDone() && frames < 100) {
                    const auto t0 = std::chrono::steady_clock::now();
                    async->engine.Tick(kFrame);
                    const double took =
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                            .count();
                    worst = std::max(worst, took);
                    if (frames < kStages) stages[frames].push_back(took);
                    ++frames;
                }
                longest.push_back(worst);
            },
            [&] { plain->engine.LoadSceneNow("Gameplay"); });
        if (async->engine.ActiveSceneName() != "Gameplay" || plain->engine.ActiveSceneName() != "Gameplay") {
            state.SkipWithError("\"Gameplay\" does not load");
            return;
        }
    }
    timer.Report<std::micro>(state, "async", "plain");
    state.counters["async_frames"] = frames;
    std::nth_element(longest.begin(), longest.begin() + long(longest.size() / 2), longest.end());
    state.counters["async_longest_frame_us"] = longest.empty() ? 0 : longest[longest.size() / 2];
    for (int i = 0; i < kStages; ++i) {
        std::vector<double>& v = stages[i];
        if (v.empty()) continue;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        state.counters["async_frame" + std::to_string(i) + "_us"] = v[v.size() / 2];
    }
}
BENCHMARK(BM_GameplayLoadPaired)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(bench::WithSpread);

void BM_MenuIdle(benchmark::State& state) {
    const char* scene = kScenes[state.range(0)];
    state.SetLabel(scene);
    Game game;
    if (!game.engine.LoadSceneNow("Splash") || !game.engine.LoadSceneNow(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    game.Run(8);  // built up, the app-open ad come and gone
    std::uint64_t allocations = 0;
    double frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::AllocationCount();
        game.engine.Tick(kFrame);
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocations) / frames;
}
BENCHMARK(BM_MenuIdle)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->Apply(bench::WithSpread);

}  // namespace
