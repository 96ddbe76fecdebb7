#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/sound_manager.hpp"
#include "audio_harness.hpp"
#include "engine/assets.hpp"
#include "engine/components/audio_source.hpp"
#include "engine/engine.hpp"
#include "game/register_game.hpp"
#include "host/null_services.hpp"
#include "platform/headless/headless_host.hpp"
#include "support/engine_fixture.hpp"

namespace {

using audio_test::AudioRun;
using audio_test::MakeClip;
using game::SoundManager;

// Starts its scene's music on its first frame, as the main menu and the level flow do.
class StartsMusic final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(StartsMusic)
public:
    static void Describe(engine::ClassBuilder<StartsMusic>& c) { c.Field("Clip", &StartsMusic::Clip); }
    void Start() override {
        if (SoundManager* sound = SoundManager::Instance(GetEngine())) sound->PlayBackgroundMusic(Clip);
    }
    std::shared_ptr<engine::AudioClip> Clip;
};

// Plays one effect on its first frame, as a pickup would.
class PlaysEffect final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlaysEffect)
public:
    static void Describe(engine::ClassBuilder<PlaysEffect>& c) { c.Field("Clip", &PlaysEffect::Clip); }
    void Start() override {
        if (SoundManager* sound = SoundManager::Instance(GetEngine())) sound->PlayEffect(Clip);
    }
    std::shared_ptr<engine::AudioClip> Clip;
};

class SoundManagerAcrossScenes : public audio_test::AudioTest {};

// The menu starts the music; the level only plays an effect. Going to the level (at once, then as the
// loading screen does it) and back, the music never stops but for the menu's own restart, the effects play
// each time, and one manager serves it all, whether the menu lays it out or the first Instance makes it.
TEST_F(SoundManagerAcrossScenes, MusicGoesOnEffectsPlayAndOneManagerServesEveryScene) {
    struct Case {
        const char* Name;
        const char* ManagerEntry;  // the menu's own sound manager, if any
    };
    const Case cases[] = {
        {"laid out to survive loads",
         R"({"name": "SoundManager", "dontDestroyOnLoad": true, "components": [{"type": "SoundManager"}]},)"},
        {"made by the first Instance", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SoundManager::ResetForTests();
        testing_support::TempContent content;
        content.Scene(
            "Menu",
            std::string(R"({"objects": [)") + c.ManagerEntry +
                R"({"name": "Menu", "components": [{"type": "StartsMusic", "fields": {"Clip": "menu"}}]}]})");
        content.Scene("Level", R"({"objects": [
            {"name": "Coin", "components": [{"type": "PlaysEffect", "fields": {"Clip": "coin"}}]}]})");
        host::MemoryPreferences prefs;
        AudioRun run(prefs, content.Dir());
        engine::Engine& engine = run.Engine();
        engine.Classes().Add<SoundManager>();
        engine.Classes().Add<StartsMusic>();
        engine.Classes().Add<PlaysEffect>();
        engine.Assets().Put<engine::AudioClip>("menu", MakeClip("menu", 30));
        engine.Assets().Put<engine::AudioClip>("coin", MakeClip("coin", 0.5f));

        ASSERT_TRUE(engine.LoadSceneNow("Menu"));
        run.Frame();
        engine::Ref<SoundManager> manager = SoundManager::Instance(engine);
        ASSERT_TRUE(manager);
        ASSERT_TRUE(manager->_BGAudioSource->IsPlaying());

        for (std::size_t visit = 1; visit <= 2; ++visit) {
            SCOPED_TRACE(visit);
            if (visit == 1) {
                engine.LoadScene("Level");
            } else {  // the way the loading screen brings the level in
                auto load = engine.LoadSceneAsync("Level");
                for (int frame = 0; frame < 10 && !load->IsDone(); ++frame) run.Frame();
                ASSERT_TRUE(load->IsDone());
            }
            run.Frame();
            run.Frame();
            ASSERT_EQ(engine.ActiveSceneName(), "Level");
            EXPECT_EQ(run.Plays("coin"), visit) << "effects still play";
            ASSERT_TRUE(manager) << "the manager outlives the load";
            EXPECT_TRUE(manager->_BGAudioSource->IsPlaying()) << "the menu's music goes on in the level";
            EXPECT_EQ(run.Stops("menu"), visit - 1) << "stopped by nothing but the menu's restart";

            engine.LoadScene("Menu");
            run.Frame();
            run.Frame();
            ASSERT_EQ(engine.ActiveSceneName(), "Menu");
            ASSERT_TRUE(manager) << "the manager outlives both loads";
            EXPECT_EQ(SoundManager::Instance(engine), manager.Get());
            EXPECT_EQ(engine.CountObjectsOfType<SoundManager>(), 1) << "the menu's own copy went away";
            EXPECT_EQ(engine.CountObjectsOfType<engine::AudioSource>(), 2)
                << "and made no sources of its own";
            EXPECT_EQ(run.Plays("menu"), visit + 1) << "the menu restarts its music, as designed";
            EXPECT_TRUE(manager->_BGAudioSource->IsPlaying());
        }
        EXPECT_EQ(run.Log.Count(host::LogLevel::Warning), 0u) << "no quitting warning, nothing else";
        EXPECT_EQ(run.Log.Count(host::LogLevel::Error), 0u);
        EXPECT_EQ(run.Log.Count("[Singleton]"), 1u) << "found or made once, then simply returned";
    }
}

