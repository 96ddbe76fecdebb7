/*
 * Runs the game without a window and writes what happens as a transcript. The constructor builds a
 * headless host, wraps its log and sound services so that their traffic is noted, swaps in other
 * services for replay or recording, and creates the game on top. Start checks the options and
 * loads the first scene, and RunToEnd then calls Frame until Finished and closes with
 * WriteSummary. A frame is driven either by track events with a fixed step or by the steps of a
 * recording. Both ways meet in AfterFrame, which feeds the recorder, the digest and the frame
 * hashes.
 */
#include "headless_run.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/components/button.hpp"
#include "engine/components/canvas.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "platform/common/prefs_folder.hpp"
#include "platform/common/sqlite_preferences.hpp"
#include "state/game_manager.hpp"

namespace runner {

namespace {

// The longest value an inspection prints of one field; a long list ends in "...".
constexpr std::size_t kMaxFieldText = 240;

// Writes a JSON value in a short readable form by calling itself for nested values: an object
// holding x = 0.8 and y = [1, 2] becomes {x 0.8, y [1, 2]}. A call made once the text is past
// kMaxFieldText adds nothing, but the calls above it still close their brackets, so the result can
// exceed the limit and FieldText does the exact cut.
void AppendValue(const engine::Json& v, std::string& out) {
    if (out.size() > kMaxFieldText) return;
    char number[32];
    switch (v.type()) {
        case engine::Json::value_t::null:
            out += "none";
            break;
        case engine::Json::value_t::number_float:
            // %g keeps six significant digits, which hides the tail a float gains when it is
            // widened to double.
            std::snprintf(number, sizeof number, "%g",
                          v.get<double>());  // floats as written: 0.8, not 0.800000011
            out += number;
            break;
        case engine::Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const engine::Json& x : v) {
                if (!first) out += ", ";
                first = false;
                AppendValue(x, out);
            }
            out += ']';
            break;
        }
        case engine::Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, x] : v.items()) {
                if (!first) out += ", ";
                first = false;
                out += key + " ";
                AppendValue(x, out);
            }
            out += '}';
            break;
        }
        default:  // texts quoted and escaped, so that a label's "" and its spaces show
            out += v.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
            break;
    }
}

std::string FieldText(const engine::Json& v) {
    std::string text;
    AppendValue(v, text);
    // A text of exactly 240 characters stays whole; one of 241 or more is cut to 240 and gets the
    // dots, so 243 is the longest result.
    if (text.size() > kMaxFieldText) {
        text.resize(kMaxFieldText);
        text += "...";
    }
    return text;
}

// "2026-01-01 04:00:00".
std::string UtcText(std::chrono::system_clock::time_point at) {
    // The buffer below has room to spare: the format gives 19 characters for a four-digit year,
    // plus the terminator.
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

// Forwards to the recording audio and notes every sound in the transcript.
class HeadlessRun::TranscriptAudio final : public host::AudioOutput {
public:
    TranscriptAudio(HeadlessRun& run, host::AudioOutput& inner) : run_(run), inner_(inner) {}
    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override {
        // Noted before the call is passed on, so the line stands in the transcript ahead of
        // anything the inner output may log. Note also adds it to the digest, which makes the
        // order and frame of sounds part of what a replay is compared by.
        run_.Note("Audio", SoundLine(source, clip, loop, volume));
        return inner_.Play(source, clip, path, loop, volume);
    }
    void Stop(VoiceId voice) override {
        run_.Note("Audio", "stop voice " + std::to_string(voice));
        inner_.Stop(voice);
    }
    // Volume changes pass through without a line, so they are neither in the transcript nor in the
    // digest.
    void SetVolume(VoiceId voice, float volume) override { inner_.SetVolume(voice, volume); }

private:
    HeadlessRun& run_;
    host::AudioOutput& inner_;
};

// Echoes every log line into the transcript as it comes (a scripted run is read while it goes and may end in
// a crash) and copies errors to the error stream; the host's sink keeps the lines.
class HeadlessRun::TranscriptLog final : public host::LogSink {
public:
    TranscriptLog(HeadlessRun& run, host::LogSink& inner) : run_(run), inner_(inner) {}
    void Write(const host::LogRecord& record) override {
        // The line goes to Echo rather than Note because the record brings its own frame and
        // times, and those are the ones to print. The digest gets the record here, since Note,
        // which would stamp it with the current time, is bypassed.
        inner_.Write(record);
        run_.digest_.Add(record);
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "[frame %" PRId64 " | t=%.3f | real=%.3f]", record.Frame,
                      record.Time, record.RealTime);
        run_.Echo(stamp, host::LogLevelName(record.Level), record.Message);
    }

private:
    HeadlessRun& run_;
    host::LogSink& inner_;
};

