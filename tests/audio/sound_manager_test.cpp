/*
 * Drives one game::SoundManager at a time over a recording audio backend, judging it by the logged
 * plays and stops as well as by the state of its two sources. Each test builds the preferences
 * first, then an AudioRun over them, then the manager through AddManager, because the manager
 * takes its effects switch from those preferences. Effects go to _FGAudioSource and music to
 * _BGAudioSource, and several tests check that acting on one leaves the other alone. Clip ends
 * come from stepping run.Frame by chosen amounts. The later tests cover what enters from outside:
 * the stored switch and the volumes in game data.
 */
#include "audio/sound_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_harness.hpp"
#include "engine/components/audio_source.hpp"
#include "host/null_services.hpp"
#include "platform/common/sqlite_preferences.hpp"
#include "state/game_data.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

using audio_test::AudioRun;
using audio_test::MakeClip;
using Kind = platform::RecordingAudio::EntryKind;

// Seconds. The frame steps of the overlap test are worked out from this value, so changing it
// means working them out again.
constexpr float kClipLength = 0.5f;

// The order matters as well as the count: the effects source is expected first on the object and
// the music source second.
TEST(SoundManager, PutsAnEffectsAndAMusicSourceOnItsOwnObject) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();

    const std::vector<engine::AudioSource*> sources = manager.Owner().GetComponents<engine::AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(manager._FGAudioSource.Get(), sources[0]);
    EXPECT_EQ(manager._BGAudioSource.Get(), sources[1]);
    EXPECT_TRUE(sources[0]->Enabled());
    EXPECT_TRUE(sources[1]->Enabled());
}

// The checks sit 0.01 s either side of each clip's end. IsEffectsPlaying has to answer for
// whichever one-shot is still sounding: at 0.51 the first has ended, but the second lasts until
// 0.7.
TEST(SoundManager, OneShotsOverlapWithoutCuttingEachOtherOff) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    const auto coin = MakeClip("coin", kClipLength);

    manager.PlayEffect(coin);  // ends at 0.5
    run.Frame(0.2);
    manager.PlayEffect(coin);  // ends at 0.7
    EXPECT_EQ(run.Plays("coin"), 2u);

    run.Frame(0.29);  // 0.49: both
    EXPECT_TRUE(manager.IsEffectsPlaying());
    run.Frame(0.02);  // 0.51: the first is over, the second goes on
    EXPECT_TRUE(manager.IsEffectsPlaying());
    run.Frame(0.18);  // 0.69
    EXPECT_TRUE(manager.IsEffectsPlaying());
    run.Frame(0.02);  // 0.71
    EXPECT_FALSE(manager.IsEffectsPlaying());
    // Both coins ran out by themselves, and that is not logged as a stop. A count above zero would
    // mean that the second coin had cut the first.
    EXPECT_EQ(run.Stops("coin"), 0u);
}

// The effects switch also holds back new music, yet music that is already sounding keeps its clip
// and goes on. Both cases share one set of expectations, phrased through MusicBefore.
TEST(SoundManager, EffectsOffSilencesEffectsAndStartsNoNewMusic) {
    struct Case {
        const char* Name;
        bool MusicBefore;
    };
    for (const Case& c : {Case{"music already playing", true}, Case{"silence before", false}}) {
        SCOPED_TRACE(c.Name);
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();
        const auto menu = MakeClip("menu", 30);
        if (c.MusicBefore) manager.PlayBackgroundMusic(menu);
        run.Frame(0.1);

        manager.SetEffectsEnabled(false);
        // The music switch is not touched in this test, so it is the effects switch alone that
        // refuses this clip.
        manager.PlayBackgroundMusic(MakeClip("gameplay", 30));
        manager.PlayEffect(MakeClip("coin", kClipLength));
        manager.PlayVocal(MakeClip("voice", kClipLength));
        run.Frame(0.1);

        EXPECT_FALSE(manager.EffectsEnabled());
        EXPECT_FALSE(manager._FGAudioSource->Enabled());
        EXPECT_EQ(run.Plays("gameplay"), 0u);
        EXPECT_EQ(run.Plays("coin"), 0u);
        EXPECT_EQ(run.Plays("voice"), 0u);
        EXPECT_EQ(manager._BGAudioSource->IsPlaying(), c.MusicBefore);
        EXPECT_EQ(run.Stops("menu"), 0u);
        // A refused clip must not be left on the music source either: it still holds menu if that
        // was playing, and null if nothing was.
        EXPECT_EQ(manager._BGAudioSource->Clip, c.MusicBefore ? menu : nullptr);
    }
}

