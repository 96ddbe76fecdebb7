#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "host/audio_output.hpp"
#include "host/log_sink.hpp"
#include "host/services.hpp"
#include "platform/headless/frame_input.hpp"
#include "track.hpp"

// A played session kept as a file (a recording) and played again, frame for frame, by the headless runner.
// The recording holds what the run started from (scene, screen, settings, preferences, UTC clock, the ad
// viewer, the content's fingerprint), every step the host took (frames with the time each one used and
// the input the game read in it, the app leaving and coming back, track events, hands on a test ad), and
// how the session ended (its transcript's hash with checkpoints, the progress, the preferences).
namespace runner {

using Json = nlohmann::ordered_json;  // a recording keeps its keys in the order written

// The format of recordings this build writes and reads.
inline constexpr int kRecordingFormat = 1;
// The largest recording read (an hour at 60 frames a second is about 5 MiB).
inline constexpr std::uintmax_t kMaxRecordingBytes = 64u << 20;

// "[frame 12 | t=0.200 | real=0.200]", the stamp of every transcript line.
std::string Stamp(std::int64_t frame, double time, double realTime);
// The transcript's text for a sound started, the same on every host.
std::string SoundLine(std::string_view source, std::string_view clip, bool loop, float volume);

// A running hash of the transcript lines the game itself causes (its log lines, its sounds, what the ad
// networks do), in the transcript's own words; the host's own lines (the window's, the track's) are not
// part of it. Every kCheckpointFrames frames the running count and hash are kept, so that a replay can say
// between which frames it first went another way.
class TranscriptDigest {
public:
    static constexpr std::int64_t kCheckpointFrames = 60;
    struct Checkpoint {
        std::int64_t Frame = 0;
        std::uint64_t Lines = 0;
        std::uint64_t Hash = 0;
        friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
    };

