#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "platform/headless/headless_host.hpp"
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
};

// A headless run of the game: the engine on the headless host, a scripted track of events, and a
// transcript of every log line, host event and track event, ending with the progress record and the
// preferences.
class HeadlessRun {
public:
    explicit HeadlessRun(RunOptions options);
    ~HeadlessRun();

    // Loads the track, the content and the first scene. False (and the reason in the transcript) on failure.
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
    std::unique_ptr<engine::Engine> engine_;
    std::vector<TrackEvent> events_;
    std::size_t nextEvent_ = 0;
    struct Timed {
        double At;
        TrackEvent Event;
    };
    std::vector<Timed> releases_;  // key releases and axis resets still to come
    double elapsed_ = 0;
    bool closed_ = false;
};

}  // namespace runner