// Pausing disables the effects source, which ends the playing coin with a logged stop instead of
// holding it for later.
TEST(SoundManager, PauseCutsPlayingEffectsAndResumeLetsThemPlayAgain) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    const auto coin = MakeClip("coin", kClipLength);
    manager.PlayEffect(coin);
    EXPECT_TRUE(manager.IsEffectsPlaying());

    manager.Pause();
    EXPECT_FALSE(manager.EnableSounds());
    EXPECT_FALSE(manager._FGAudioSource->Enabled());
    EXPECT_FALSE(manager.IsEffectsPlaying());
    EXPECT_EQ(run.Stops("coin"), 1u);
    // Refused while paused, and not queued: the count stays at 1 here and reaches 2, not 3, after
    // Resume and one more play.
    manager.PlayEffect(coin);
    EXPECT_EQ(run.Plays("coin"), 1u);

    manager.Resume();
    EXPECT_TRUE(manager.EnableSounds());
    EXPECT_TRUE(manager._FGAudioSource->Enabled());
    manager.PlayEffect(coin);
    EXPECT_EQ(run.Plays("coin"), 2u);
}

TEST(SoundManager, BackgroundMusicLoopsAndRestartsEvenForTheSameClip) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    const auto menu = MakeClip("menu", 30);
    const auto gameplay = MakeClip("gameplay", 30);

    manager.PlayBackgroundMusic(menu);
    // Entries().back() on the next line needs at least one entry, hence the assertion that ends
    // the test.
    ASSERT_FALSE(run.Audio.Entries().empty());
    EXPECT_TRUE(run.Audio.Entries().back().Loop);
    EXPECT_TRUE(manager._BGAudioSource->Loop);
    run.Frame(0.3);

    // Asking for the clip that is already playing is not skipped. It is stopped and started from
    // the top, which gives menu one stop and two plays.
    manager.PlayBackgroundMusic(menu);
    EXPECT_EQ(run.Stops("menu"), 1u);
    EXPECT_EQ(run.Plays("menu"), 2u);

    manager.PlayBackgroundMusic(gameplay);
    // The second stop comes from the change of clip; the first came from the restart above.
    EXPECT_EQ(run.Stops("menu"), 2u);
    EXPECT_EQ(run.Plays("gameplay"), 1u);

    // Comparing the length of the whole log catches a stray stop or play of any clip, so a null
    // clip is shown to do nothing at all and gameplay goes on.
    const std::size_t entries = run.Audio.Entries().size();
    manager.PlayBackgroundMusic(nullptr);
    EXPECT_EQ(run.Audio.Entries().size(), entries);
    EXPECT_EQ(manager._BGAudioSource->Clip, gameplay);
    EXPECT_TRUE(manager._BGAudioSource->IsPlaying());
    // Null is passed over without a warning, unlike Play with no default clip, which logs one.
    EXPECT_TRUE(run.Log.Lines().empty());
}

TEST(SoundManager, MusicSwitchStopsTheMusicSourceAndEnablesItAgain) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    manager.PlayBackgroundMusic(MakeClip("menu", 30));

    manager.SetMusicEnabled(false);
    EXPECT_FALSE(manager.MusicEnabled());
    EXPECT_FALSE(manager._BGAudioSource->Enabled());
    EXPECT_FALSE(manager._BGAudioSource->IsPlaying());
    EXPECT_EQ(run.Stops("menu"), 1u);
    // The switches do not mirror each other: music off leaves effects on, while effects off also
    // blocks new music.
    EXPECT_TRUE(manager.EffectsEnabled());
    manager.PlayBackgroundMusic(MakeClip("gameplay", 30));
    EXPECT_EQ(run.Plays("gameplay"), 0u);

    manager.SetMusicEnabled(true);
    EXPECT_TRUE(manager.MusicEnabled());
    EXPECT_TRUE(manager._BGAudioSource->Enabled());
    // The count below would be 2 if the clip refused earlier had been remembered and started when
    // the switch came back on.
    manager.PlayBackgroundMusic(MakeClip("gameplay", 30));
    EXPECT_EQ(run.Plays("gameplay"), 1u);
}

// Play depends on SetDefaultBGClip having been called. Without a default clip it logs one warning
// and starts nothing; with one it behaves like looping background music.
TEST(SoundManager, PlayStartsTheDefaultClipOrWarnsWithoutOne) {
    {
        SCOPED_TRACE("no default clip");
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();
        manager.Play();
        ASSERT_EQ(run.Log.Lines().size(), 1u);
        EXPECT_EQ(run.Log.Lines()[0].Level, host::LogLevel::Warning);
        // The comparison is exact, and the space at the end belongs to the message.
        EXPECT_EQ(run.Log.Lines()[0].Message, "Default Audio Clip is required for SoundManager ");
        EXPECT_TRUE(run.Audio.Entries().empty());
    }
    {
        SCOPED_TRACE("with a default clip");
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();
        const auto menu = MakeClip("menu", 30);
        manager.SetDefaultBGClip(menu);
        manager.Play();
        EXPECT_TRUE(run.Log.Lines().empty());
        EXPECT_EQ(run.Plays("menu"), 1u);
        EXPECT_EQ(manager._BGAudioSource->Clip, menu);
        EXPECT_TRUE(manager._BGAudioSource->Loop);
    }
}

