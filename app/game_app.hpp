#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "host/services.hpp"
#include "online_services.hpp"
#include "state/game_settings.hpp"

namespace app {

// What a host's command line may ask of the game, whatever the host.
struct GameOptions {
    std::filesystem::path ContentDir = "content";
    std::string Scene;  // empty: the first scene listed in content/game.json
    // Fields of the settings asset (content/data/Settings.json) to override, in order: {"PC", "true"}.
    std::vector<std::pair<std::string, std::string>> Settings;
    // Preferences to set before the first scene, in order: {"UnlockLevels", "3"} (see ApplyPreference).
    std::vector<std::pair<std::string, std::string>> Prefs;
    // Real HTTP (libcurl) and the backend's REST client at the settings' BackendUrl instead of the host's
    // own; frames then keep pace with the wall clock so that answers can arrive.
    bool Online = false;
    // At least 0: the level the game manager holds once the first scene is loaded (its Mission), as the
    // level selection would set it; -1 leaves the scene's own.
    int Mission = -1;
};

// A preference key that the game reads, and whether it holds an integer (else a text).
struct PreferenceKey {
    const char* Name;
    bool Integer;
};
std::span<const PreferenceKey> PreferenceKeys();

// Sets one of the game's preferences from command-line text: an integer key takes a whole number in
// int's range, a text key takes the text as it is. False, with the reason in `error`, for a key the game
// does not read or a value of the wrong kind.
bool ApplyPreference(host::Preferences& prefs, const std::string& key, const std::string& value,
                     std::string& error);

// Keeps the game's clock from running ahead of the wall clock, for runs that wait on the network; a host
// that ticks by the wall clock anyway (a window with vsync) never waits here.
class FramePacer {
public:
    explicit FramePacer(bool keepPace = false) : keepPace_(keepPace) {}
    void Start();
    // After each frame (or a frame not run while in the background): the seconds played so far in all.
    void Played(double seconds);

private:
    bool keepPace_;
    std::chrono::steady_clock::time_point start_;
};

// The game on any host: the settings and their overrides, the online services, the engine with the game's
// classes, the preferences asked for, the first scene, and the frames. The host supplies its services
// (input, audio, rendering, preferences, log, ...) and drives Frame; the desktop host and the headless
// runner differ only in what they supply.
class GameApp {
public:
    GameApp(GameOptions options, host::Services services);
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;
    ~GameApp();

    // Reads the first scene's name, the settings (when overridden or online), loads the online services,
    // builds the engine and sets the preferences asked for. False, with the reason in `error`, when the game
    // cannot start; nothing is logged (the host says where errors go). Call once.
    bool Prepare(std::string& error);
    // Loads the first scene; false when it failed (the engine has logged why).
    bool LoadFirstScene();

    // One frame of `seconds`. In the background no frame runs, as a phone suspends a game it does not
    // show; the time still counts for the pacing.
    void Frame(double seconds);
    // The app leaves the screen or comes back to it; the engine is told (it makes the preferences durable).
    void GoToBackground();
    void ComeToForeground();
    bool InBackground() const { return background_; }
    bool QuitRequested() const;

    const GameOptions& Options() const { return options_; }
    const std::string& FirstScene() const { return scene_; }
    // Null before Prepare succeeded.
    engine::Engine* Engine() { return engine_.get(); }
    bool IsOnline() const { return online_ != nullptr; }
    // Puts a host's own services in front of the online ones before the engine gets them (a recording
    // notes every answer); whatever it puts there must outlive the game. Set before Prepare.
    using OnlineWrapper = std::function<void(host::Http*& http, host::Backend*& backend)>;
    void WrapOnlineServices(OnlineWrapper wrap) { wrapOnline_ = std::move(wrap); }

private:
    bool ReadFirstScene(std::string& error);
    bool ReadSettings(std::string& error);

    GameOptions options_;
    host::Services services_;
    std::string scene_;
    std::vector<std::string> scenes_;               // game.json's scenes, and the first scene; empty: no list
    std::shared_ptr<game::GameSettings> settings_;  // read before the engine when overridden or online
    std::unique_ptr<OnlineServices> online_;
    OnlineWrapper wrapOnline_;
    std::unique_ptr<engine::Engine> engine_;
    FramePacer pacer_;
    double played_ = 0;
    bool background_ = false;
};

}  // namespace app
