/*
 * Plays the game in a desktop window, either live for a person or as a scripted run whose last
 * picture is saved as a PNG. In a live run, window events pass through the test-ad overlay's input
 * into a per-frame sample that the game reads, and the game's drawing goes back through that
 * overlay and a slot to the GL renderer. Start has to succeed before the loop may run; the loop
 * then plays frames until a quit or the time limit. Recording is optional and sits beside this
 * path, noting what each frame was given and closing before the engine hears of the quit.
 */
#include "window_run.hpp"

#include <sys/resource.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "command_line.hpp"
#include "engine/assets/font_asset.hpp"
#include "host/null_services.hpp"
#include "platform/common/prefs_folder.hpp"
#include "platform/common/sqlite_preferences.hpp"
#include "platform/desktop/folders.hpp"
#include "platform/desktop/png_file.hpp"
#include "platform/desktop/window_events.hpp"
#include "platform/headless/headless_host.hpp"

namespace runner {

namespace {

constexpr const char* kPrefsFileName = platform::HeadlessHost::kPrefsFile;

// This is the high-water mark of the whole process, loading included, not of the timed frames
// alone: 204800 KiB gives 200 MiB. A failed call gives 0.
double PeakResidentMiB() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

// A null stream drops the message. The flush gets the line out even if the process ends abruptly
// right after.
void Say(std::FILE* to, const std::string& text) {
    if (!to) return;
    std::fprintf(to, "game: %s\n", text.c_str());
    std::fflush(to);
}

// The content folder a window plays: the one named, else the first found where the game may be started.
std::filesystem::path ContentFor(const CommandLine& line) {
    if (line.ContentGiven) return line.Options.ContentDir;
    // Passing an error code keeps an unreadable working directory from throwing; the path is then
    // empty and the search goes on with the other places.
    std::error_code ec;
    const auto found = desktop::FindContent(desktop::ContentCandidates(
        std::filesystem::current_path(ec), desktop::ExecutableFolder(), GAME_SOURCE_CONTENT));
    return found.empty() ? line.Options.ContentDir : found;  // the game then says where it looked
}

// The game's font for the test ads' labels, kept by the caller as long as the overlay draws.
std::shared_ptr<const void> LoadOverlayFont(engine::Engine& engine, desktop::AdOverlay& overlay,
                                            host::LogSink& log) {
    std::string error;
    std::shared_ptr<engine::Font> font = engine.Assets().Get<engine::Font>(engine::kDefaultFont, error);
    if (!font) {
        log.Write(
            {host::LogLevel::Warning, "Ads: the test ads are labelled in the renderer's own font: " + error});
        return nullptr;
    }
    // The overlay gets a bare pointer into the font, so the font has to outlive its use there. The
    // caller has only to hold it, hence the untyped shared pointer.
    overlay.SetFont(&font->Data);
    return font;
}

}  // namespace

// Wires the layers together before there is a window: the overlay draws into slot_, which stays
// empty until Start puts the renderer in. The callbacks below capture `this`, so the object has to
// stay where it was built.
WindowRun::WindowRun(WindowRunOptions options)
    : options_(std::move(options)),
      log_(options_.Out, options_.Errors, options_.AlsoLog),
      slot_(options_.Window.Size),
      overlay_(slot_, ads_, nullptr, 0, &log_),
      overlayInput_(input_, overlay_, overlay_),
      app_(&log_),
      digestLog_(log_, digest_),
      frameInput_(&overlayInput_),
      frameClock_(clock_, std::chrono::seconds(1)) {
    // Nothing ends a full-screen test ad but the person at the window; its countdown runs on the game's
    // real time, so it goes on while the game is paused.
    ads_.SetDefaultViewer(platform::AdViewer::Person);
    // The engine is looked up at each call because game_ is not created until Start; before that
    // the ads' clock reads 0.
    ads_.SetClock([this] {
        const engine::Engine* engine = game_ ? game_->Engine() : nullptr;
        return engine ? engine->GetTime().UnscaledTime : 0.0;
    });
    // An ad's note goes into the digest with the frame and times it happened at, then straight to
    // log_ instead of digestLog_, as the digest already has it.
    ads_.OnNote = [this](const std::string& line) {
        const engine::Engine* engine = game_ ? game_->Engine() : nullptr;
        const engine::Time& t = engine ? engine->GetTime() : engine::Time{};
        digest_.Add(t.FrameCount, t.Time, t.UnscaledTime, "Ads", line);
        log_.Write({host::LogLevel::Info, "Ads: " + line});
    };
    overlay_.OnHand = [this](std::string_view hand) {
        if (recorder_) recorder_->AdHand(hand);
    };
}

// The game was handed plain pointers to the preferences, audio and other services, so it goes
// before them. Quit comes first because it needs the engine; it does nothing if the loop already
// quit or Start failed before there was an engine.
WindowRun::~WindowRun() {
    Quit();
    game_.reset();  // the engine stops its voices and flushes the preferences
    prefs_.reset();
    audio_.reset();
    renderer_.reset();  // needs the window's context
    window_.reset();
    input_.CloseControllers();
    // SDL counts the starts of a subsystem, so this one is given back only if it did start.
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Builds in order of need: preferences, services, game, window, renderer, first scene. On a
// failure it returns at once with the reason in `error` and leaves what exists to the destructor.
// A missing display is told apart so that the caller can exit with its own status.
WindowRun::Started WindowRun::Start(std::string& error) {
    // Each finger and the mouse report themselves; SDL's copies of one as the other would press twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

    // Without its content the game cannot start (Prepare says why): the player's folder is left alone.
    std::error_code ec;
    // With a scene named, the folder alone is enough; without one, game.json has to be there too.
    const bool content =
        std::filesystem::is_directory(options_.ContentDir, ec) &&
        (!options_.Scene.empty() || std::filesystem::is_regular_file(options_.ContentDir / "game.json", ec));
    std::filesystem::path folder = options_.PrefsDir;
    if (!content) {
        folder.clear();
    } else if (!folder.empty()) {
        // A folder named on the command line has to work or the run fails. The player's own
        // folder, below, falls back to memory instead.
        if (!platform::UsablePrefsFolder(folder, error)) {
            error = "--prefs-dir " + folder.string() + ": " + error;
            return Started::Failed;
        }
    } else {
        folder = desktop::PlayerPrefsFolder(error);
        if (!folder.empty() && !platform::UsablePrefsFolder(folder, error)) folder.clear();
        // After this fallback `error` still holds the reason although the run goes on, so a caller
        // must go by the returned value and not by the text.
        if (folder.empty()) {
            log_.Write(
                {host::LogLevel::Error,
                 "Preferences: kept in memory for this run only, progress will not be kept: " + error});
        }
    }
    if (folder.empty()) {
        prefs_ = std::make_unique<host::MemoryPreferences>();
    } else {
        prefsFile_ = folder / kPrefsFileName;
        auto store = std::make_unique<platform::SqlitePreferences>(prefsFile_, &log_);
        if (!store->IsOpen() && !options_.PrefsDir.empty()) {
            error = "--prefs-dir " + options_.PrefsDir.string() + ": the preferences database " +
                    prefsFile_.string() + " cannot be opened there";
            return Started::Failed;
        }
        prefs_ = std::move(store);  // in the player's folder, a store that cannot open yet retries on flush
    }
    device_.SetInfo(desktop::DesktopDeviceInfo(folder, &log_));
    audio_ = std::make_unique<desktop::SdlAudio>(&log_);

    host::Services services;
    services.Log = &log_;
    // The game reads its input and the UTC clock as they stood when its frame began, recorded or not.
    services.Input = &frameInput_;
    services.Audio = audio_.get();
    services.Prefs = prefs_.get();
    services.Clock = &frameClock_;
    if (!options_.RecordFile.empty()) {
        // Recording puts wrappers around the audio and the log, and the game calls them as it
        // would the plain ones. The engine is passed as a lookup because game_ is created further
        // down.
        digestAudio_ = std::make_unique<DigestAudio>(*audio_, digest_, [this]() -> const engine::Engine* {
            return game_ ? game_->Engine() : nullptr;
        });
        services.Log = &digestLog_;
        services.Audio = digestAudio_.get();
    }
    services.Device = &device_;
    services.App = &app_;
    services.Physics = &physics_;
    // The game draws to the overlay, never to the GL renderer directly, which is why it can be
    // built and prepared before the window exists.
    services.Renderer = &overlay_;
    services.BannerAds = &ads_;
    services.PlacementAds = &ads_;
    game_ = std::make_unique<app::GameApp>(static_cast<const app::GameOptions&>(options_),
                                           host::WithNullServices(services));
    if (!options_.RecordFile.empty() && options_.Online) {
        onlineRecorder_ = std::make_unique<OnlineRecorder>([this]() -> std::int64_t {
            const engine::Engine* engine = game_ ? game_->Engine() : nullptr;
            return engine ? engine->GetTime().FrameCount : 0;
        });
        // The services come as references to pointers, so that Wrap can put its own objects in
        // their place. This is done before Prepare.
        game_->WrapOnlineServices(
            [this](host::Http*& http, host::Backend*& backend) { onlineRecorder_->Wrap(http, backend); });
    }
    // Preparing comes before the window, so faults in the content or options are reported without
    // a window flashing up.
    if (!game_->Prepare(error)) return Started::Failed;

    bool noDisplay = false;
    window_ = desktop::Window::Create(options_.Window, error, &noDisplay);
    if (!window_) return noDisplay ? Started::NoDisplay : Started::Failed;
    desktop::GlRendererOptions rendering;
    rendering.ShaderDir = options_.ContentDir / "shaders";
    renderer_ = desktop::GlRenderer::Create(rendering, error);
    if (!renderer_) {
        error = "the renderer could not start: " + error;
        return Started::Failed;
    }
    // From here on drawing reaches the screen; this has to happen before the first frame is
    // played.
    slot_.Put(renderer_.get());
    font_ = LoadOverlayFont(Engine(), overlay_, log_);
    // Controllers are optional: without them the game still runs on keys, mouse and touch, so this
    // is a warning and not a failure.
    controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!controllers_) {
        log_.Write(
            {host::LogLevel::Warning, std::string("Input: no game controllers (") + SDL_GetError() + ")"});
    } else {
        input_.AddControllerMappings(options_.ContentDir / "input" / "gamecontrollerdb.txt", &log_);
    }
    // Called by hand once, since the input and the renderer have not been told the screen size
    // yet.
    Resized();
    log_.Write(
        {host::LogLevel::Info, "Window: " + window_->Driver() + ", " + window_->Description() + ", content " +
                                   options_.ContentDir.string() + ", scene \"" + game_->FirstScene() +
                                   "\", preferences in " +
                                   (prefsFile_.empty() ? std::string("memory") : prefsFile_.string())});
    if (!options_.RecordFile.empty()) {
        // The start is taken before the first scene loads, so the preferences are noted as they
        // stood before the scene's own code could change them.
        SessionStart start;
        start.Scene = game_->FirstScene();
        start.Screen = overlay_.Size();
        start.Settings = options_.Settings;
        start.Prefs = PreferencesIn(*prefs_);
        start.Mission = options_.Mission;
        // No frame has latched the clock yet, so it is done here before reading it.
        frameClock_.Latch();
        start.Clock = frameClock_.Now();
        const host::DeviceInfo device = device_.Info();  // its id stays out: it signs the player in
        start.DeviceModel = device.Model;
        start.DeviceSystem = device.OperatingSystem;
        start.AdViewer = "person";
        start.Content = ContentFiles(options_.ContentDir);
        recorder_ = std::make_unique<SessionRecorder>(start);
    }
    if (!game_->LoadFirstScene()) {
        error = "the scene \"" + game_->FirstScene() + "\" could not be loaded";
        // With no recorder, FinishRecording returns early and the destructor's Quit writes no
        // recording.
        recorder_.reset();  // no session was played
        return Started::Failed;
    }
    // Room for 65536 frames, about 18 minutes at 60 a second, before the vector has to grow and
    // copy in the middle of play.
    if (options_.FrameStats) frameTimes_.reserve(1 << 16);
    return Started::Yes;
}

// On a high-density display the window's size and its pixels differ, for example 1280 x 720
// against 2560 x 1440. The input gets both to turn event positions into pixels; the renderer needs
// pixels alone. The window and renderer must exist by now.
void WindowRun::Resized() {
    const host::ScreenSize size = window_->WindowSize();
    const host::ScreenSize drawable = window_->DrawableSize();
    input_.SetScreen(size.Width, size.Height, drawable.Width, drawable.Height);
    renderer_->SetScreen(drawable);
}

// Empties the queue, both at the start of a frame and while the game waits in the background. The
// background checks make a repeated event harmless: the second one finds the state already
// changed.
void WindowRun::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (desktop::AppEventOf(event)) {
            case desktop::AppEvent::Quit:
                // Noted before the flag is set, so several quit events leave one entry, and a quit
                // the game had already asked for itself is not noted as coming from outside.
                if (recorder_ && !app_.QuitRequested()) recorder_->App("quit");
                app_.Quit();
                break;
            case desktop::AppEvent::Background:
                if (!game_->InBackground()) {
                    input_.ReleaseAll();  // the key-ups go to whichever window has the focus now
                    audio_->PauseAll(true);
                    if (recorder_) recorder_->App("background");
                    game_->GoToBackground();
                }
                break;
            case desktop::AppEvent::Foreground:
                if (game_->InBackground()) {
                    if (recorder_) recorder_->App("foreground");
                    // The reverse of going away: the game comes back first, then the sound
                    // resumes.
                    game_->ComeToForeground();
                    audio_->PauseAll(false);
                }
                break;
            case desktop::AppEvent::ToggleFullscreen:
                window_->ToggleFullscreen();
                Resized();
                break;
            case desktop::AppEvent::Resized:
                Resized();
                break;
            case desktop::AppEvent::None:
                break;
        }
        // The input also gets the events that the switch has acted on.
        input_.Handle(event);
    }
}