// Checks the length of a run and of its frames, and puts a message that names the option in error.
// Both tests are written as the negation of the accepted range because NaN fails every comparison:
// it is refused here, whereas a test such as seconds <= 0 would let it through.
bool CheckRunLength(double seconds, double step, std::string& error) {
    char text[200];
    if (!(seconds > 0 && seconds <= kMaxRunSeconds)) {
        std::snprintf(text, sizeof text, "--seconds %g: a run lasts more than 0 and at most %g seconds",
                      seconds, kMaxRunSeconds);
        error = text;
        return false;
    }
    if (!(step >= kMinStep && step <= kMaxStep)) {
        std::snprintf(text, sizeof text, "--step %g: a frame lasts from %g to %g seconds", step, kMinStep,
                      kMaxStep);
        error = text;
        return false;
    }
    return true;
}

// The order matters. The log wrapper comes before the preferences store, which is given it; all
// replaced services are in place before the game is created from them; and UseReplay rewrites
// options_ before the game gets them. A constructor has no result to return, so a failure is kept
// in startError_ for Start to report, and the later steps that could fail are skipped once it is
// set.
HeadlessRun::HeadlessRun(RunOptions options) : options_(std::move(options)) {
    host_ = std::make_unique<platform::HeadlessHost>();
    host_->Renderer.SetSize(options_.Screen);
    // The simulated ad networks keep the run's real time and tell the transcript what they do.
    host_->Ads.SetClock([this] {
        // The simulated ads may ask for the time while no game exists, in this constructor or
        // during shutdown; they then get 0.
        const engine::Engine* engine = game_ ? game_->Engine() : nullptr;
        return engine ? engine->GetTime().UnscaledTime : 0.0;
    });
    host_->Ads.OnNote = [this](const std::string& line) { Note("Ads", line); };
    log_ = std::make_unique<TranscriptLog>(*this, host_->Log);
    audio_ = std::make_unique<TranscriptAudio>(*this, host_->Audio);
    prefs_ = &host_->Prefs();
    if (!options_.PrefsDir.empty()) {
        std::string error;
        if (!UsePrefsDir(error)) startError_ = "--prefs-dir " + options_.PrefsDir.string() + ": " + error;
    }
    host::Services services = host_->Services();
    services.Log = log_.get();
    services.Audio = audio_.get();
    services.Prefs = prefs_;
    // A renderer handed in by the caller replaces the host's for the game. Code that must agree
    // with what the game draws on asks the engine's services for the size, as Point and Inspect
    // do.
    if (options_.Renderer) services.Renderer = options_.Renderer;
    if (!options_.ReplayFile.empty() && startError_.empty()) {
        std::string error;
        if (!UseReplay(error)) startError_ = "--replay " + options_.ReplayFile.string() + ": " + error;
    }
    if (replayedOnline_) {  // the network is never touched: the answers come from the recording
        services.Http = replayedOnline_.get();
        services.Backend = replayedOnline_.get();
    }
    if (!options_.RecordFile.empty() || replay_) {
        // The game reads its input and the clock once a frame, as they were recorded or will be replayed.
        if (!replay_) {
            // When recording, frameInput_ is filled from the host's input by Sample and the game
            // is given the latched clock, so AfterFrame can record the same values the game was
            // offered. A replay needs neither: ReplayFrame fills frameInput_ itself and sets the
            // host's clock from each step that has one.
            frameInput_.SetSource(&host_->Input);
            clock_ = std::make_unique<LatchedClock>(host_->Clock, std::chrono::nanoseconds(0));
            services.Clock = clock_.get();
        }
        services.Input = &frameInput_;
    }
    if (!options_.HashFramesFile.empty() && startError_.empty()) {
        hashFile_ = std::fopen(options_.HashFramesFile.c_str(), "w");
        if (!hashFile_)
            startError_ = "--hash-frames " + options_.HashFramesFile.string() + ": cannot be written (" +
                          std::strerror(errno) + ")";
        else
            hasher_ = std::make_unique<FrameHasher>(hashFile_, options_.HashObjectsAt);
    }
    game_ = std::make_unique<app::GameApp>(static_cast<const app::GameOptions&>(options_), services);
    if (!options_.RecordFile.empty() && options_.Online) {
        onlineRecorder_ = std::make_unique<OnlineRecorder>([this] { return FrameCount(); });
        // The wrapping can only be done now, as it is the game that hands over its HTTP and
        // backend pointers. The recorder stamps what passes with FrameCount, and ReplayedOnline is
        // given the same count when the session is replayed.
        game_->WrapOnlineServices(
            [this](host::Http*& http, host::Backend*& backend) { onlineRecorder_->Wrap(http, backend); });
    }
}

std::int64_t HeadlessRun::FrameCount() const {
    const engine::Engine* engine = game_ ? game_->Engine() : nullptr;  // null while the game goes away
    return engine ? engine->GetTime().FrameCount : 0;
}

