#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "online_services.hpp"
#include "platform/headless/headless_host.hpp"
#include "state/game_settings.hpp"
#include "track.hpp"

namespace runner {

struct RunOptions {
    std::filesystem::path ContentDir = "content";
    std::string Scene;       // empty: the first scene listed in content/game.json
    double Seconds = 30;     // real seconds to run, unless the game quits first (see CheckRunLength)
    double Step = 1.0 / 60;  // seconds per frame
    std::string TrackFile;   // scripted events; none when empty
    // The folder of the preferences database, made when missing (its parent must exist). Empty: the
    // preferences live in memory and are gone after the run.
    std::filesystem::path PrefsDir;
    std::FILE* Out = stdout;     // the transcript, flushed line by line
    std::FILE* Errors = stderr;  // also gets every error ("game: error: ..."); none when null
    // Fields of the settings asset (content/data/Settings.json) to override, in order: {"PC", "true"}.
    std::vector<std::pair<std::string, std::string>> Settings;
    // Real HTTP (libcurl) and the backend's REST client at the settings' BackendUrl, instead of the offline
    // stand-ins; frames then keep pace with the wall clock so that answers can arrive.
    bool Online = false;
};

// The longest run, and the shortest and longest frame step. A frame longer than the engine's longest frame
// would let the track's clock run ahead of the game's; a shorter step than a ten-thousandth of a second
// only makes millions of frames.
inline constexpr double kMaxRunSeconds = kMaxTrackSeconds;
inline constexpr double kMinStep = 1e-4;
inline constexpr double kMaxStep = engine::Time{}.MaximumDeltaTime;

// Whether `seconds` and `step` make a run that ends; false with the reason ("--seconds ...") otherwise.
bool CheckRunLength(double seconds, double step, std::string& error);

// A headless run of the game: the engine on the headless host, a scripted track of events, and a
// transcript of every log line, host event and track event, ending with the progress record and the
// preferences.
class HeadlessRun {
public:
    explicit HeadlessRun(RunOptions options);
    ~HeadlessRun();

    // Loads the track, the settings overrides, the content and the first scene. False (and the reason in the
    // transcript) on failure.
    bool Start();
    // Applies the events that are due and runs one frame.
    void Frame();
    // Runs frames until the time is up or the game quits; then writes the summary.
    void RunToEnd();
    bool Finished() const;
    void WriteSummary();

    engine::Engine& Engine() { return *engine_; }
    platform::HeadlessHost& Host() { return *host_; }

private:
    class TranscriptAudio;
    class TranscriptLog;
    void Note(const std::string& kind, const std::string& text);
    void Echo(const char* stamp, std::string_view kind, std::string_view text);
    bool UsePrefsDir(std::string& error);
    bool ReadTrack(std::string& error);
    void Apply(const TrackEvent& e);
    void Inspect(const std::string& path);

    RunOptions options_;
    std::unique_ptr<platform::HeadlessHost> host_;
    std::unique_ptr<TranscriptLog> log_;
    std::unique_ptr<TranscriptAudio> audio_;
    std::unique_ptr<host::Preferences> filePrefs_;  // the store in PrefsDir; the host's memory store without
    host::Preferences* prefs_ = nullptr;
    std::shared_ptr<game::GameSettings> settings_;  // read before the engine when overridden or online
    std::string startError_;                        // the first reason the run cannot start
    std::unique_ptr<OnlineServices> online_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<TrackEvent> events_;
    std::size_t nextEvent_ = 0;
    struct Timed {
        double At;
        TrackEvent Event;
    };
    std::vector<Timed> releases_;  // key releases and axis resets still to come
    double elapsed_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    bool closed_ = false;
};

}  // namespace runner
