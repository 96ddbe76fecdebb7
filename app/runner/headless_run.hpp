#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "host/backend.hpp"
#include "host/http.hpp"
#include "platform/headless/headless_host.hpp"
#include "state/game_settings.hpp"
#include "track.hpp"

namespace runner {

struct RunOptions {
    std::filesystem::path ContentDir = "content";
    std::string Scene;           // empty: the first scene listed in content/game.json
    double Seconds = 30;         // real seconds to run, unless the game quits first
    double Step = 1.0 / 60;      // seconds per frame
    std::string TrackFile;       // scripted events; none when empty
    std::filesystem::path PrefsDir;  // empty: a fresh folder, removed after the run
    std::FILE* Out = stdout;     // the transcript
    // Fields of the settings asset (content/data/Settings.json) to override, in order: {"PC", "true"}.
    std::vector<std::pair<std::string, std::string>> Settings;
    // Real HTTP (libcurl) and the backend's REST client at the settings' BackendUrl, instead of the offline
    // stand-ins; frames then keep pace with the wall clock so that answers can arrive.
    bool Online = false;
};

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
    void Note(const std::string& kind, const std::string& text);
    void Apply(const TrackEvent& e);
    void Inspect(const std::string& path);

    RunOptions options_;
    bool ownPrefsDir_ = false;
    std::unique_ptr<platform::HeadlessHost> host_;
    std::unique_ptr<TranscriptAudio> audio_;
    std::shared_ptr<game::GameSettings> settings_;  // read before the engine when overridden or online
    std::string settingsError_;
    std::unique_ptr<host::Http> http_;
    std::unique_ptr<host::Backend> backend_;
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