// The run takes what the session started from out of the recording, once the recording is known to fit
// this build's content.
bool HeadlessRun::UseReplay(std::string& error) {
    // Reads into a local recording and moves it to replay_ at the very end, since the rest of the
    // class takes a non-null replay_ to mean that a replay is under way. A failure part of the way
    // may leave options_ changed, which has no effect on a run because the caller then sets
    // startError_ and Start refuses.
    auto recording = std::make_unique<Recording>();
    if (!ReadRecording(options_.ReplayFile, *recording, error)) return false;
    const SessionStart& start = recording->Start;
    const std::string changes = ContentChanges(start.Content, ContentFiles(options_.ContentDir));
    if (!changes.empty()) {
        error = "it was recorded with other content than " + options_.ContentDir.string() + " holds (" +
                changes + "); it cannot be replayed on this build";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options_.ContentDir / "scenes" / (start.Scene + ".json"), ec)) {
        error = "it starts in the scene \"" + start.Scene + "\", which " + options_.ContentDir.string() +
                " does not have";
        return false;
    }
    options_.Scene = start.Scene;
    options_.Screen = start.Screen;
    options_.Settings = start.Settings;
    options_.Prefs = start.Prefs;
    options_.Mission = start.Mission;
    // This also gets the replay through CheckRunLength, whatever length was asked for. Finished
    // does not look at Seconds during a replay.
    options_.Seconds = kMaxRunSeconds;  // the steps say when it ends
    options_.Online = false;
    if (!recording->Online.is_null()) {
        RecordedOnline online;
        if (!ReadOnline(recording->Online, online, error)) return false;
        replayedOnline_ =
            std::make_unique<ReplayedOnline>(std::move(online), [this] { return FrameCount(); });
        replayedOnline_->OnMismatch = [this](const std::string& text) {
            Note("Replay", "the game's requests went another way than recorded: " + text);
        };
    }
    host_->Renderer.SetSize(start.Screen);
    // Set before the game is created, so that what it reads of the clock and device before the
    // first frame is what the recorded session had at its start.
    host_->Clock.Set(start.Clock);
    host_->Device.SetInfo({"replayed-device", start.DeviceModel, start.DeviceSystem});
    if (start.AdViewer == "person") host_->Ads.SetDefaultViewer(platform::AdViewer::Person);
    replay_ = std::move(recording);
    return true;
}

HeadlessRun::~HeadlessRun() {
    // The game goes first because its shutdown may still save, log and stop sounds through
    // everything released below. unique_ptr::reset clears the pointer before it destroys the
    // object, so Note and FrameCount see no game meanwhile and fall back to default times. The
    // file store holds log_, and the two wrappers hold references into host_, hence this order
    // with the host last.
    game_.reset();
    if (hashFile_) std::fclose(hashFile_);
    filePrefs_.reset();
    audio_.reset();
    log_.reset();
    host_.reset();
}

// The folder must be one (or be made in a parent that is) and the store must open in it: a run that could not
// keep its preferences where it was told to would silently lose them.
bool HeadlessRun::UsePrefsDir(std::string& error) {
    namespace fs = std::filesystem;
    // The root folder "/" has no file name either; the has_relative_path test leaves it as it is.
    fs::path dir = options_.PrefsDir;
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "prefs/" is "prefs"
    bool made = false;
    if (!platform::UsablePrefsFolder(dir, error, &made)) return false;
    std::error_code ec;
    auto store =
        std::make_unique<platform::SqlitePreferences>(dir / platform::HeadlessHost::kPrefsFile, log_.get());
    if (!store->IsOpen()) {
        error = "the preferences database " + store->File().string() + " cannot be opened there";
        // The store is closed before the folder is removed. Only a folder made by this call is
        // taken away again, so one that was already there stays even when the database in it
        // cannot be opened.
        store.reset();
        if (made) fs::remove(dir, ec);  // only if still empty
        return false;
    }
    filePrefs_ = std::move(store);
    prefs_ = filePrefs_.get();
    return true;
}

// Prints a line stamped with the engine's current frame and times. Sounds and ad events also enter
// the digest; kinds such as Track, Inspect, Run and Replay do not, so what the run says about
// itself cannot make a replay count as different. Before the game exists and while it is destroyed
// the stamp comes from a default Time.
void HeadlessRun::Note(const std::string& kind, const std::string& text) {
    engine::Engine* engine = game_ ? game_->Engine() : nullptr;
    const engine::Time& t = engine ? engine->GetTime() : engine::Time{};
    if (kind == "Audio" || kind == "Ads") digest_.Add(t.FrameCount, t.Time, t.UnscaledTime, kind, text);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "[frame %" PRId64 " | t=%.3f | real=%.3f]", t.FrameCount, t.Time,
                  t.UnscaledTime);
    Echo(stamp, kind, text);
}

