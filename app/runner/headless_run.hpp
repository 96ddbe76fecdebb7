#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <map>

#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "game_app.hpp"
#include "online_session.hpp"
#include "platform/headless/headless_host.hpp"
#include "session.hpp"
#include "track.hpp"

namespace runner {

// A headless run: the game's own options (content, scene, settings, preferences, online) and the run's.
struct RunOptions : app::GameOptions {
    double Seconds = 30;     // real seconds to run, unless the game quits first (see CheckRunLength)
    double Step = 1.0 / 60;  // seconds per frame
    std::string TrackFile;   // scripted events; none when empty
    // The folder of the preferences database, made when missing (its parent must exist). Empty: the
    // preferences live in memory and are gone after the run.
    std::filesystem::path PrefsDir;
    std::FILE* Out = stdout;     // the transcript, flushed line by line
    std::FILE* Errors = stderr;  // also gets every error ("game: error: ..."); none when null
    // The headless screen in pixels: canvases lay themselves out for it, pointers land on it.
    host::ScreenSize Screen{1920, 1080};
    // Draws the frames instead of the recording renderer (a window's, for a screenshot); its size is Screen.
    host::Renderer* Renderer = nullptr;
    // Writes the session there when it ends, for a replay (session.hpp).
    std::filesystem::path RecordFile;
    // Plays a recorded session instead of a track: its scene, screen, settings, preferences, clock and
    // steps; the end says whether it ended as recorded.
    std::filesystem::path ReplayFile;
    // One line per frame with the hash of every object's transform; at frame HashObjectsAt also one line
    // per object.
    std::filesystem::path HashFramesFile;
    std::int64_t HashObjectsAt = -1;
};

// The smallest and largest side of a headless screen, in pixels.
inline constexpr int kMinScreenSide = 16;
inline constexpr int kMaxScreenSide = 16384;

// The longest run, and the shortest and longest frame step. A frame longer than the engine's longest frame
// would let the track's clock run ahead of the game's; a shorter step than a ten-thousandth of a second
// only makes millions of frames.
inline constexpr double kMaxRunSeconds = kMaxTrackSeconds;
inline constexpr double kMinStep = 1e-4;
inline constexpr double kMaxStep = engine::Time{}.MaximumDeltaTime;

// Whether `seconds` and `step` make a run that ends; false with the reason ("--seconds ...") otherwise.
bool CheckRunLength(double seconds, double step, std::string& error);

// A headless run of the game: the game's bootstrap (app::GameApp) on the headless host's services, a
// scripted track of events, and a transcript of every log line, host event and track event, ending with
// the progress record and the preferences.
class HeadlessRun {
public:
    explicit HeadlessRun(RunOptions options);
    ~HeadlessRun();

    // Loads the track, then starts the game (settings overrides, preferences, content, the first scene).
    // False (and the reason in the transcript) on failure.
    bool Start();
    // Applies the events that are due and runs one frame.
    void Frame();
    // Runs frames until the time is up or the game quits; then writes the summary.
    void RunToEnd();
    bool Finished() const;
    void WriteSummary();
    // After the summary: the recording could not be written, or the replay went another way.
    bool RecordFailed() const { return recordFailed_; }
    bool ReplayDiffers() const { return replayDiffers_; }

    // Valid once Start succeeded.
    engine::Engine& Engine() { return *game_->Engine(); }
    app::GameApp& Game() { return *game_; }
    platform::HeadlessHost& Host() { return *host_; }

private:
    class TranscriptAudio;
    class TranscriptLog;
    void Note(const std::string& kind, const std::string& text);
    bool UseReplay(std::string& error);
    std::int64_t FrameCount() const;
    void ReplaySteps();
    void ReplayFrame();
    void AfterFrame(double seconds, bool sampled);
    void Echo(const char* stamp, std::string_view kind, std::string_view text);
    bool UsePrefsDir(std::string& error);
    bool ReadTrack(std::string& error);
    void Apply(const TrackEvent& e);
    void Call(const TrackEvent& e);
    void Point(const TrackEvent& e);
    void MovePointers(double frameEnd);
    void Inspect(const std::string& path);
    void InspectFields(const std::string& path, const engine::Behaviour& b);

    RunOptions options_;
    std::unique_ptr<platform::HeadlessHost> host_;
    std::unique_ptr<TranscriptLog> log_;
    std::unique_ptr<TranscriptAudio> audio_;
    std::unique_ptr<host::Preferences> filePrefs_;  // the store in PrefsDir; the host's memory store without
    host::Preferences* prefs_ = nullptr;
    std::string startError_;  // the first reason the run cannot start
    std::unique_ptr<app::GameApp> game_;
    std::vector<TrackEvent> events_;
    std::size_t nextEvent_ = 0;
    struct Timed {
        double At;
        TrackEvent Event;
    };
    std::vector<Timed> releases_;  // key releases and axis resets still to come
    struct Move {                  // a drag "over" some seconds, one step per frame
        int Pointer;
        float FromX, FromY, ToX, ToY;  // screen pixels
        double Start, End;
    };
    std::vector<Move> moves_;
    struct Down {  // where each pointer is, in screen pixels, and whether it is pressed
        float X = 0, Y = 0;
        bool Pressed = false;
    };
    std::map<int, Down> pointers_;
    double elapsed_ = 0;
    bool closed_ = false;
    // Recording and replaying: what the game reads each frame is held still in frameInput_, the clock in
    // clock_; the digest sums up the game's own transcript lines.
    TranscriptDigest digest_;
    platform::FrameInput frameInput_;
    std::unique_ptr<LatchedClock> clock_;
    std::unique_ptr<SessionRecorder> recorder_;
    std::unique_ptr<OnlineRecorder> onlineRecorder_;  // an online session's answers, while recording
    std::unique_ptr<Recording> replay_;
    std::unique_ptr<ReplayedOnline> replayedOnline_;  // a recorded online session's answers, replayed
    std::size_t replayStep_ = 0;
    std::FILE* hashFile_ = nullptr;
    std::unique_ptr<FrameHasher> hasher_;
    bool recordFailed_ = false;
    bool replayDiffers_ = false;
};

}  // namespace runner