    void Add(std::int64_t frame, double time, double realTime, std::string_view kind, std::string_view text);
    void Add(const host::LogRecord& record);
    // After each frame.
    void EndFrame(std::int64_t frame);
    std::uint64_t Lines() const { return lines_; }
    std::uint64_t Hash() const { return hash_; }
    const std::vector<Checkpoint>& Checkpoints() const { return checkpoints_; }

private:
    std::uint64_t lines_ = 0;
    std::uint64_t hash_ = 14695981039346656037ull;  // FNV-1a's offset basis
    std::vector<Checkpoint> checkpoints_;
};

// A log sink that feeds the digest and passes every line on.
class DigestLog final : public host::LogSink {
public:
    DigestLog(host::LogSink& inner, TranscriptDigest& digest) : inner_(inner), digest_(digest) {}
    void Write(const host::LogRecord& record) override {
        digest_.Add(record);
        inner_.Write(record);
    }

private:
    host::LogSink& inner_;
    TranscriptDigest& digest_;
};

// Audio that notes every sound started in the digest, stamped with the engine's time, and plays it on.
class DigestAudio final : public host::AudioOutput {
public:
    DigestAudio(host::AudioOutput& inner, TranscriptDigest& digest,
                std::function<const engine::Engine*()> engine)
        : inner_(inner), digest_(digest), engine_(std::move(engine)) {}
    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override;
    void Stop(VoiceId voice) override { inner_.Stop(voice); }
    void SetVolume(VoiceId voice, float volume) override { inner_.SetVolume(voice, volume); }

private:
    host::AudioOutput& inner_;
    TranscriptDigest& digest_;
    std::function<const engine::Engine*()> engine_;
};

// The UTC clock the game reads, held still through each frame: Latch takes the source's time before a
// frame, to the resolution given (a window's clock to the second, so a recording notes it once a second;
// zero keeps it exact).
class LatchedClock final : public host::UtcClock {
public:
    LatchedClock(const host::UtcClock& source, std::chrono::nanoseconds resolution)
        : source_(source), resolution_(resolution) {
        Latch();
    }
    void Latch();
    std::chrono::system_clock::time_point Now() const override { return now_; }

private:
    const host::UtcClock& source_;
    std::chrono::nanoseconds resolution_;
    std::chrono::system_clock::time_point now_;
};

// The content files a run depends on, each with the hash of its bytes, by path under the content folder
// ("scenes/Gameplay.json"). The scripted tracks and the window's shaders are left out: neither changes
// what the game does.
std::map<std::string, std::string> ContentFiles(const std::filesystem::path& contentDir);
// One hash of them all.
std::string Fingerprint(const std::map<std::string, std::string>& files);
// What differs between a recording's content and this build's ("scenes/Gameplay.json changed,
// prefabs/Coin.json is gone"); empty when nothing does.
std::string ContentChanges(const std::map<std::string, std::string>& recorded,
                           const std::map<std::string, std::string>& now);

// The end of a run as its transcript summary prints it.
struct RunEnd {
    std::int64_t Frames = 0;
    std::string Scene;
    bool Quit = false;
    std::string Progress;                  // the progress record's document, or "(no game manager)"
    std::vector<std::string> Preferences;  // "UnlockLevels = 1", as printed
};
RunEnd EndOf(engine::Engine& engine, const host::Preferences& prefs, bool quit);
// Writes "--- end ---", "--- progress ---" and "--- preferences ---" as every run prints them.
void PrintEnd(std::FILE* out, const RunEnd& end, const engine::Time& time);

// What a session started from.
struct SessionStart {
    std::string Scene;
    host::ScreenSize Screen;
    std::vector<std::pair<std::string, std::string>> Settings;  // overrides, as --setting gives them
    std::vector<std::pair<std::string, std::string>> Prefs;     // the store's contents, as --pref gives them
    std::chrono::system_clock::time_point Clock;
    std::string DeviceModel, DeviceSystem;
    std::string AdViewer;  // the simulated networks' default viewer: "watch" or "person"
    int Mission = -1;      // --mission, when given
    std::map<std::string, std::string> Content;
};

// The game's preferences in a store, as --pref would set them.
std::vector<std::pair<std::string, std::string>> PreferencesIn(const host::Preferences& prefs);

// Writes a session as it is played. The host tells it each step, in the order it takes them.
class SessionRecorder {
public:
    explicit SessionRecorder(const SessionStart& start);
    void App(std::string_view what);     // "background", "foreground", "quit"
    void Track(const TrackEvent& e);     // a track event applied (not input: that is in the frames)
    void AdHand(std::string_view hand);  // close, skip, click: heard by the networks in the coming frame
    // After a frame of `seconds` (the time handed to the game) on `screen`; `sampled` when the frame read
    // its input (not in the background).
    void Frame(double seconds, bool sampled, const platform::FrameInput& input, host::ScreenSize screen,
               std::chrono::system_clock::time_point clock);
    // An online session's requests and answers (online_session.hpp), written with the end.
    void SetOnline(Json online) { online_ = std::move(online); }
    // Writes the recording with how it ended; false with the reason.
    bool Finish(const RunEnd& end, const TranscriptDigest& digest, const std::filesystem::path& file,
                std::string& error);

private:
    Json doc_;
    Json steps_ = Json::array();
    Json hands_ = Json::array();
    Json online_;  // null for an offline session
    std::map<std::string, float, std::less<>> axes_;
    std::uint32_t held_ = 0;
    host::ScreenSize screen_;
    std::chrono::system_clock::time_point clock_;
};

// A recording read back.
struct RecordedStep {
    enum class Kind { Frame, Background, Foreground, Quit, Track };
    Kind Type = Kind::Frame;
    double Seconds = 0;
    std::vector<std::pair<std::string, float>> Axes;  // changed since the frame before
    std::optional<std::uint32_t> Held;
    std::uint32_t Down = 0;
    struct Pointer {
        int Id = 0;
        host::PointerKind Kind = host::PointerKind::Down;
        float X = 0, Y = 0;                     // canvas units of a default canvas on the frame's screen
        std::optional<float> ScreenX, ScreenY;  // the pixels, when no canvas point lands there exactly
    };
    std::vector<Pointer> Pointers;
    std::optional<std::chrono::system_clock::time_point> Clock;
    std::optional<host::ScreenSize> Screen;
    std::vector<std::string> Hands;
    TrackEvent Event;  // Track
};
struct Recording {
    SessionStart Start;
    std::vector<RecordedStep> Steps;
    RunEnd End;
    std::uint64_t Lines = 0, Hash = 0;
    std::vector<TranscriptDigest::Checkpoint> Checkpoints;
    // An online session's requests and answers, read back by ReadOnline; null for an offline one.
    Json Online;
};
// False with the reason ("step 12: ...") when the file is not a recording this build can play.
bool ReadRecording(const std::filesystem::path& file, Recording& out, std::string& error);
bool ParseRecording(const std::string& text, Recording& out, std::string& error);

// Whether a replay ended as its recording did; otherwise where it first went another way.
std::string CompareReplay(const Recording& recorded, const RunEnd& end, const TranscriptDigest& digest,
                          bool& matches);

// Canvas units (a default canvas on `screen`) for a pointer at screen pixels; false when no canvas point
// turns back into exactly those pixels.
bool CanvasPoint(float x, float y, host::ScreenSize screen, float& cx, float& cy);
void ScreenPoint(float cx, float cy, host::ScreenSize screen, float& x, float& y);

// Hashes every object's transform after each frame, one line per frame ("frame 12 9f3c..."), and for one
// chosen frame every object's own ("frame 12 Heroes/Zemko 1a2b..."), so two runs can be compared.
class FrameHasher {
public:
    FrameHasher(std::FILE* out, std::int64_t objectsAt) : out_(out), objectsAt_(objectsAt) {}
    void After(engine::Engine& engine);

private:
    std::FILE* out_;
    std::int64_t objectsAt_;
    std::string path_;
};

}  // namespace runner