// The views need not end in a null character, so they are printed with explicit lengths, which
// printf wants as int. When both streams are the same one, the error copy is left out, as the
// transcript line already shows it.
void HeadlessRun::Echo(const char* stamp, std::string_view kind, std::string_view text) {
    const int kindSize = static_cast<int>(kind.size());
    const int textSize = static_cast<int>(text.size());
    if (options_.Out && !closed_) {
        std::fprintf(options_.Out, "%s %.*s: %.*s\n", stamp, kindSize, kind.data(), textSize, text.data());
        std::fflush(options_.Out);  // a watcher sees the run as it goes
    }
    // Errors reach the error stream even after the summary: the shutdown's last save can fail too.
    if (options_.Errors && kind == "Error" && options_.Errors != options_.Out) {
        std::fprintf(options_.Errors, "game: error: %.*s\n", textSize, text.data());
        std::fflush(options_.Errors);
    }
}

bool HeadlessRun::ReadTrack(std::string& error) {
    namespace fs = std::filesystem;
    // A track is a small text file; a folder, a device or a pipe that never ends is refused before reading.
    constexpr std::uintmax_t kMaxTrackBytes = 16u << 20;
    std::error_code ec;
    const fs::path file = options_.TrackFile;
    if (!fs::is_regular_file(file, ec)) {
        error = fs::exists(file, ec) ? "is not a file" : "cannot be read (no such file)";
        return false;
    }
    // With an error code, file_size returns the largest uintmax_t when it fails, so a file whose
    // size cannot be told is refused here too.
    if (fs::file_size(file, ec) > kMaxTrackBytes) {
        error = "is larger than a track can be (16 MiB)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tests whether the file could be opened. An empty file passes: inserting nothing sets the
    // fail bit of text, not of in, and ParseTrack gets an empty string.
    if (!in) {
        error = "cannot be read";
        return false;
    }
    return ParseTrack(text.str(), events_, error);
}

// Each check runs only while startError_ is empty, so the first reason found, which may come from
// the constructor, is the one reported. Frame and WriteSummary use the engine without testing for
// it, so they may be called only after this has returned true.
bool HeadlessRun::Start() {
    std::string error;
    if (startError_.empty() && !CheckRunLength(options_.Seconds, options_.Step, error)) startError_ = error;
    const host::ScreenSize screen = options_.Screen;
    if (startError_.empty() && !(screen.Width >= kMinScreenSide && screen.Width <= kMaxScreenSide &&
                                 screen.Height >= kMinScreenSide && screen.Height <= kMaxScreenSide)) {
        startError_ = "--screen " + std::to_string(screen.Width) + "x" + std::to_string(screen.Height) +
                      ": each side is from " + std::to_string(kMinScreenSide) + " to " +
                      std::to_string(kMaxScreenSide) + " pixels";
    }
    if (startError_.empty() && !options_.TrackFile.empty() && !ReadTrack(error)) {
        startError_ = "track " + options_.TrackFile + ": " + error;
    }
    if (startError_.empty() && !game_->Prepare(error))
        startError_ = replay_ ? "--replay " + options_.ReplayFile.string() + ": " + error : error;
    if (!startError_.empty()) {
        Note("Error", startError_);
        return false;
    }
    if (!options_.RecordFile.empty()) {
        // The starting state is captured after Prepare and before the first scene loads, so that
        // nothing the scene does is taken for part of the start.
        SessionStart start;
        start.Scene = game_->FirstScene();
        start.Screen = options_.Screen;
        start.Settings = options_.Settings;
        // Read from the store in use, which can be the one in the --prefs-dir folder, rather than
        // from the options; a replay then starts from the same values without needing that folder.
        start.Prefs = PreferencesIn(*prefs_);
        start.Mission = options_.Mission;
        start.Clock = clock_->Now();
        const host::DeviceInfo device = host_->Device.Info();
        start.DeviceModel = device.Model;
        start.DeviceSystem = device.OperatingSystem;
        start.AdViewer = "watch";
        start.Content = ContentFiles(options_.ContentDir);
        recorder_ = std::make_unique<SessionRecorder>(start);
    }
    Note("Run",
         "content " + options_.ContentDir.string() + ", scene \"" + game_->FirstScene() + "\"" +
             (options_.Online ? ", online" : "") +
             (replayedOnline_ ? ", online answers from the recording" : "") +
             (filePrefs_ ? ", preferences in " + options_.PrefsDir.string() : ", preferences in memory"));
    return game_->LoadFirstScene();  // the engine logs why it could not
}

bool HeadlessRun::Finished() const {
    // A quit asked for between frames may still have a frame after it, as the host ran it.
    if (replay_) return replayStep_ >= replay_->Steps.size();
    // The small tolerance absorbs rounding in the summed steps. Ten steps of 0.1 add up to
    // 0.9999999999999999, and without it a run of 1 second would take an eleventh frame.
    return elapsed_ + 1e-9 >= options_.Seconds || game_->QuitRequested();
}

// The steps up to the next frame: the app leaving and coming back, track events, the window closed.
void HeadlessRun::ReplaySteps() {
    // Stops at a Frame step without consuming it; ReplayFrame takes that one. The index moves on
    // before the step is carried out. These steps use the same calls as Apply does, so the game
    // meets them in the same place between frames as when they were recorded.
    const std::vector<RecordedStep>& steps = replay_->Steps;
    while (replayStep_ < steps.size() && steps[replayStep_].Type != RecordedStep::Kind::Frame) {
        const RecordedStep& s = steps[replayStep_++];
        switch (s.Type) {
            case RecordedStep::Kind::Background:
                Note("Track", "app background");
                game_->GoToBackground();
                break;
            case RecordedStep::Kind::Foreground:
                Note("Track", "app foreground");
                game_->ComeToForeground();
                break;
            case RecordedStep::Kind::Quit:
                Note("Track", "quit");
                host_->App.Quit();
                break;
            case RecordedStep::Kind::Track:
                Apply(s.Event);
                break;
            case RecordedStep::Kind::Frame:
                break;
        }
    }
}

// One recorded frame: its screen, clock, hands on the ad and input, then the time it took.
void HeadlessRun::ReplayFrame() {
    ReplaySteps();
    // A recording whose remaining steps hold no frame ends here, with the steps played and no
    // frame run; Finished is then true.
    if (replayStep_ >= replay_->Steps.size()) return;
    const RecordedStep& s = replay_->Steps[replayStep_++];
    // A screen or clock missing from the step means no change, so the value set at the start or by
    // an earlier step stays.
    if (s.Screen) host_->Renderer.SetSize(*s.Screen);
    if (s.Clock) host_->Clock.Set(*s.Clock);
    for (const std::string& hand : s.Hands) {
        TrackEvent e;
        e.Type = TrackEvent::Kind::Ad;
        e.Ad = TrackEvent::AdAction::Hand;
        e.Viewer = hand;
        Note("Track", ApplyAdEvent(e, host_->Ads));
    }
    // Asked after ReplaySteps, which may just have sent the game to the background or brought it
    // back.
    const bool sampled = !game_->InBackground();
    if (sampled) {
        for (const auto& [axis, value] : s.Axes) frameInput_.SetAxis(axis, value);
        // Held keys carry over from the previous frame when the step does not list them, while the
        // keys that went down belong to this frame alone and are replaced each time.
        frameInput_.SetKeys(s.Held.value_or(frameInput_.Held()), s.Down);
        const host::ScreenSize screen = host_->Renderer.Size();
        std::vector<host::PointerEvent>& pointers = frameInput_.PointersToSet();
        pointers.clear();
        for (const RecordedStep::Pointer& p : s.Pointers) {
            host::PointerEvent e{p.Id, p.Kind, 0, 0};
            // The point is first worked out from the stored coordinates and the current screen
            // size. Where the recording also holds a screen coordinate, that one wins, separately
            // for x and y.
            ScreenPoint(p.X, p.Y, screen, e.X, e.Y);
            if (p.ScreenX) e.X = *p.ScreenX;
            if (p.ScreenY) e.Y = *p.ScreenY;
            pointers.push_back(e);
        }
    }
    game_->Frame(s.Seconds);
    elapsed_ += s.Seconds;
    AfterFrame(s.Seconds, sampled);
    ReplaySteps();  // a quit right after the last frame belongs to it
}

// Common end of a live and a replayed frame, called once the game has run it. The hasher skips
// frames spent in the background, and the recorder is told through sampled whether the input was
// read, so both ways must pass the value found before the frame.
void HeadlessRun::AfterFrame(double seconds, bool sampled) {
    engine::Engine& engine = *game_->Engine();
    if (recorder_) recorder_->Frame(seconds, sampled, frameInput_, host_->Renderer.Size(), clock_->Now());
    digest_.EndFrame(engine.GetTime().FrameCount);
    if (hasher_ && sampled) hasher_->After(engine);
}

void HeadlessRun::Frame() {
    if (replay_) {
        ReplayFrame();
        return;
    }
    const double frameEnd = elapsed_ + options_.Step;
    // Releases come before new events so that a key let go and pressed again within one frame ends
    // up pressed. It also gives a key with no hold time a full frame: its release is queued by
    // Apply below, after this loop, and is carried out at the start of the next frame.
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->At <= frameEnd + 1e-9) {
            if (it->Event.Type == TrackEvent::Kind::Key)
                host_->Input.Release(it->Event.Key);
            else
                host_->Input.SetAxis(it->Event.Axis, 0);
            it = releases_.erase(it);
        } else {
            ++it;
        }
    }
    // Relies on events_ being in order of time, as the loop stops at the first event that is not
    // due and does not look past it.
    while (nextEvent_ < events_.size() && events_[nextEvent_].At <= frameEnd + 1e-9)
        Apply(events_[nextEvent_++]);
    // Runs after the events, so a drag that begins in this frame makes its first move in it.
    MovePointers(frameEnd);
    // A suspended game samples no input: what happened meanwhile reaches its first frame back.
    const bool sampled = !game_->InBackground();
    if (sampled) {
        host_->Input.BeginFrame();
        frameInput_.Sample();
    }
    // Latched after the track events, so a clock event moves the time the game reads in this same
    // frame.
    if (clock_) clock_->Latch();
    game_->Frame(options_.Step);
    elapsed_ = frameEnd;
    AfterFrame(options_.Step, sampled);
}