// The fault this guards against: a manager that is a plain object of its scene goes with the scene, and
// that counts as quitting. A copy turned away as a later duplicate does not.
TEST_F(SoundManagerAcrossScenes, OnlyTheServingManagerGoingAwaySetsQuitting) {
    testing_support::TempContent content;
    content.Scene("Plain", R"({"objects": [{"name": "Audio", "components": [{"type": "SoundManager"}]}]})");
    content.Scene("Kept", R"({"objects": [
        {"name": "Audio", "dontDestroyOnLoad": true, "components": [{"type": "SoundManager"}]}]})");
    content.Scene("Empty", R"({"objects": []})");
    struct Case {
        const char* Scene;
        bool QuitsAfterALoad;
    };
    for (const Case& c : {Case{"Plain", true}, Case{"Kept", false}}) {
        SCOPED_TRACE(c.Scene);
        SoundManager::ResetForTests();
        host::MemoryPreferences prefs;
        AudioRun run(prefs, content.Dir());
        run.Engine().Classes().Add<SoundManager>();
        ASSERT_TRUE(run.Engine().LoadSceneNow(c.Scene));
        ASSERT_NE(SoundManager::Instance(run.Engine()), nullptr);
        ASSERT_TRUE(run.Engine().LoadSceneNow(c.Scene));  // a second copy arrives with the scene
        ASSERT_TRUE(run.Engine().LoadSceneNow("Empty"));
        run.Frame();
        run.Log.Clear();
        EXPECT_EQ(SoundManager::Instance(run.Engine()) == nullptr, c.QuitsAfterALoad);
        EXPECT_EQ(run.Log.Count(host::LogLevel::Warning, "already destroyed on application quit"),
                  c.QuitsAfterALoad ? 1u : 0u);
    }
}

// Every shipped scene keeps its sound manager through being loaded again: one manager, never quitting.
TEST(ShippedScenes, KeepOneSoundManagerThroughReloads) {
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(GAME_CONTENT_DIR) / "scenes")) {
        const std::string scene = file.path().stem().string();
        SCOPED_TRACE(scene);
        testing_support::ResetGameStatics();
        platform::HeadlessHost host;
        engine::Engine engine(host.Services(), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR});
        game::RegisterGame(engine.Classes());
        ASSERT_TRUE(engine.LoadSceneNow(scene));
        engine.Tick(0.02);
        SoundManager* first = SoundManager::Instance(engine);
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(engine.LoadSceneNow(scene));
        engine.Tick(0.02);
        EXPECT_EQ(SoundManager::Instance(engine), first);
        EXPECT_EQ(engine.CountObjectsOfType<SoundManager>(), 1);
        EXPECT_EQ(first->Owner().GetScene(), &engine.PersistentScene());
        EXPECT_FALSE(host.Log.Contains("already destroyed on application quit"));
        EXPECT_FALSE(host.Log.Contains("there should never be more than 1 singleton"));
    }
    testing_support::ResetGameStatics();
}

}  // namespace
