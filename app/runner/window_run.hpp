#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "game_app.hpp"
#include "host/draw_list.hpp"
#include "host/log_sink.hpp"
#include "online_session.hpp"
#include "platform/common/bullet_physics.hpp"
#include "platform/common/simulated_ads.hpp"
#include "platform/desktop/ad_overlay.hpp"
#include "platform/desktop/desktop_services.hpp"
#include "platform/desktop/gl/gl_renderer.hpp"
#include "platform/desktop/sdl_audio.hpp"
#include "platform/desktop/sdl_input.hpp"
#include "platform/desktop/sdl_window.hpp"
#include "platform/headless/headless_device.hpp"
#include "session.hpp"

namespace runner {

struct CommandLine;

// The renderer the game is built with before its window exists: it reports the size the window will have
// and draws nothing until the window's renderer is put in, so that a bad content folder, setting or
// preference is reported before any window opens.
class RendererSlot final : public host::Renderer {
public:
    explicit RendererSlot(host::ScreenSize size) : size_(size) {}
    void Put(host::Renderer* target) { target_ = target; }
    host::ScreenSize Size() const override { return target_ ? target_->Size() : size_; }
    void Draw(const host::DrawList& list) override {
        if (target_) target_->Draw(list);
    }

private:
    host::ScreenSize size_;
    host::Renderer* target_ = nullptr;
};

// A windowed run: the game's own options and the window's.
struct WindowRunOptions : app::GameOptions {
    // The folder of the preferences database, made when missing (its parent must exist). Empty: the
    // player's own folder (desktop::PlayerPrefsFolder).
    std::filesystem::path PrefsDir;
    desktop::WindowOptions Window;
    double Seconds = 0;       // real seconds to play; 0: until the window closes or the game quits
    bool FrameStats = false;  // keep each frame's time for FrameTimes()
    std::FILE* Out = stdout;  // the log, line by line
    std::FILE* Errors = stderr;
    host::LogSink* AlsoLog = nullptr;  // gets every log line too (tests)
    // Writes the session there when it ends, for a headless replay (session.hpp); the end of the run then
    // prints the progress and preferences as a headless run does.
    std::filesystem::path RecordFile;
};

// The game in a window: SDL events become input, app lifecycle and window changes; frames follow the
// display (vsync) with the engine's fixed physics step inside; the OpenGL renderer draws each frame.
// Going to the background (minimised, focus lost, a phone's will-enter-background) pauses the game and
// makes the preferences durable; closing the window quits as the game's own quit does.
// Both ad services are the simulated networks in test mode, with a person as the viewer: the overlay draws
// their ads above the game and takes the pointer presses meant for them.
class WindowRun {
public:
    explicit WindowRun(WindowRunOptions options);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    enum class Started { Yes, NoDisplay, Failed };
    // Opens the preferences and audio, prepares the game (content, settings, preferences asked for), then
    // opens the window and its renderer and loads the first scene. Anything else than Yes comes with the
    // reason in `error`.
    Started Start(std::string& error);
    // The SDL events since the last frame, then one frame of `seconds` (none in the background), drawn
    // and shown.
    void Frame(double seconds);
    // Frames on the wall clock until the window closes, the game quits or the run's time is up; then the
    // game's quit (preferences made durable).
    void RunToEnd();
    bool Finished() const;
    // The game's quit path: the engine is told and the preferences are flushed. Once; the destructor
    // does it when nobody did.
    void Quit();

    engine::Engine& Engine() { return *game_->Engine(); }
    app::GameApp& Game() { return *game_; }
    desktop::SdlInput& Input() { return input_; }
    desktop::Window& Window() { return *window_; }
    desktop::GlRenderer& Renderer() { return *renderer_; }
    desktop::SdlAudio& Audio() { return *audio_; }
    platform::SimulatedAds& Ads() { return ads_; }
    desktop::AdOverlay& Overlay() { return overlay_; }
    host::Preferences& Prefs() { return *prefs_; }
    const std::filesystem::path& PrefsFile() const { return prefsFile_; }
    // Milliseconds from the start of each frame's events to the end of its swap (with FrameStats).
    const std::vector<float>& FrameTimes() const { return frameTimes_; }
    double Played() const { return played_; }
    // Why the recording could not be written, once Quit has run; empty when it was (or none was asked).
    const std::string& RecordError() const { return recordError_; }

private:
    void HandleEvents();
    void Resized();
    void FinishRecording();

    WindowRunOptions options_;
    desktop::ConsoleLog log_;
    desktop::SdlInput input_;
    std::unique_ptr<desktop::Window> window_;
    std::unique_ptr<desktop::GlRenderer> renderer_;
    RendererSlot slot_;
    platform::SimulatedAds ads_;
    desktop::AdOverlay overlay_;            // draws over slot_
    desktop::AdOverlayInput overlayInput_;  // what the game reads of input_
    std::shared_ptr<const void> font_;      // keeps the overlay's font alive
    std::unique_ptr<desktop::SdlAudio> audio_;
    std::unique_ptr<host::Preferences> prefs_;
    std::filesystem::path prefsFile_;
    platform::HeadlessDevice device_;  // no game services on a desktop: sign-in fails as on a phone without
    desktop::DesktopApp app_;
    desktop::SystemClock clock_;
    platform::BulletPhysics physics_;
    std::unique_ptr<app::GameApp> game_;
    // The game's input and UTC clock, held still through each frame (as a recording keeps them); when
    // recording, the game's log lines and sounds also feed the digest.
    TranscriptDigest digest_;
    DigestLog digestLog_;
    std::unique_ptr<DigestAudio> digestAudio_;
    platform::FrameInput frameInput_;
    LatchedClock frameClock_;
    std::unique_ptr<SessionRecorder> recorder_;
    std::unique_ptr<OnlineRecorder> onlineRecorder_;  // an online session's answers, while recording
    std::string recordError_;
    std::vector<float> frameTimes_;
    double played_ = 0;
    bool controllers_ = false;
    bool quit_ = false;
};

// Figures of a run's frames: the median and 99th percentile of their times in ms, and the most memory
// the process held (resident, MiB).
struct FrameFigures {
    std::size_t Frames = 0;
    double MedianMs = 0, P99Ms = 0, LongestMs = 0;
    double PeakResidentMiB = 0;
};
FrameFigures FiguresOf(std::vector<float> frameMs);

// The window's runs of the game's command line, with the statuses of RunCommandLine: the interactive
// window, and a scripted run that writes a picture.
int RunWindow(const CommandLine& line);
int RunScreenshot(const CommandLine& line);

}  // namespace runner