// Carries out one event, of the track or of a recording. When recording, it is written down before
// it is carried out. Keys, axes, pointers and clock changes are left out there because AfterFrame
// records their effect; recording them here as well would apply them twice in a replay.
void HeadlessRun::Apply(const TrackEvent& e) {
    engine::Engine& engine = *game_->Engine();
    if (recorder_) {
        // Input reaches the recording as the game reads it, in the frames; the clock as it reads it too.
        switch (e.Type) {
            case TrackEvent::Kind::Axis:
            case TrackEvent::Kind::Key:
            case TrackEvent::Kind::Press:
            case TrackEvent::Kind::Drag:
            case TrackEvent::Kind::Release:
            case TrackEvent::Kind::Clock:
                break;
            case TrackEvent::Kind::Background:
                recorder_->App("background");
                break;
            case TrackEvent::Kind::Foreground:
                recorder_->App("foreground");
                break;
            case TrackEvent::Kind::Quit:
                recorder_->App("quit");
                break;
            default:
                recorder_->Track(e);
                break;
        }
    }
    switch (e.Type) {
        case TrackEvent::Kind::Axis:
            Note("Track", "axis " + e.Axis + " = " + std::to_string(e.Value));
            host_->Input.SetAxis(e.Axis, e.Value);
            // Frame later sets the axis back to 0, in the first frame that reaches Until. Without
            // an Until the value stays until another event changes it.
            if (e.Until) releases_.push_back({*e.Until, e});
            break;
        case TrackEvent::Kind::Key:
            Note("Track", "key " + std::string(host::KeyCodeName(e.Key)));
            host_->Input.Press(e.Key);
            // Counted from the event's own time, not from the frame that applies it: a key at 2
            // with a hold of 0.5 is released in the first frame that reaches 2.5.
            releases_.push_back({e.At + e.Hold.value_or(0), e});
            break;
        case TrackEvent::Kind::Click:
            Note("Track", "click \"" + e.Path + "\"");
            engine.ClickButton(e.Path);  // the engine says why when nothing could be pressed there
            break;
        case TrackEvent::Kind::Inspect:
            for (const std::string& p : e.Paths) Inspect(p);
            break;
        case TrackEvent::Kind::Call:
            Call(e);
            break;
        case TrackEvent::Kind::Load:
            Note("Track", "load \"" + e.Path + "\"");
            engine.LoadScene(e.Path);  // at the end of the coming frame, as the game's own loads
            break;
        case TrackEvent::Kind::Press:
        case TrackEvent::Kind::Drag:
        case TrackEvent::Kind::Release:
            Point(e);
            break;
        case TrackEvent::Kind::Background:
            Note("Track", game_->InBackground() ? "app background (already there)" : "app background");
            game_->GoToBackground();
            break;
        case TrackEvent::Kind::Foreground:
            Note("Track", game_->InBackground() ? "app foreground" : "app foreground (already there)");
            game_->ComeToForeground();
            break;
        case TrackEvent::Kind::Clock: {
            // The cast cuts the seconds to whole ticks of the system clock. When recording, the
            // game sees the new time only after the Latch that follows in Frame.
            host_->Clock.Advance(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(e.Seconds)));
            char text[96];
            std::snprintf(text, sizeof text, "clock +%g s", e.Seconds);
            Note("Track", text + (" (UTC " + UtcText(host_->Clock.Now()) + ")"));
            break;
        }
        case TrackEvent::Kind::Ad:
            Note(e.Ad == TrackEvent::AdAction::Inspect ? "Inspect" : "Track", ApplyAdEvent(e, host_->Ads));
            break;
        case TrackEvent::Kind::Quit:
            Note("Track", "quit");
            // The frame being prepared still runs, since RunToEnd asks Finished only between
            // frames.
            host_->App.Quit();
            break;
    }
}

