#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "audio/singleton.hpp"
#include "audio/sound_manager.hpp"
#include "engine/assets.hpp"
#include "engine/components/audio_source.hpp"
#include "engine/engine.hpp"
#include "host/null_services.hpp"
#include "host/preferences.hpp"
#include "host/services.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/headless/recording_log_sink.hpp"

namespace audio_test {

inline std::shared_ptr<engine::AudioClip> MakeClip(const std::string& name, float length) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->Name = name;
    clip->Path = "/content/sounds/" + name + ".wav";
    clip->Length = length;
    return clip;
}

// One run of the game: an engine whose sound and log are recorded, over preferences that may outlive it.
class AudioRun {
public:
    explicit AudioRun(host::Preferences& prefs, std::filesystem::path contentDir = "content") {
        host::Services services;
        services.Log = &Log;
        services.Audio = &Audio;
        services.Prefs = &prefs;
        engine::EngineConfig config;
        config.ContentDir = std::move(contentDir);
        engine_ = std::make_unique<engine::Engine>(host::WithNullServices(services), config);
    }

    engine::Engine& Engine() { return *engine_; }

    // A sound manager placed in the current scene, as a layout would.
    game::SoundManager& AddManager(const std::string& objectName = "Audio") {
        return *Engine().CreateObject(objectName).AddComponent<game::SoundManager>();
    }

    // One frame; the first after creation runs every pending Start.
    void Frame(double seconds = 0.02) { engine_->Tick(seconds); }

    std::size_t Count(platform::RecordingAudio::EntryKind kind, std::string_view clip) const {
        const auto& entries = Audio.Entries();
        return static_cast<std::size_t>(std::count_if(
            entries.begin(), entries.end(), [&](const auto& e) { return e.Kind == kind && e.Clip == clip; }));
    }
    std::size_t Plays(std::string_view clip) const { return Audio.Played(clip); }
    std::size_t Stops(std::string_view clip) const {
        return Count(platform::RecordingAudio::EntryKind::Stop, clip);
    }

    platform::RecordingLogSink Log;
    platform::RecordingAudio Audio;

private:
    std::unique_ptr<engine::Engine> engine_;  // last member: goes first, while the log and audio still live
};

// Each test starts as a fresh run of the game would: no sound manager known, none destroyed yet.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { game::SoundManager::ResetForTests(); }
    void TearDown() override { game::SoundManager::ResetForTests(); }
};

}  // namespace audio_test
