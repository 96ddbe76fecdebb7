/*
 * Tests the audio source against a recording backend that logs each play, stop and volume change
 * instead of making sound. Tests start clips, move the engine's time on with Run, then look at the
 * log and at IsPlaying. When a clip ends follows from the length given to it here. Most times are
 * multiples of 0.125, which binary floating point holds exactly, so checks right at a clip's end
 * are not upset by rounding.
 */
#include "engine/components/audio_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/engine.hpp"
#include "platform/headless/recording_audio.hpp"
#include "support/engine_fixture.hpp"

namespace {

using Kind = platform::RecordingAudio::EntryKind;

// Builds the clip in place without an asset store, so length, in seconds, is whatever the test
// needs.
std::shared_ptr<engine::AudioClip> MakeClip(const char* name, float length) {
    return std::make_shared<engine::AudioClip>(
        engine::AudioClip{name, std::string("/content/sounds/") + name + ".wav", length});
}

class AudioSourceTest : public testing_support::EngineFixture {
protected:
    // Counts the entries logged since the last Clear, whichever source they came from.
    std::size_t Count(Kind kind) const {
        const auto& e = audio_.Entries();
        return static_cast<std::size_t>(
            std::count_if(e.begin(), e.end(), [kind](const auto& entry) { return entry.Kind == kind; }));
    }
    // A source set up while its object sleeps, then woken.
    engine::AudioSource& Wake(bool playOnAwake, bool enabled) {
        // The object has to be inactive before the component is added; otherwise the source would
        // wake before its clip and flags are set. The last SetActive is what wakes it. Each call
        // adds one more source to the same player.
        player_.SetActive(false);
        auto& s = *player_.AddComponent<engine::AudioSource>();
        s.Clip = music_;
        s.Loop = true;
        s.PlayOnAwake = playOnAwake;
        s.SetEnabled(enabled);
        player_.SetActive(true);
        return s;
    }

    platform::RecordingAudio& audio_ = host.Audio;
    // Members are initialised in the order they are declared, so the player has to stand before
    // the source that is added to it.
    engine::Object& player_ = engine.CreateObject("Player");
    engine::AudioSource& source_ = *player_.AddComponent<engine::AudioSource>();
    std::shared_ptr<engine::AudioClip> coin_ = MakeClip("coin", 0.5f);
    std::shared_ptr<engine::AudioClip> jump_ = MakeClip("jump", 1.0f);
    std::shared_ptr<engine::AudioClip> music_ = MakeClip("music", 30.0f);
};

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
    source_.Clip = music_;
    source_.Play();
    source_.PlayOneShot(coin_);
    Run(0.25);
    source_.PlayOneShot(coin_);
    source_.PlayOneShot(jump_);
    EXPECT_EQ(audio_.Played("music"), 1u);
    EXPECT_EQ(audio_.Played("coin"), 2u);
    EXPECT_EQ(audio_.Played("jump"), 1u);
    EXPECT_EQ(Count(Kind::Stop), 0u);
    const auto& first = audio_.Entries().front();
    EXPECT_EQ(first.Source, "Player");
    EXPECT_EQ(first.Path, "/content/sounds/music.wav");
    EXPECT_FALSE(first.Loop);
}

TEST_F(AudioSourceTest, IsPlayingEndsWhenTheLastClipHasRunItsLength) {
    source_.PlayOneShot(coin_);
    Run(0.25);
    source_.PlayOneShot(coin_);  // ends at 0.75
    // The first coin ended at 0.5 and the time is now 0.25 + 0.375 = 0.625, so the second coin
    // alone keeps the source playing. Another 0.125 reaches 0.75, the exact end, which already
    // counts as finished.
    Run(0.375);
    EXPECT_TRUE(source_.IsPlaying());
    Run(0.125);
    EXPECT_FALSE(source_.IsPlaying());
    source_.Stop();  // nothing left to stop: both ran out
    EXPECT_EQ(Count(Kind::Stop), 0u);
}

TEST_F(AudioSourceTest, PlayRestartsTheClipButLeavesOneShotsAlone) {
    source_.Clip = jump_;
    source_.Play();
    source_.PlayOneShot(coin_);
    Run(0.25);
    source_.Play();
    ASSERT_EQ(Count(Kind::Stop), 1u);
    // The log reads: play jump, play coin, stop jump, play jump. Index 2 is the stop, and it names
    // the jump, so the coin was left running.
    EXPECT_EQ(audio_.Entries()[2].Clip, "jump");  // the first jump was cut, then started again
    EXPECT_EQ(audio_.Played("jump"), 2u);
    // The time is now 0.25 + 0.875 = 1.125. The coin ended at 0.5 and the first jump would have
    // ended at 1.0, so what still plays is the restarted jump.
    Run(0.875);
    EXPECT_TRUE(source_.IsPlaying());  // the second jump runs to 1.25
    Run(0.125);
    EXPECT_FALSE(source_.IsPlaying());
}