// As a button bound to that operation would: the first behaviour of the object that has it.
void HeadlessRun::Call(const TrackEvent& e) {
    const std::string what =
        e.Path + " " + e.Operation + (e.Argument ? "(" + std::to_string(*e.Argument) + ")" : "");
    engine::Engine& engine = *game_->Engine();
    engine::Object* o = engine.Find(e.Path, true);
    if (!o) {
        Note("Track", "call " + what + ": no such object");
        return;
    }
    Note("Track", "call " + what);
    engine::ButtonBinding binding;
    binding.Target = o;
    binding.Call = e.Operation;
    binding.Argument = e.Argument;
    const std::vector<engine::ButtonBinding> bindings{std::move(binding)};
    engine::RunBindings(engine, bindings, "track");  // logs an operation it lacks, or a wrong argument
}

// Turns a press, drag or release given in canvas units into screen pixels and passes it to the
// host's input. Without a path the units are those of a default canvas; with one, those of the
// canvas on that object. The state in pointers_ decides whether the event is possible, and a
// refused one is noted and changes nothing else.
void HeadlessRun::Point(const TrackEvent& e) {
    engine::Engine& engine = *game_->Engine();
    const host::ScreenSize screen = engine.Services().Renderer->Size();
    const engine::Canvas defaults;  // the reference resolution and scaling of a canvas left as it is
    engine::ui::CanvasScaling scaling = engine::ui::ScalingOf(defaults, screen);
    if (!e.Path.empty()) {
        engine::Object* o = engine.Find(e.Path, true);
        const engine::Canvas* canvas = o ? o->GetComponent<engine::Canvas>() : nullptr;
        if (!canvas) {
            Note("Track", "pointer " + std::to_string(e.Pointer) + ": no canvas at \"" + e.Path + "\"");
            return;
        }
        scaling = engine::ui::ScalingOf(*canvas, screen);
    }
    const engine::Vec2 at = engine::ui::CanvasToScreen({e.X, e.Y}, scaling);
    const char* kinds[] = {"press", "drag", "release"};
    const char* kind = kinds[e.Type == TrackEvent::Kind::Press  ? 0
                             : e.Type == TrackEvent::Kind::Drag ? 1
                                                                : 2];
    char text[160];
    std::snprintf(text, sizeof text, "%s pointer %d at (%g, %g), screen (%.1f, %.1f)", kind, e.Pointer, e.X,
                  e.Y, at.x, at.y);
    // The first mention of a pointer creates its entry. MovePointers keeps the same entry up to
    // date, so the position here is where the pointer was last sent.
    Down& pointer = pointers_[e.Pointer];
    // A finger cannot go down twice, nor move or lift without being down; the mouse moves unpressed.
    const char* refused = nullptr;
    if (e.Type == TrackEvent::Kind::Press && pointer.Pressed) refused = ": it is already down";
    if (e.Type == TrackEvent::Kind::Release && !pointer.Pressed) refused = ": it is not down";
    if (e.Type == TrackEvent::Kind::Drag && !pointer.Pressed && e.Pointer != host::kMousePointer) {
        refused = ": a finger that is not down cannot move";
    }
    if (refused) {
        Note("Track", text + std::string(refused));
        return;
    }
    Note("Track", text);
    // Whatever the pointer was still doing ends where it was headed.
    for (auto it = moves_.begin(); it != moves_.end();) {
        if (it->Pointer != e.Pointer) {
            ++it;
            continue;
        }
        // If a drag from x = 0 to x = 100 is half done when the release comes, the pointer first
        // jumps to 100 and is then lifted at the release's own point. Removing the old move here
        // also keeps moves_ to one entry for a pointer, so two drags cannot pull it in different
        // directions.
        host_->Input.PointerMove(e.Pointer, it->ToX, it->ToY);
        pointer.X = it->ToX;
        pointer.Y = it->ToY;
        it = moves_.erase(it);
    }
    switch (e.Type) {
        case TrackEvent::Kind::Press:
            host_->Input.PointerDown(e.Pointer, at.x, at.y);
            pointer = {at.x, at.y, true};
            break;
        case TrackEvent::Kind::Drag:
            if (e.Over && *e.Over > 0) {
                // Only a drag with a time above 0 is queued, because MovePointers divides by that
                // time; the others jump at once. The path starts from the pointer's last position,
                // which the loop above has just brought up to date.
                moves_.push_back({e.Pointer, pointer.X, pointer.Y, at.x, at.y, e.At, e.At + *e.Over});
            } else {
                host_->Input.PointerMove(e.Pointer, at.x, at.y);
                pointer.X = at.x;
                pointer.Y = at.y;
            }
            break;
        default:
            host_->Input.PointerUp(e.Pointer, at.x, at.y);
            pointer = {at.x, at.y, false};
            break;
    }
}