// Plays one frame lasting `seconds`. The order matters: events, input sample, clock, game,
// recording, swap. The game and the recorder thus see the same input and the same time.
void WindowRun::Frame(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    HandleEvents();
    // A frame cut short by a quit is neither played, counted nor recorded.
    if (app_.QuitRequested()) return;
    // A suspended game samples no input: what happened meanwhile reaches its first frame back.
    const bool sampled = !game_->InBackground();
    // RunToEnd calls no frame while in the background, but the events handled just above may have
    // sent the game there.
    if (sampled) {
        // Each layer reads the one before it, so the sample is taken last.
        input_.BeginFrame();
        overlayInput_.BeginFrame();
        frameInput_.Sample();
    }
    frameClock_.Latch();
    game_->Frame(seconds);
    played_ += seconds;
    if (recorder_) {
        recorder_->Frame(seconds, sampled, frameInput_, overlay_.Size(), frameClock_.Now());
        digest_.EndFrame(game_->Engine()->GetTime().FrameCount);
    }
    // A frame that ends in the background is neither shown nor timed.
    if (game_->InBackground()) return;
    window_->Swap();
    if (options_.FrameStats) {
        // The time covers event handling and the swap, so with vsync on it includes the wait for
        // the display.
        const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - start;
        frameTimes_.push_back(took.count());
    }
}

