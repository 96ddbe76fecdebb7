/*
 * Checks how SoundManager::Instance finds, creates or refuses a manager, and what it logs each
 * time. The first call either takes a manager from the scene or makes a persistent one, and later
 * calls return the same one without logging again. Once a manager has been destroyed, or while the
 * engine shuts down, the answer is null. That knowledge is static and outlives an engine, so it
 * has to be reset between runs.
 */
#include "audio/singleton.hpp"

#include <gtest/gtest.h>

#include <string>

#include "audio/sound_manager.hpp"
#include "audio_harness.hpp"
#include "host/null_services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using audio_test::AudioRun;
using audio_test::MakeClip;
using game::SoundManager;

// The tests compare these messages whole, so a change of wording in the singleton has to be
// repeated here.
constexpr const char* kCreated =
    "[Singleton] An instance of SoundManager is needed in the scene, so '(singleton) game::SoundManager "
    "(GameObject)' was created with DontDestroyOnLoad.";
constexpr const char* kQuitting =
    "[Singleton] Instance 'SoundManager' already destroyed on application quit. "
    "Won't create again - returning null.";
constexpr const char* kTwoManagers =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
    "scene might fix it.";

// Takes its resets from AudioTest, so no test sees a manager or a destroyed mark left by another.
class Singleton : public audio_test::AudioTest {};

TEST_F(Singleton, FirstInstanceCreatesAManagerThatSurvivesLoadsAndLogsOnce) {
    testing_support::TempContent content;
    content.Scene("Level", R"({"objects": []})");
    host::MemoryPreferences prefs;
    AudioRun run(prefs, content.Dir());

    SoundManager* manager = SoundManager::Instance(run.Engine());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Owner().Name, "(singleton) game::SoundManager");
    EXPECT_EQ(manager->Owner().GetScene(), &run.Engine().PersistentScene());
    // An ASSERT, because indexing an empty log on the next line would be undefined.
    ASSERT_EQ(run.Log.Lines().size(), 1u);
    EXPECT_EQ(run.Log.Lines()[0].Level, host::LogLevel::Info);
    EXPECT_EQ(run.Log.Lines()[0].Message, kCreated);

    EXPECT_EQ(SoundManager::Instance(run.Engine()), manager);
    EXPECT_EQ(run.Log.Lines().size(), 1u);

    // The music goes on through a scene load, and the same manager answers afterwards.
    manager->PlayBackgroundMusic(MakeClip("menu", 30));
    run.Frame();
    ASSERT_TRUE(run.Engine().LoadSceneNow("Level"));
    run.Frame();
    EXPECT_EQ(SoundManager::Instance(run.Engine()), manager);
    EXPECT_TRUE(manager->_BGAudioSource->IsPlaying());
    // A recorded stop would mean that the load cut the music, even if it was playing again by now.
    EXPECT_EQ(run.Stops("menu"), 0u);
    EXPECT_EQ(run.Log.Count("[Singleton]"), 1u);
    EXPECT_EQ(run.Engine().CountObjectsOfType<SoundManager>(), 1);
}

TEST_F(Singleton, UsesTheManagerAlreadyInTheScene) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    SoundManager& placed = run.AddManager("Audio");

    EXPECT_EQ(SoundManager::Instance(run.Engine()), &placed);
    ASSERT_EQ(run.Log.Lines().size(), 1u);
    EXPECT_EQ(run.Log.Lines()[0].Level, host::LogLevel::Info);
    EXPECT_EQ(run.Log.Lines()[0].Message, "[Singleton] Using instance already created: Audio");

    EXPECT_EQ(SoundManager::Instance(run.Engine()), &placed);
    EXPECT_EQ(run.Log.Lines().size(), 1u);
    EXPECT_EQ(run.Engine().CountObjectsOfType<SoundManager>(), 1);
}

