/*
 * Plays real content files through the desktop audio output and checks what it reports about
 * voices, channels, loaded clips and warnings. Each test builds its own SdlAudio over the
 * fixture's recording log, so a warning count covers that test alone. SDL takes its driver from
 * SDL_AUDIODRIVER when audio starts, so the variable has to be set before the SdlAudio is
 * constructed.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/sdl_audio.hpp"
#include "platform/headless/recording_log_sink.hpp"

namespace {

// The game's own sounds; ctest runs these on SDL's dummy audio driver, which plays in real time.
const std::string kCoin = std::string(GAME_CONTENT_DIR) + "/sounds/coin.wav";
const std::string kMusic = std::string(GAME_CONTENT_DIR) + "/sounds/gameplay_music.ogg";  // Ogg Vorbis

// An environment variable set for one test and put back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer getenv returned. A variable can
        // be set yet empty, so had_ and not the text decides between restoring and unsetting.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Not copied: the name must outlive this object, as a string literal does.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class SdlAudioTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_AUDIODRIVER")) env_.emplace("SDL_AUDIODRIVER", "dummy");  // never a real card
    }
    // Stays empty when the environment already names a driver. Otherwise it lives until the
    // fixture goes, after the test's local SdlAudio.
    std::optional<ScopedEnv> env_;
    platform::RecordingLogSink log;
};

TEST_F(SdlAudioTest, EffectsOverlapOnTheirOwnChannelsAndMusicLoopsUntilStopped) {
    desktop::SdlAudio audio(&log);
    ASSERT_TRUE(audio.IsOpen()) << (log.Lines().empty() ? "" : log.Lines().front().Message);
    const auto music = audio.Play("BG", "gameplay_music", kMusic, true, 0.8f);
    const auto first = audio.Play("Player", "coin", kCoin, false, 1);
    const auto second = audio.Play("Player", "coin", kCoin, false, 0.5f);
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio.IsPlaying(music));
    EXPECT_TRUE(audio.IsPlaying(first));
    EXPECT_TRUE(audio.IsPlaying(second)) << "a second coin does not cut the first";
    // Three plays of two paths: the coin counts once although it was played twice.
    EXPECT_EQ(audio.LoadedClips(), 2u) << "each file is read once";
    audio.SetVolume(music, 0.2f);
    audio.Stop(first);
    EXPECT_FALSE(audio.IsPlaying(first));
    EXPECT_TRUE(audio.IsPlaying(second));
    audio.Stop(first);  // stopping again, or a voice that ended, does nothing
    audio.PauseAll(true);
    EXPECT_TRUE(audio.IsPlaying(music)) << "held, not ended";
    audio.PauseAll(false);
    audio.Stop(music);
    EXPECT_FALSE(audio.IsPlaying(music));
    EXPECT_EQ(log.Count(host::LogLevel::Warning), 0u);
}

TEST_F(SdlAudioTest, MoreVoicesThanChannelsGetMoreChannels) {
    desktop::SdlAudio audio(&log);
    ASSERT_TRUE(audio.IsOpen());
    std::vector<host::AudioOutput::VoiceId> voices;
    // The voices loop so that none ends and frees its channel before the checks.
    for (int i = 0; i < desktop::SdlAudio::kFirstChannels + 5; ++i)
        voices.push_back(audio.Play("Crates", "coin", kCoin, true, 1));
    EXPECT_GT(audio.Channels(), desktop::SdlAudio::kFirstChannels);
    for (auto v : voices) EXPECT_TRUE(audio.IsPlaying(v));
}

TEST_F(SdlAudioTest, AClipThatCannotBeReadIsSaidOnceAndStaysSilent) {
    desktop::SdlAudio audio(&log);
    ASSERT_TRUE(audio.IsOpen());
    // A missing file, and an Ogg stream cut off after its first page header.
    const auto broken =
        std::filesystem::temp_directory_path() / ("broken_" + std::to_string(::getpid()) + ".ogg");
    {
        // The inner block closes the stream, so all bytes are on disk before Play reads them.
        std::ofstream out(broken, std::ios::binary);
        // The length 6 keeps the zero byte inside the literal; without it the string would end
        // after "OggS". With the filler the file is 46 bytes.
        out << std::string("OggS\0\2", 6) << std::string(40, '\x7f');
    }
    for (const std::string& path : {std::string(GAME_CONTENT_DIR) + "/sounds/no_such.wav", broken.string()}) {
        SCOPED_TRACE(path);
        const auto a = audio.Play("Player", "no_such", path, false, 1);
        const auto b = audio.Play("Player", "no_such", path, false, 1);
        EXPECT_NE(a, b);
        EXPECT_FALSE(audio.IsPlaying(a));
        EXPECT_EQ(log.Count(host::LogLevel::Warning, path), 1u);
    }
    std::filesystem::remove(broken);
}

TEST_F(SdlAudioTest, NoAudioDevicePlaysSilentlyWithOneLogLine) {
    // Declared before the audio so it outlives it, then puts back the fixture's driver.
    ScopedEnv none("SDL_AUDIODRIVER", "no-such-driver");
    desktop::SdlAudio audio(&log);
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(log.Count(host::LogLevel::Warning, "playing silently"), 1u);
    const auto a = audio.Play("BG", "music", kMusic, true, 1);
    const auto b = audio.Play("BG", "music", kMusic, true, 1);
    EXPECT_NE(a, b) << "voice ids still tell voices apart";
    EXPECT_FALSE(audio.IsPlaying(a));
    // These have no expectation: on a silent voice they only have to return.
    audio.SetVolume(a, 0.5f);
    audio.Stop(a);
    audio.PauseAll(true);
}

}  // namespace
