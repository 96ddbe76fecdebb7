/*
 * Checks which clips source the static Instance refers to as sources are added and scenes
 * replaced. Each test builds its own engine through AudioRun and adds sources to the active scene.
 * The first live source takes Instance, a later one leaves it alone, and a scene load clears the
 * way for the next scene's source.
 */
#include "audio/audio_clips_source.hpp"

#include <gtest/gtest.h>

#include "audio/register_audio.hpp"
#include "audio_harness.hpp"
#include "host/null_services.hpp"
#include "support/engine_fixture.hpp"

namespace {

using audio_test::AudioRun;
using game::AudioClipsSource;

AudioClipsSource& AddSource(engine::Engine& engine, const std::string& name) {
    return *engine.CreateObject(name).AddComponent<AudioClipsSource>();
}

TEST(AudioClipsSource, FirstSourceRegistersAndStaysInItsScene) {
    // Declared before the run, whose engine keeps a pointer to it, so it is destroyed after the
    // engine.
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    AudioClipsSource& source = AddSource(run.Engine(), "Clips");

    EXPECT_EQ(AudioClipsSource::Instance.Get(), &source);
    EXPECT_EQ(source.Owner().GetScene(), run.Engine().ActiveScene());
}

TEST(AudioClipsSource, SecondSourceWhileTheFirstLivesStaysOutAndGoesWithItsScene) {
    testing_support::TempContent content;
    // Empty, so no new source can fill Instance after the load.
    content.Scene("Level", R"({"objects": []})");
    host::MemoryPreferences prefs;
    AudioRun run(prefs, content.Dir());
    AudioClipsSource& first = AddSource(run.Engine(), "Clips");
    AudioClipsSource& second = AddSource(run.Engine(), "MoreClips");

    EXPECT_EQ(AudioClipsSource::Instance.Get(), &first);
    EXPECT_EQ(first.Owner().GetScene(), run.Engine().ActiveScene());
    EXPECT_EQ(second.Owner().GetScene(), run.Engine().ActiveScene());

    // A Ref tests false once its target is destroyed; a raw pointer would dangle after the load.
    const engine::Ref<AudioClipsSource> copy = &second;
    ASSERT_TRUE(run.Engine().LoadSceneNow("Level"));
    EXPECT_FALSE(AudioClipsSource::Instance);  // gone with its scene
    EXPECT_FALSE(copy) << "and the copy with it: scene changes never pile copies up";
}

TEST(AudioClipsSource, SourceOfANewSceneRegistersOnceTheOldOneIsGone) {
    testing_support::TempContent content;
    content.Scene("Level", R"({"objects": [
        {"name": "LevelClips",
         "components": [{"type": "AudioClipsSource", "fields": {"CoinCollect": "sounds/coin.wav"}}]}]})");
    host::MemoryPreferences prefs;
    AudioRun run(prefs, content.Dir());
    // The scene names its component by type, so the class must be registered before the load.
    game::RegisterAudio(run.Engine().Classes());
    const auto coin = audio_test::MakeClip("coin", 0.5f);
    run.Engine().Assets().Put<engine::AudioClip>("sounds/coin.wav", coin);
    AudioClipsSource& menuSource = AddSource(run.Engine(), "MenuClips");
    ASSERT_EQ(AudioClipsSource::Instance.Get(), &menuSource);

    // Had the new source woken while the menu's still lived, it would have stayed out like a
    // second source.
    ASSERT_TRUE(run.Engine().LoadSceneNow("Level"));
    AudioClipsSource* levelSource = AudioClipsSource::Instance.Get();
    ASSERT_NE(levelSource, nullptr);
    EXPECT_EQ(levelSource->Owner().Name, "LevelClips");
    EXPECT_EQ(levelSource->Owner().GetScene(), run.Engine().ActiveScene());
    EXPECT_EQ(levelSource->CoinCollect, coin);
}

}  // namespace