TEST_F(Singleton, TwoManagersLogTheErrorAndOneOfThemIsUsed) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    SoundManager& first = run.AddManager("AudioA");
    SoundManager& second = run.AddManager("AudioB");

    SoundManager* used = SoundManager::Instance(run.Engine());
    // Which of the two is found first is left open, so the test accepts either and then holds
    // Instance to that choice.
    EXPECT_TRUE(used == &first || used == &second);
    ASSERT_EQ(run.Log.Lines().size(), 1u);
    EXPECT_EQ(run.Log.Lines()[0].Level, host::LogLevel::Error);
    EXPECT_EQ(run.Log.Lines()[0].Message, kTwoManagers);
    EXPECT_EQ(run.Engine().CountObjectsOfType<SoundManager>(), 2);

    // The one found is kept: no second search, so no second error.
    EXPECT_EQ(SoundManager::Instance(run.Engine()), used);
    EXPECT_EQ(run.Log.Lines().size(), 1u);
}

TEST_F(Singleton, InstanceAfterAManagerIsDestroyedWarnsAndReturnsNull) {
    struct Case {
        const char* Name;
        bool CreatedByInstance;
    };
    for (const Case& c : {Case{"created by Instance", true}, Case{"placed in the scene", false}}) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once for the whole test, not for each case. Without this reset the second
        // case would begin with the first one's destroyed mark and get null without proving
        // anything about a placed manager.
        SoundManager::ResetForTests();
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        SoundManager* manager =
            c.CreatedByInstance ? SoundManager::Instance(run.Engine()) : &run.AddManager();
        ASSERT_NE(manager, nullptr);
        run.Engine().Destroy(manager->Owner());
        // The tick lets the destruction finish before Instance is asked. Clearing the log then
        // drops earlier lines, such as the creation message of the first case, so the warning is
        // the only one counted.
        run.Frame();
        run.Log.Clear();

        EXPECT_EQ(SoundManager::Instance(run.Engine()), nullptr);
        ASSERT_EQ(run.Log.Lines().size(), 1u);
        EXPECT_EQ(run.Log.Lines()[0].Level, host::LogLevel::Warning);
        EXPECT_EQ(run.Log.Lines()[0].Message, kQuitting);
        EXPECT_EQ(run.Engine().CountObjectsOfType<SoundManager>(), 0);

        // For the rest of the run, even a manager placed again is not handed out.
        run.AddManager("Again");
        EXPECT_EQ(SoundManager::Instance(run.Engine()), nullptr);
        // One warning from each of the two calls: unlike the creation message, this one is
        // repeated every time.
        EXPECT_EQ(run.Log.Count(host::LogLevel::Warning, kQuitting), 2u);
    }
}

// Asks for the sound manager as its object goes, as a behaviour that plays a sound on its way out would.
class AsksOnTheWayOut final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(AsksOnTheWayOut)
public:
    void OnDestroy() override {
        ++asked;
        answer = SoundManager::Instance(GetEngine());
    }
    // Static, because the component is already gone when the test reads the results.
    static int asked;
    static SoundManager* answer;
};
int AsksOnTheWayOut::asked = 0;
SoundManager* AsksOnTheWayOut::answer = nullptr;

TEST_F(Singleton, InstanceWhileTheEngineShutsDownMakesNothing) {
    AsksOnTheWayOut::asked = 0;
    // With null as the starting value, the last check would pass even if OnDestroy never wrote an
    // answer. The pointer is only compared, never dereferenced.
    AsksOnTheWayOut::answer = reinterpret_cast<SoundManager*>(&AsksOnTheWayOut::asked);  // anything but null
    {
        host::MemoryPreferences prefs;
        // Declared after prefs, so the engine is destroyed first, while the preferences it was
        // given still exist.
        AudioRun run(prefs);
        run.Engine().CreateObject("Pickup").AddComponent<AsksOnTheWayOut>();
        run.Frame();
    }  // the engine goes with no sound manager ever made
    // Shows that OnDestroy ran exactly once, so the null below is a real answer from Instance.
    EXPECT_EQ(AsksOnTheWayOut::asked, 1);
    EXPECT_EQ(AsksOnTheWayOut::answer, nullptr);
}

}  // namespace