TEST_F(AudioSourceTest, LoopingClipPlaysUntilStopped) {
    source_.Clip = coin_;
    source_.Loop = true;
    source_.Play();
    EXPECT_TRUE(audio_.Entries().back().Loop);
    // Twenty times the coin's length of 0.5, so a clip that did not loop would long have ended.
    Run(10);
    EXPECT_TRUE(source_.IsPlaying());
    source_.Stop();
    EXPECT_FALSE(source_.IsPlaying());
    EXPECT_EQ(Count(Kind::Stop), 1u);
}

TEST_F(AudioSourceTest, DisabledSourceIsSilentAndStaysSoWhenEnabledAgain) {
    struct Case {
        const char* Name;
        void (*Switch)(engine::AudioSource&, bool on);
    };
    // Both ways of switching off have to behave alike. The lambdas capture nothing, which lets
    // them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"behaviour disabled", [](engine::AudioSource& s, bool on) { s.SetEnabled(on); }},
        {"object deactivated", [](engine::AudioSource& s, bool on) { s.Owner().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same source serves both cases, so the log is emptied to keep the counts below from
        // adding up.
        audio_.Clear();
        source_.Clip = music_;
        source_.Play();
        source_.PlayOneShot(coin_);
        c.Switch(source_, false);
        EXPECT_EQ(Count(Kind::Stop), 2u);
        EXPECT_FALSE(source_.IsPlaying());
        // Requests made while the source is off are dropped, not kept for later: nothing starts
        // when it is switched on again below.
        source_.Play();
        source_.PlayOneShot(coin_);
        EXPECT_FALSE(source_.IsPlaying());
        c.Switch(source_, true);
        Run(0.25);
        EXPECT_FALSE(source_.IsPlaying());
        EXPECT_EQ(Count(Kind::Play), 2u);  // only the two from before it was switched off
    }
}

TEST_F(AudioSourceTest, SetVolumeClampsAndReachesTheLiveVoices) {
    source_.Clip = music_;
    source_.Play();
    source_.PlayOneShot(coin_);
    source_.SetVolume(1.5f);
    EXPECT_EQ(source_.Volume(), 1.0f);
    source_.SetVolume(-0.5f);
    EXPECT_EQ(source_.Volume(), 0.0f);
    source_.SetVolume(0.25f);
    // Three SetVolume calls, each reaching the two live voices, make 3 * 2 = 6 entries.
    EXPECT_EQ(Count(Kind::SetVolume), 6u);
    EXPECT_EQ(audio_.Entries().back().Volume, 0.25f);
    // A voice started later takes the source's current volume, as its own play entry shows.
    source_.PlayOneShot(jump_);
    EXPECT_EQ(audio_.Entries().back().Volume, 0.25f);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipOnlyWhenEnabled) {
    audio_.Clear();
    engine::AudioSource& awake = Wake(true, true);
    EXPECT_EQ(audio_.Played("music"), 1u);
    EXPECT_TRUE(awake.IsPlaying());
    EXPECT_TRUE(audio_.Entries().back().Loop);

    audio_.Clear();
    // This also switches the player off and on again with the first source still attached. The
    // count of zero therefore shows as well that a source which has woken once does not start its
    // clip again on reactivation.
    engine::AudioSource& asleep = Wake(true, false);
    EXPECT_EQ(audio_.Played("music"), 0u);
    asleep.SetEnabled(true);  // enabling later does not count as waking
    EXPECT_EQ(audio_.Played("music"), 0u);
}

TEST_F(AudioSourceTest, DestroyingTheObjectStopsItsVoices) {
    source_.Clip = music_;
    source_.Loop = true;
    source_.Play();
    engine.Destroy(player_);
    // One step is run before looking, so the check does not depend on the voices stopping inside
    // Destroy itself.
    Run(kStep);
    ASSERT_EQ(Count(Kind::Stop), 1u);
    EXPECT_EQ(audio_.Entries().back().Clip, "music");
}

}  // namespace