// A limit of 0 means none. The small margin absorbs rounding: ten frames of 0.1 s add up to
// 0.9999999999999999, which must count as 1 s.
bool WindowRun::Finished() const {
    return quit_ || app_.QuitRequested() || (options_.Seconds > 0 && played_ + 1e-9 >= options_.Seconds);
}

void WindowRun::RunToEnd() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!Finished()) {
        if (game_->InBackground()) {
            // Nothing to draw: sleep on the event queue instead of spinning.
            SDL_WaitEventTimeout(nullptr, 100);
            // The wait was given no event to fill, so whatever woke it is still in the queue for
            // this call. Time here does not add to played_, so a time limit stands still in the
            // background.
            HandleEvents();
            last = Clock::now();  // the time away is not a frame's time
            continue;
        }
        const auto now = Clock::now();
        double seconds = std::chrono::duration<double>(now - last).count();
        last = now;
        // The engine clamps a long frame itself; a zero one (a swap that did not wait) still moves time on.
        seconds = std::max(seconds, 1e-4);
        Frame(seconds);
    }
    Quit();
}

// Runs its work once, though both RunToEnd and the destructor call it; quit_ is set first for
// that.
void WindowRun::Quit() {
    if (quit_ || !game_ || !game_->Engine()) return;
    quit_ = true;
    FinishRecording();
    game_->Engine()->OnApplicationQuit();
}