// One step of each drag in progress, at the point it has reached by the end of the coming frame.
void HeadlessRun::MovePointers(double frameEnd) {
    for (auto it = moves_.begin(); it != moves_.end();) {
        // For a drag at 1 lasting 0.4 seconds from x = 100 to x = 300, a frame ending at 1.1 gives
        // t = 0.25 and x = 150. One ending at 1.5 would give 1.25, which is held at 1, so the
        // pointer lands on 300 and does not overshoot.
        const double t = std::min(1.0, (frameEnd - it->Start) / (it->End - it->Start));
        const float x = it->FromX + static_cast<float>(t) * (it->ToX - it->FromX);
        const float y = it->FromY + static_cast<float>(t) * (it->ToY - it->FromY);
        host_->Input.PointerMove(it->Pointer, x, y);
        Down& pointer = pointers_[it->Pointer];
        pointer.X = x;
        pointer.Y = y;
        // The move is dropped once it has arrived, with a tolerance for rounding in the frame
        // times. Both branches give the next entry, as erase returns the one after the removed.
        it = t >= 1 - 1e-9 ? moves_.erase(it) : it + 1;
    }
}

void HeadlessRun::Inspect(const std::string& path) {
    engine::Engine& engine = *game_->Engine();
    engine::Object* o = engine.Find(path, true);
    if (!o) {
        Note("Inspect", path + ": no such object");
        return;
    }
    const engine::Vec3 p = o->Position();
    const engine::Vec3 lp = o->LocalPosition();
    const engine::Vec3 r = o->EulerAngles();
    char text[480];
    // snprintf returns the length the whole text would have had, even when it was cut. The
    // rectangle is added only if that length fits, as text + n would otherwise point past the
    // buffer.
    int n = std::snprintf(
        text, sizeof text,
        "%s: %s, position (%.2f, %.2f, %.2f), local (%.2f, %.2f, %.2f), rotation (%.1f, %.1f, %.1f)",
        path.c_str(), o->ActiveInHierarchy() ? "active" : "inactive", p.x, p.y, p.z, lp.x, lp.y, lp.z, r.x,
        r.y, r.z);
    if (const auto rect = engine::ui::ScreenRectOf(*o, engine.Services().Renderer->Size());
        rect && n > 0 && n < static_cast<int>(sizeof text)) {
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                      ", screen rect (%.1f, %.1f, %.1f, %.1f)", rect->X, rect->Y, rect->Width, rect->Height);
    }
    std::string line = text;
    for (const auto& b : o->Behaviours())
        line += ", " + b->Class().Name + (b->Enabled() ? "" : " (disabled)");
    Note("Inspect", line);
    for (const auto& b : o->Behaviours()) InspectFields(path, *b);
}

