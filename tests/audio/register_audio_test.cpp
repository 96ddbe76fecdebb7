/*
 * Checks that a layout can create the audio behaviours by type name and fill their fields once
 * RegisterAudio has run on the engine's classes. kClipFields drives both ends: MenuLayout writes
 * one clip path for each entry, the test stores a clip under that same path, and the member
 * pointers read the fields back after the load. Registration and assets have to be in place before
 * the load that succeeds.
 */
#include "audio/register_audio.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "audio_harness.hpp"
#include "host/null_services.hpp"
#include "state/game_data.hpp"
#include "support/engine_fixture.hpp"

namespace {

using audio_test::AudioRun;
using game::AudioClipsSource;
using ClipField = std::shared_ptr<engine::AudioClip> AudioClipsSource::*;

// Every clip the layouts name, in the order of the source's fields.
const std::vector<std::pair<std::string, ClipField>> kClipFields = {
    {"MainMenuClip", &AudioClipsSource::MainMenuClip},
    {"LevelSelectionClip", &AudioClipsSource::LevelSelectionClip},
    {"GamePlayClip", &AudioClipsSource::GamePlayClip},
    {"PlayButtonClick", &AudioClipsSource::PlayButtonClick},
    {"CloseButtonClip", &AudioClipsSource::CloseButtonClip},
    {"GenericButtonClip", &AudioClipsSource::GenericButtonClip},
    {"LevelFailedClip", &AudioClipsSource::LevelFailedClip},
    {"LevelSuccessClip", &AudioClipsSource::LevelSuccessClip},
    {"SkinBurning", &AudioClipsSource::SkinBurning},
    {"Die", &AudioClipsSource::Die},
    {"BatsSound", &AudioClipsSource::BatsSound},
    {"Eat", &AudioClipsSource::Eat},
    {"BreakPlank", &AudioClipsSource::BreakPlank},
    {"BoxOpen", &AudioClipsSource::BoxOpen},
    {"DoorOpen", &AudioClipsSource::DoorOpen},
    {"Chase", &AudioClipsSource::Chase},
    {"Msg", &AudioClipsSource::Msg},
    {"OpenPanel", &AudioClipsSource::OpenPanel},
    {"Angry", &AudioClipsSource::Angry},
    {"FinalDeath", &AudioClipsSource::FinalDeath},
    {"typewritterEfect", &AudioClipsSource::typewritterEfect},
    {"SpinSound", &AudioClipsSource::SpinSound},
    {"CoinCollect", &AudioClipsSource::CoinCollect},
    {"BoxBreak", &AudioClipsSource::BoxBreak},
    {"Slider", &AudioClipsSource::Slider},
    {"Reward", &AudioClipsSource::Reward},
    {"RewardCollected", &AudioClipsSource::RewardCollected},
    {"UITrans", &AudioClipsSource::UITrans},
    {"Error", &AudioClipsSource::Error},
};

// Builds the layout from kClipFields, so an entry added there is bound and checked too. The entry
// for Eat, for instance, becomes "Eat": "sounds/Eat.wav".
std::string MenuLayout() {
    std::string clips;
    for (const auto& [name, field] : kClipFields) {
        // The separator goes before every entry but the first, since JSON allows no comma after
        // the last.
        if (!clips.empty()) clips += ", ";
        clips += "\"" + name + "\": \"sounds/" + name + ".wav\"";
    }
    return R"({"objects": [
        {"name": "Audio", "components": [{"type": "SoundManager",
            "fields": {"_defaultBGClip": "sounds/menu.ogg", "GData": "GameData"}}]},
        {"name": "Clips", "components": [{"type": "AudioClipsSource", "fields": {)" +
           clips + "}}]}]}";
}

TEST(RegisterAudio, LayoutsCreateTheAudioBehavioursByName) {
    testing_support::TempContent content;
    content.Scene("Menu", MenuLayout());
    {
        // The same layout must fail to load here, which ties the later success to RegisterAudio.
        // This run has its own engine, so nothing carries over.
        SCOPED_TRACE("not registered");
        host::MemoryPreferences prefs;
        AudioRun run(prefs, content.Dir());
        EXPECT_FALSE(run.Engine().LoadSceneNow("Menu"));
    }
    host::MemoryPreferences prefs;
    AudioRun run(prefs, content.Dir());
    engine::AssetStore& assets = run.Engine().Assets();
    for (const auto& [name, field] : kClipFields) {
        assets.Put<engine::AudioClip>("sounds/" + name + ".wav", audio_test::MakeClip(name, 1));
    }
    const auto menu = audio_test::MakeClip("menu", 30);
    assets.Put<engine::AudioClip>("sounds/menu.ogg", menu);
    auto data = std::make_shared<game::GameData>();
    // The two volumes differ, so a mix-up of music and sound would show below.
    data->Music = 0.25f;
    data->Sound = 0.5f;
    assets.Put<game::GameData>("GameData", data);
    game::RegisterAudio(run.Engine().Classes());

    ASSERT_TRUE(run.Engine().LoadSceneNow("Menu"));
    game::SoundManager* manager = run.Engine().FindObjectOfType<game::SoundManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->DefaultBGClip(), menu);
    EXPECT_EQ(manager->GData, data);
    // The first tick runs the pending Start calls, so the volumes are read only after it.
    run.Frame();
    EXPECT_FLOAT_EQ(manager->_BGAudioSource->Volume(), 0.25f);
    EXPECT_FLOAT_EQ(manager->_FGAudioSource->Volume(), 0.5f);
    // Play is given no clip, so the recorded "menu" must come from the layout's _defaultBGClip.
    manager->Play();
    EXPECT_EQ(run.Plays("menu"), 1u);

    AudioClipsSource* clips = AudioClipsSource::Instance.Get();
    ASSERT_NE(clips, nullptr);
    for (const auto& [name, field] : kClipFields) {
        SCOPED_TRACE(name);
        // Ends the test on an unbound field before the next line dereferences it. The name check
        // then catches a clip bound to the wrong field.
        ASSERT_NE(clips->*field, nullptr);
        EXPECT_EQ((clips->*field)->Name, name);
    }

    // A control in a layout may bind the switch's persistence by name.
    manager->SetEffectsEnabled(false);
    // The operation is found by its string at run time, so a renamed registration would fail here
    // and not at compile time.
    EXPECT_TRUE(manager->CallOperation("PersistSetting"));
    EXPECT_EQ(prefs.GetString("sounds_settings_key"), "False");
}

}  // namespace