// The session ends where a headless run's does: before the quit's own saves, which no transcript shows.
void WindowRun::FinishRecording() {
    if (!recorder_) return;
    engine::Engine& engine = *game_->Engine();
    const RunEnd end = EndOf(engine, *prefs_, app_.QuitRequested());
    if (onlineRecorder_) recorder_->SetOnline(onlineRecorder_->Take());
    // A failed write is kept in recordError_, which RunWindow turns into the exit status. The
    // closing figures are printed either way.
    if (!recorder_->Finish(end, digest_, options_.RecordFile, recordError_)) {
        recordError_ = "--record " + options_.RecordFile.string() + ": " + recordError_;
        log_.Write({host::LogLevel::Error, recordError_});
    }
    PrintEnd(options_.Out, end, engine.GetTime());
    recorder_.reset();
}

// Takes its own copy because it sorts. With no frames, the three times keep their defaults.
FrameFigures FiguresOf(std::vector<float> frameMs) {
    FrameFigures f;
    f.Frames = frameMs.size();
    f.PeakResidentMiB = PeakResidentMiB();
    if (frameMs.empty()) return f;
    std::sort(frameMs.begin(), frameMs.end());
    // Nearest rank, so each figure is a time that really occurred: with 10 frames, 0.5 gives rank
    // 5, index 4, and 0.99 gives ceil(9.9) = 10, index 9. The min keeps the index inside the list.
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(frameMs.size()))) - 1;
        return static_cast<double>(frameMs[std::min(i, frameMs.size() - 1)]);
    };
    f.MedianMs = at(0.5);
    f.P99Ms = at(0.99);
    f.LongestMs = frameMs.back();
    return f;
}

