/*
 * Checks a record of audio calls: Play returns a voice id, and later calls on that id are stored
 * with the clip it was started with. Stop ends that link, while the entries stay until Clear.
 */
#include "platform/headless/recording_audio.hpp"

#include <gtest/gtest.h>

namespace {

using platform::RecordingAudio;
using Kind = RecordingAudio::EntryKind;

TEST(RecordingAudio, RecordsEveryCallAgainstItsVoice) {
    RecordingAudio audio;
    const auto music = audio.Play("Music", "theme", "audio/theme.ogg", true, 0.5f);
    const auto jump = audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f);
    EXPECT_EQ(music, 1u);
    EXPECT_EQ(jump, 2u);
    audio.SetVolume(music, 0.2f);
    audio.Stop(music);

    const auto& entries = audio.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Kind, Kind::Play);
    EXPECT_EQ(entries[0].Source, "Music");
    EXPECT_EQ(entries[0].Clip, "theme");
    EXPECT_EQ(entries[0].Path, "audio/theme.ogg");
    EXPECT_TRUE(entries[0].Loop);
    EXPECT_EQ(entries[0].Volume, 0.5f);
    EXPECT_EQ(entries[0].Voice, music);

    // SetVolume was given only the voice, so the clip here must come from the Play that returned
    // it.
    EXPECT_EQ(entries[2].Kind, Kind::SetVolume);
    EXPECT_EQ(entries[2].Clip, "theme");
    EXPECT_EQ(entries[2].Volume, 0.2f);
    EXPECT_EQ(entries[2].Voice, music);

    EXPECT_EQ(entries[3].Kind, Kind::Stop);
    EXPECT_EQ(entries[3].Source, "Music");
    EXPECT_EQ(entries[3].Clip, "theme");
    // The Stop entry carries the volume last set, 0.2, not the 0.5 the voice started with.
    EXPECT_EQ(entries[3].Volume, 0.2f);
    EXPECT_EQ(entries[3].Voice, music);
}

TEST(RecordingAudio, CallsOnAnUnknownVoiceAreRecordedWithoutAClip) {
    RecordingAudio audio;
    const auto voice = audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f);
    audio.Stop(voice);
    audio.Stop(voice);
    audio.SetVolume(99, 0.3f);
    const auto& entries = audio.Entries();
    ASSERT_EQ(entries.size(), 4u);
    // The first Stop ended the voice, so the second finds no clip, just like the id 99 that Play
    // never returned.
    EXPECT_EQ(entries[2].Kind, Kind::Stop);
    EXPECT_EQ(entries[2].Clip, "");
    EXPECT_EQ(entries[3].Kind, Kind::SetVolume);
    EXPECT_EQ(entries[3].Voice, 99u);
    EXPECT_EQ(entries[3].Clip, "");
}

TEST(RecordingAudio, CountsHowOftenAClipStarted) {
    RecordingAudio audio;
    const auto first = audio.Play("Coin", "coin", "audio/coin.wav", false, 1.0f);
    audio.Play("Coin", "coin", "audio/coin.wav", false, 1.0f);
    audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f);
    audio.Stop(first);
    // Starts are counted, not voices still playing, so stopping the first coin leaves 2.
    EXPECT_EQ(audio.Played("coin"), 2u);
    EXPECT_EQ(audio.Played("jump"), 1u);
    EXPECT_EQ(audio.Played("theme"), 0u);
}

TEST(RecordingAudio, ClearForgetsEntriesButNeverReusesVoiceIds) {
    RecordingAudio audio;
    audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f);
    audio.Clear();
    EXPECT_TRUE(audio.Entries().empty());
    EXPECT_EQ(audio.Played("jump"), 0u);
    // Id 1 went to the play before Clear. Counting on means an old id still held by a caller
    // cannot come to name a new voice.
    EXPECT_EQ(audio.Play("Hero", "jump", "audio/jump.wav", false, 1.0f), 2u);
}

}  // namespace