// One line per behaviour: each field its class describes, with its value now, in the class's order.
void HeadlessRun::InspectFields(const std::string& path, const engine::Behaviour& b) {
    const engine::ClassInfo& info = b.Class();
    if (info.Fields.empty()) return;
    std::string line = path + " [" + info.Name + "]:";
    const void* record = &b;
    for (const engine::FieldInfo& f : info.Fields) {
        engine::Json value;
        // A field without a Save function leaves the value null, which is printed as "none".
        if (f.Save) f.Save(record, value);
        // Tells the first field by its address, which works because f is a reference into
        // info.Fields and not a copy.
        line += (&f == &info.Fields.front() ? " " : ", ") + f.Name + " " + FieldText(value);
    }
    Note("Inspect", line);
}

// Needs a Start that returned true. The summary is written here, while the game still exists, as
// it reads the engine and the preferences.
void HeadlessRun::RunToEnd() {
    while (!Finished()) Frame();
    WriteSummary();
}

void HeadlessRun::WriteSummary() {
    engine::Engine& engine = *game_->Engine();
    // Taken once, before anything is written, so the recording, the printed summary and the
    // comparison with a replay all speak of the same end.
    const RunEnd end = EndOf(engine, *prefs_, host_->App.QuitRequested());
    // The file stays open until the destructor; flushing makes the hashes readable as soon as the
    // run is over.
    if (hashFile_) std::fflush(hashFile_);
    if (recorder_) {
        std::string error;
        // The online answers must be handed over before Finish, which writes the file.
        if (onlineRecorder_) recorder_->SetOnline(onlineRecorder_->Take());
        if (!recorder_->Finish(end, digest_, options_.RecordFile, error)) {
            Note("Error", "--record " + options_.RecordFile.string() + ": " + error);
            recordFailed_ = true;
        }
    }
    PrintEnd(options_.Out, end, engine.GetTime());
    if (replay_) {
        bool matches = false;
        // The verdict is printed for a match as well, without the prefix. A request that went
        // astray overrides the comparison even when the ends agree, so such a replay counts as
        // different.
        std::string verdict = CompareReplay(*replay_, end, digest_, matches);
        // A request that went another way is named before what it led to.
        if (replayedOnline_ && !replayedOnline_->Mismatch().empty()) {
            matches = false;
            verdict = "the game's requests went another way: " + replayedOnline_->Mismatch();
        }
        replayDiffers_ = !matches;
        if (options_.Out)
            std::fprintf(options_.Out, "--- %s%s ---\n",
                         matches ? "" : "replay differs from the recording: ", verdict.c_str());
        if (!matches && options_.Errors && options_.Errors != options_.Out)
            std::fprintf(options_.Errors, "game: the replay differs from the recording: %s\n",
                         verdict.c_str());
        if (options_.Out) std::fflush(options_.Out);
    }
    // From here on Echo leaves the transcript alone, so the summary is the last thing in it;
    // errors still reach the error stream.
    closed_ = true;  // what the shutdown does is not part of the run
}

}  // namespace runner