// The log should read coin, coin, stop, stop, voice. Both one-shots are cut before the voice
// starts, so entries 2 and 3 are the stops and entry 4 is the play.
TEST(SoundManager, PlayVocalStopsTheEffectsSourceBeforeItsClip) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    const auto voice = MakeClip("voice", 1);
    manager.PlayEffect(MakeClip("coin", kClipLength));
    manager.PlayEffect(MakeClip("coin", kClipLength));

    manager.PlayVocal(voice);
    const auto& entries = run.Audio.Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].Kind, Kind::Stop);
    EXPECT_EQ(entries[3].Kind, Kind::Stop);
    EXPECT_EQ(entries[4].Kind, Kind::Play);
    EXPECT_EQ(entries[4].Clip, "voice");
    EXPECT_FALSE(entries[4].Loop);
    EXPECT_EQ(manager._FGAudioSource->Clip, voice);

    // A null clip has to be turned away before anything is stopped, or the voice started above
    // would be cut and IsEffectsPlaying would be false.
    manager.PlayVocal(nullptr);
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_TRUE(manager.IsEffectsPlaying());
}

TEST(SoundManager, PlayEffectWithStatusLoopsAsToldAndSkipsTheSwitch) {
    for (const bool status : {true, false}) {
        SCOPED_TRACE(status ? "looping" : "once");
        host::MemoryPreferences prefs;
        // Stored beforehand because SetEffectsEnabled(false) would disable the source too, and
        // then the overload that skips the switch could not be heard either.
        prefs.SetString("sounds_settings_key", "False");  // switch off, source still enabled
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();
        const auto alarm = MakeClip("alarm", kClipLength);

        // The overload with one argument obeys the switch, so the single play counted below
        // belongs to the overload with a status.
        manager.PlayEffect(alarm);
        EXPECT_EQ(run.Plays("alarm"), 0u);
        manager.PlayEffect(alarm, status);
        ASSERT_EQ(run.Plays("alarm"), 1u);
        EXPECT_EQ(run.Audio.Entries().back().Loop, status);
        EXPECT_EQ(manager._FGAudioSource->Clip, alarm);
        EXPECT_EQ(manager._FGAudioSource->Loop, status);
    }
}

TEST(SoundManager, StopEffectStopsEveryEffectAndLeavesTheMusic) {
    host::MemoryPreferences prefs;
    AudioRun run(prefs);
    game::SoundManager& manager = run.AddManager();
    manager.PlayBackgroundMusic(MakeClip("menu", 30));
    manager.PlayEffect(MakeClip("coin", kClipLength));
    manager.PlayEffect(MakeClip("coin", kClipLength));
    // A looping effect does not run out by itself, so its end below can only come from StopEffect.
    manager.PlayEffect(MakeClip("alarm", kClipLength), true);
    EXPECT_TRUE(manager.IsEffectsPlaying());

    // With no clip named, everything on the effects source goes: two coin one-shots and the
    // looping alarm, each with its own logged stop.
    manager.StopEffect(nullptr);
    EXPECT_FALSE(manager.IsEffectsPlaying());
    EXPECT_EQ(run.Stops("coin"), 2u);
    EXPECT_EQ(run.Stops("alarm"), 1u);
    EXPECT_EQ(run.Stops("menu"), 0u);
    EXPECT_TRUE(manager._BGAudioSource->IsPlaying());
}

TEST(SoundManager, StartsTheEffectsSwitchFromThePreferences) {
    struct Case {
        std::optional<std::string> Stored;
        bool Enabled;
    };
    // Only the word false turns the switch off, whatever its case and with spaces around it
    // ignored. Other text, such as "yes" or even "0", leaves effects on, as does a missing key.
    const std::vector<Case> cases = {
        {std::nullopt, true}, {"True", true},   {"False", false}, {"true", true}, {"false", false},
        {"TRUE", true},       {"FALSE", false}, {" False ", false}, {"yes", true},  {"0", true}, {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored ? "stored \"" + *c.Stored + "\"" : std::string("nothing stored"));
        host::MemoryPreferences prefs;
        if (c.Stored) prefs.SetString("sounds_settings_key", *c.Stored);
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();

        EXPECT_EQ(manager.EffectsEnabled(), c.Enabled);
        EXPECT_TRUE(manager.MusicEnabled());
        // A switch read as off refuses effects but leaves the source enabled, unlike
        // SetEffectsEnabled(false), which disables it.
        EXPECT_TRUE(manager._FGAudioSource->Enabled());
        manager.PlayEffect(MakeClip("coin", kClipLength));
        EXPECT_EQ(run.Plays("coin"), c.Enabled ? 1u : 0u);
    }
}