// Returns 0 after a good run, kNoDisplayStatus when there is no display, and 1 for other failures,
// a recording that could not be written among them.
int RunWindow(const CommandLine& line) {
    const RunOptions& given = line.Options;
    WindowRunOptions options;
    // Copies just the game's share of the options; the window's own are set one by one below.
    static_cast<app::GameOptions&>(options) = given;
    options.ContentDir = ContentFor(line);
    options.PrefsDir = given.PrefsDir;
    // Without an explicit limit the window stays open until someone quits, whatever the default in
    // the options says.
    options.Seconds = line.SecondsGiven ? given.Seconds : 0;
    options.FrameStats = line.Window.FrameStats;
    options.Out = given.Out;
    options.Errors = given.Errors;
    if (line.ScreenGiven) options.Window.Size = given.Screen;
    options.RecordFile = given.RecordFile;
    options.Window.Fullscreen = line.Window.Fullscreen;
    options.Window.Vsync = line.Window.Vsync;
    const host::ScreenSize size = options.Window.Size;
    // Checked before a window is made. The message spells the limits out in digits, so it has to
    // change along with the two constants.
    if (size.Width < kMinScreenSide || size.Width > kMaxScreenSide || size.Height < kMinScreenSide ||
        size.Height > kMaxScreenSide) {
        Say(given.Errors, "--screen " + std::to_string(size.Width) + "x" + std::to_string(size.Height) +
                              ": each side is from 16 to 16384 pixels");
        return 1;
    }
    WindowRun run(options);
    std::string error;
    switch (run.Start(error)) {
        case WindowRun::Started::NoDisplay:
            Say(given.Errors, error + " (--headless plays without one)");
            return kNoDisplayStatus;
        case WindowRun::Started::Failed:
            Say(given.Errors, "error: " + error);
            return 1;
        case WindowRun::Started::Yes:
            break;
    }
    run.RunToEnd();
    if (!run.RecordError().empty()) return 1;  // said in the log, errors included
    if (line.Window.FrameStats && given.Out) {
        const FrameFigures f = FiguresOf(run.FrameTimes());
        std::fprintf(
            given.Out,
            "--- frames: %zu, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms; peak resident "
            "memory %.1f MiB ---\n",
            f.Frames, f.MedianMs, f.P99Ms, f.LongestMs, f.PeakResidentMiB);
        std::fflush(given.Out);
    }
    return 0;
}

