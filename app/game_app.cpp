/*
 * Carries one run of the game from its options to its frames. Prepare finds the first scene and
 * the settings, fetches the online services if asked, sets the preferences and builds the engine;
 * LoadFirstScene then loads the scene, and Frame ticks the engine from there on. That order is
 * required, because the later steps use the engine that Prepare creates. The scene list and the
 * overridden settings wait in members between being read and being handed to the engine.
 */
#include "game_app.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "game/register_game.hpp"
#include "state/game_manager.hpp"

namespace app {

namespace {

// The keys of the game's preferences and their kinds, as the game writes and reads them.
constexpr PreferenceKey kPreferenceKeys[] = {
    {"GameData", false},
    {"InAppPurchasesData", false},
    {"PlayerCaps", true},
    {"PlayerGlasses", true},
    {"SetPlayerName", true},
    {"UnlockLevels", true},
    {"sounds_settings_key", false},
};

// A whole number in int's range, the whole text ("3", "-1"; not "3.0", "0x3", " 3" or "").
bool WholeNumber(const std::string& text, int& out) {
    // strtol would skip leading blanks and take a plus sign, so the first character is checked
    // before it runs. A lone "-" passes here but converts nothing, which leaves `end` at the start
    // and fails below.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Each test catches something else: "3.0" stops at the dot, a text beyond long sets ERANGE
    // (errno was cleared for that), and 3000000000 fits a 64-bit long but not an int.
    if (end != text.c_str() + text.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

const char* const kContentHint = " (run from the game's folder, or point at its content with --content DIR)";

}  // namespace

std::span<const PreferenceKey> PreferenceKeys() {
    return kPreferenceKeys;
}

bool ApplyPreference(host::Preferences& prefs, const std::string& key, const std::string& value,
                     std::string& error) {
    for (const PreferenceKey& k : kPreferenceKeys) {
        if (key != k.Name) continue;
        if (!k.Integer) {
            prefs.SetString(key, value);
            return true;
        }
        int number = 0;
        if (!WholeNumber(value, number)) {
            error = "\"" + key + "\" holds an integer, got '" + value + "'";
            return false;
        }
        prefs.SetInt(key, number);
        return true;
    }
    std::string known;
    for (const PreferenceKey& k : kPreferenceKeys) known += (known.empty() ? "" : ", ") + std::string(k.Name);
    error = "the game reads no preference \"" + key + "\" (it reads " + known + ")";
    return false;
}

void FramePacer::Start() {
    start_ = std::chrono::steady_clock::now();
}

// Takes the total and not one frame's length, so that late wake-ups do not add up: with 0.5 s
// played and 0.48 s gone since Start it sleeps 0.02 s; with 0.6 s gone it returns at once and
// later frames catch up.
void FramePacer::Played(double seconds) {
    if (!keepPace_) return;
    const auto played = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    std::this_thread::sleep_until(start_ + played);
}

// The pacer reads options_ and not the parameter, which has been moved from by then; this relies
// on options_ being declared before pacer_.
GameApp::GameApp(GameOptions options, host::Services services)
    : options_(std::move(options)), services_(services), pacer_(options_.Online) {}

GameApp::~GameApp() {
    engine_.reset();  // its last save may still go through the online services
    online_.reset();
}

bool GameApp::ReadFirstScene(std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.ContentDir, ec)) {
        error = "no content folder at " + std::filesystem::absolute(options_.ContentDir, ec).string() +
                kContentHint;
        return false;
    }
    scene_ = options_.Scene;
    engine::Json game;
    std::string unread;
    if (!engine::ReadJsonFile(options_.ContentDir / "game.json", game, unread)) {
        if (!scene_.empty()) return true;  // a scene named on the command line needs no list
        error = unread + kContentHint;
        return false;
    }
    // Only the first entry has to be a string; that is enough to leave scenes_ non-empty below,
    // which front() needs. Later entries that are not strings are skipped.
    const bool listed = game.contains("scenes") && game["scenes"].is_array() && !game["scenes"].empty() &&
                        game["scenes"][0].is_string();
    if (!listed) {
        if (!scene_.empty()) return true;
        error = (options_.ContentDir / "game.json").string() + " lists no scenes";
        return false;
    }
    // What the game may change to: the listed scenes, and the one it was started at.
    for (const engine::Json& name : game["scenes"]) {
        if (name.is_string()) scenes_.push_back(name.get<std::string>());
    }
    if (scene_.empty()) scene_ = scenes_.front();
    // With A and B listed and C asked for, the engine gets A, B and C.
    if (std::find(scenes_.begin(), scenes_.end(), scene_) == scenes_.end()) scenes_.push_back(scene_);
    return true;
}

// The settings decide the backend, so they are read before the engine that holds it.
bool GameApp::ReadSettings(std::string& error) {
    if (options_.Settings.empty() && !options_.Online) return true;  // the engine reads them when asked
    engine::AssetStore early(options_.ContentDir);
    settings_ = early.Get<game::GameSettings>(game::GameSettings::kAssetName, error);
    if (!settings_) {
        error = "settings: " + error;
        return false;
    }
    for (const auto& [field, value] : options_.Settings) {
        if (!settings_->Apply(field, value, error)) {
            error = "--setting " + field + "=" + value + ": " + error;
            return false;
        }
    }
    return true;
}

bool GameApp::Prepare(std::string& error) {
    if (!ReadFirstScene(error) || !ReadSettings(error)) return false;
    // A copy, so the online replacements reach the engine without changing what the host supplied.
    host::Services services = services_;
    if (options_.Online) {
        // settings_ is not null here, since ReadSettings does not skip the reading for an online
        // run.
        online_ = LoadOnlineServices({settings_->BackendUrl, settings_->TitleId, services.Log}, error);
        if (!online_) {
            error = "--online: " + error;
            return false;
        }
        services.Http = &online_->Http();
        services.Backend = &online_->Backend();
        if (wrapOnline_) wrapOnline_(services.Http, services.Backend);
    }
    // Set before the engine, as a store kept from an earlier run would hold them.
    if (services.Prefs) {
        for (const auto& [key, value] : options_.Prefs) {
            if (!ApplyPreference(*services.Prefs, key, value, error)) {
                error = "--pref " + key + "=" + value + ": " + error;
                return false;
            }
        }
    }
    engine::EngineConfig config;
    config.ContentDir = options_.ContentDir;
    config.Scenes = scenes_;
    engine_ = std::make_unique<engine::Engine>(services, config);
    // Hands over the object with the overrides applied; the store that read it was local to
    // ReadSettings.
    if (settings_) engine_->Assets().Put<game::GameSettings>(game::GameSettings::kAssetName, settings_);
    game::RegisterGame(engine_->Classes());
    return true;
}

bool GameApp::LoadFirstScene() {
    // The clock starts before the load, so paced frames first make up the time the load took.
    pacer_.Start();
    if (!engine_->LoadSceneNow(scene_)) return false;
    if (options_.Mission >= 0) {
        if (game::GameManager* manager = game::GameManager::instance.Get()) {
            manager->Mission = options_.Mission;
        } else {
            // A missing manager is logged and no more: the scene is loaded, so the run goes on.
            engine_->Log().Error("--mission " + std::to_string(options_.Mission) + ": the scene \"" + scene_ +
                                 "\" has no GameManager to hold it");
        }
    }
    return true;
}

void GameApp::Frame(double seconds) {
    if (!background_) engine_->Tick(seconds);
    played_ += seconds;
    pacer_.Played(played_);
}

void GameApp::GoToBackground() {
    // A repeated call returns here, so the engine hears of each change once.
    if (background_) return;
    background_ = true;
    engine_->OnApplicationPause(true);
}

void GameApp::ComeToForeground() {
    if (!background_) return;
    background_ = false;
    engine_->OnApplicationPause(false);
}

bool GameApp::QuitRequested() const {
    return engine_ && engine_->Services().App->QuitRequested();
}

}  // namespace app