TEST(SoundManager, PersistSettingCarriesTheEffectsSwitchIntoTheNextRun) {
    struct Case {
        const char* Name;
        std::vector<bool> Switches;
        bool Persist;
        std::optional<std::string> Stored;
        bool NextRunEnabled;
    };
    const std::vector<Case> cases = {
        {"off, persisted", {false}, true, "False", false},
        {"off, not persisted", {false}, false, std::nullopt, true},
        {"off then on, persisted", {false, true}, true, "True", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testing_support::TempContent folder;
        const auto file = folder.Dir() / "prefs.db";
        {
            platform::SqlitePreferences prefs(file, nullptr);
            AudioRun run(prefs);
            game::SoundManager& manager = run.AddManager();
            // Setting the switch changes this run alone. The case that is not persisted shows that
            // nothing reaches the store until PersistSetting.
            for (const bool on : c.Switches) manager.SetEffectsEnabled(on);
            if (c.Persist) manager.PersistSetting();
        }  // the store is dropped without a flush of its own, as in a crash
        platform::SqlitePreferences prefs(file, nullptr);
        EXPECT_EQ(prefs.HasKey("sounds_settings_key"), c.Stored.has_value());
        // "(none)" stands for an absent key here; the HasKey check above makes sure that it means
        // absence and not a stored text.
        EXPECT_EQ(prefs.GetString("sounds_settings_key", "(none)"), c.Stored.value_or("(none)"));
        AudioRun next(prefs);
        EXPECT_EQ(next.AddManager().EffectsEnabled(), c.NextRunEnabled);
    }
}

TEST(SoundManager, TakesItsStartingVolumesFromGameDataOnTheFirstFrame) {
    struct Volumes {
        float Music;
        float Sound;
    };
    struct Case {
        const char* Name;
        std::optional<Volumes> Own;
        std::optional<Volumes> GameManagers;
        Volumes Expected;
    };
    // Music and sound differ in each record, so swapping the two would show. With both records
    // present the manager's own wins: 0.25 and 0.75, not 0.5 and 0.125.
    const std::vector<Case> cases = {
        {"its own record", Volumes{0.25f, 0.75f}, std::nullopt, {0.25f, 0.75f}},
        {"the game manager's record", std::nullopt, Volumes{0.5f, 0.125f}, {0.5f, 0.125f}},
        {"its own record first", Volumes{0.25f, 0.75f}, Volumes{0.5f, 0.125f}, {0.25f, 0.75f}},
        {"no record: volumes kept", std::nullopt, std::nullopt, {1, 1}},
    };
    const auto record = [](Volumes v) {
        auto data = std::make_shared<game::GameData>();
        data->Music = v.Music;
        data->Sound = v.Sound;
        return data;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        if (c.GameManagers) {
            run.Engine().CreateObject("GameManager").AddComponent<game::GameManager>()->GData =
                record(*c.GameManagers);
        }
        game::SoundManager& manager = run.AddManager();
        if (c.Own) manager.GData = record(*c.Own);

        // A record that is already in place changes nothing before the first frame: both volumes
        // are still 1 until then.
        EXPECT_FLOAT_EQ(manager._BGAudioSource->Volume(), 1);
        EXPECT_FLOAT_EQ(manager._FGAudioSource->Volume(), 1);
        run.Frame();
        EXPECT_FLOAT_EQ(manager._BGAudioSource->Volume(), c.Expected.Music);
        EXPECT_FLOAT_EQ(manager._FGAudioSource->Volume(), c.Expected.Sound);
    }
}

TEST(SoundManager, VolumeSettersClampToTheSourceRange) {
    struct Case {
        float Given;
        float Heard;
    };
    // Volumes are held between 0 and 1, so 1.5 is heard as 1 and -0.5 as 0, while 0.4 passes
    // unchanged.
    for (const Case& c : {Case{0.4f, 0.4f}, Case{1.5f, 1}, Case{-0.5f, 0}}) {
        SCOPED_TRACE(c.Given);
        host::MemoryPreferences prefs;
        AudioRun run(prefs);
        game::SoundManager& manager = run.AddManager();

        manager.SetEffectsVolume(c.Given);
        EXPECT_FLOAT_EQ(manager._FGAudioSource->Volume(), c.Heard);
        // Checked before the music setter runs, to show that the effects setter leaves the music
        // volume alone.
        EXPECT_FLOAT_EQ(manager._BGAudioSource->Volume(), 1);
        manager.SetMusicVolume(c.Given);
        EXPECT_FLOAT_EQ(manager._BGAudioSource->Volume(), c.Heard);
    }
}

}  // namespace
