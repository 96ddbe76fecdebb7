#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/null_services.hpp"
#include "host/services.hpp"
#include "platform/common/bullet_physics.hpp"
#include "platform/common/simulated_ads.hpp"
#include "platform/headless/fixed_clock.hpp"
#include "platform/headless/headless_app.hpp"
#include "platform/headless/headless_device.hpp"
#include "platform/headless/recording_audio.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "platform/headless/recording_renderer.hpp"
#include "platform/headless/scripted_input.hpp"

namespace platform {

// Every service of the headless host in one place: deterministic, recorded, scriptable. Preferences are a
// real SQLite file when a folder is given, otherwise kept in memory. Physics is a real Bullet world. The
// ad networks are simulated (platform/common/simulated_ads.hpp) and scripted through Ads.
class HeadlessHost {
public:
    explicit HeadlessHost(const std::filesystem::path& prefsFolder = {}, std::FILE* echoLog = nullptr);
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;
    ~HeadlessHost();

    host::Services Services();

    RecordingLogSink Log;
    ScriptedInput Input;
    RecordingAudio Audio;
    RecordingRenderer Renderer;  // 1920 x 1080 until told otherwise
    FixedClock Clock;
    HeadlessDevice Device;
    HeadlessApp App;
    SimulatedAds Ads;  // both ad networks, in test mode: every load fills, every show is watched
    host::Preferences& Prefs() { return *prefs_; }
    BulletPhysics& Physics() { return *physics_; }

    // The file of the preferences store, or empty when in memory.
    static constexpr const char* kPrefsFile = "preferences.db";

private:
    std::unique_ptr<host::Preferences> prefs_;
    std::unique_ptr<BulletPhysics> physics_;
};

}  // namespace platform