// Plays a scripted run up to the moment asked for and saves the last picture. Drawing goes from
// the run to `drawn`, the overlay, `slot` and the renderer.
int RunScreenshot(const CommandLine& line) {
    RunOptions options = line.Options;
    options.ContentDir = ContentFor(line);
    if (!line.ScreenGiven) options.Screen = {1280, 720};
    options.Seconds = line.Window.At;
    // The run starts (track, content, settings, preferences, first scene) before the window opens, so its
    // own errors come first; it draws once the window's renderer is in.
    // The window's renderer goes into `slot`, under the overlay of the run's simulated ads.
    RendererSlot slot(options.Screen);
    // The run needs a renderer in its options when it is built, while the overlay needs the ads of
    // the finished run. This second slot breaks the circle: the run gets it empty and the overlay
    // is put in afterwards.
    RendererSlot drawn(options.Screen);
    options.Renderer = &drawn;
    HeadlessRun run(options);
    desktop::AdOverlay overlay(slot, run.Host().Ads);
    drawn.Put(&overlay);
    if (!run.Start()) return 1;
    host::NullLogSink quiet;  // the transcript already names every run fault
    const std::shared_ptr<const void> font = LoadOverlayFont(run.Engine(), overlay, quiet);

    desktop::WindowOptions window;
    window.Size = options.Screen;
    window.Vsync = false;  // a scripted run's frames take their own time
    window.Resizable = false;
    std::string error;
    bool noDisplay = false;
    std::unique_ptr<desktop::Window> shown = desktop::Window::Create(window, error, &noDisplay);
    if (!shown) {
        Say(options.Errors, (noDisplay ? "" : "error: ") + error);
        return noDisplay ? kNoDisplayStatus : 1;
    }
    desktop::GlRendererOptions rendering;
    rendering.ShaderDir = options.ContentDir / "shaders";
    // Declared after the window, so it is destroyed first, while the window's context still
    // exists.
    std::unique_ptr<desktop::GlRenderer> renderer = desktop::GlRenderer::Create(rendering, error);
    if (!renderer) {
        Say(options.Errors, "error: the renderer could not start: " + error);
        return 1;
    }
    // The display may give more pixels than were asked for; the picture is written at this size,
    // not at options.Screen.
    const host::ScreenSize drawable = shown->DrawableSize();
    renderer->SetScreen(drawable);
    slot.Put(renderer.get());
    SDL_Event event;
    while (!run.Finished()) {
        while (SDL_PollEvent(&event)) {
        }  // a scripted run takes no input from the window
        run.Frame();
        // The last frame is not swapped, because a swap leaves the back buffer undefined and the
        // picture is read after the loop.
        if (!run.Finished()) shown->Swap();
    }
    int status = 0;
    std::vector<std::uint8_t> rgba;
    if (!renderer->ReadPixels(rgba) ||
        !desktop::WritePng(line.Window.Screenshot, drawable.Width, drawable.Height, rgba, error)) {
        // ReadPixels takes no error text, so an empty one is given a reason here.
        if (error.empty()) error = "no frame was drawn";
        Say(options.Errors, "error: --screenshot " + line.Window.Screenshot + ": " + error);
        status = 1;
    }
    // The summary is written even if the picture failed; the status still tells of the failure.
    run.WriteSummary();
    return status;
}

}  // namespace runner
