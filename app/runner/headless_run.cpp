#include "headless_run.hpp"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/register_game.hpp"
#include "platform/common/sqlite_preferences.hpp"
#include "state/game_manager.hpp"

namespace runner {

// Forwards to the recording audio and notes every sound in the transcript.
class HeadlessRun::TranscriptAudio final : public host::AudioOutput {
public:
    TranscriptAudio(HeadlessRun& run, host::AudioOutput& inner) : run_(run), inner_(inner) {}
    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override {
        std::ostringstream s;
        s << "play \"" << clip << "\" on " << source << (loop ? " (loop)" : "") << " volume " << volume;
        run_.Note("Audio", s.str());
        return inner_.Play(source, clip, path, loop, volume);
    }
    void Stop(VoiceId voice) override {
        run_.Note("Audio", "stop voice " + std::to_string(voice));
        inner_.Stop(voice);
    }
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
        inner_.Write(record);
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "[frame %" PRId64 " | t=%.3f | real=%.3f]", record.Frame,
                      record.Time, record.RealTime);
        run_.Echo(stamp, host::LogLevelName(record.Level), record.Message);
    }

private:
    HeadlessRun& run_;
    host::LogSink& inner_;
};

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

HeadlessRun::HeadlessRun(RunOptions options) : options_(std::move(options)) {
    host_ = std::make_unique<platform::HeadlessHost>();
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
    if (startError_.empty() && (!options_.Settings.empty() || options_.Online)) {
        // The settings decide the backend, so they are read before the engine that holds it.
        engine::AssetStore early(options_.ContentDir);
        std::string error;
        settings_ = early.Get<game::GameSettings>(game::GameSettings::kAssetName, error);
        if (!settings_) startError_ = "settings: " + error;
        for (const auto& [field, value] : options_.Settings) {
            if (settings_ && startError_.empty() && !settings_->Apply(field, value, error)) {
                startError_ = "--setting " + field + "=" + value + ": " + error;
            }
        }
    }
    if (startError_.empty() && options_.Online && settings_) {
        std::string error;
        online_ = LoadOnlineServices({settings_->BackendUrl, settings_->TitleId, log_.get()}, error);
        if (online_) {
            services.Http = &online_->Http();
            services.Backend = &online_->Backend();
        } else {
            startError_ = "--online: " + error;
        }
    }
    engine::EngineConfig config;
    config.ContentDir = options_.ContentDir;
    engine_ = std::make_unique<engine::Engine>(services, config);
    if (settings_) engine_->Assets().Put<game::GameSettings>(game::GameSettings::kAssetName, settings_);
    game::RegisterGame(engine_->Classes());
}

HeadlessRun::~HeadlessRun() {
    engine_.reset();
    online_.reset();
    filePrefs_.reset();
    audio_.reset();
    log_.reset();
    host_.reset();
}

// The folder must be one (or be made in a parent that is) and the store must open in it: a run that could not
// keep its preferences where it was told to would silently lose them.
bool HeadlessRun::UsePrefsDir(std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = options_.PrefsDir;
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "prefs/" is "prefs"
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    bool made = false;
    if (status.type() == fs::file_type::not_found) {
        const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
        const fs::file_status parentStatus = fs::status(parent, ec);
        if (parentStatus.type() == fs::file_type::not_found) {
            error = "its parent folder " + parent.string() + " does not exist";
            return false;
        }
        if (ec || !fs::is_directory(parentStatus)) {
            error =
                "its parent " + parent.string() + " is not a folder" + (ec ? " (" + ec.message() + ")" : "");
            return false;
        }
        if (!fs::create_directory(dir, ec) || ec) {
            error =
                "cannot make the folder (" + (ec ? ec.message() : std::string("it appeared meanwhile")) + ")";
            return false;
        }
        made = true;
    } else if (ec) {
        error = "cannot be used (" + ec.message() + ")";
        return false;
    } else if (!fs::is_directory(status)) {
        error = "is not a folder";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = std::string("cannot be written to (") + std::strerror(errno) + ")";
        return false;
    }
    auto store =
        std::make_unique<platform::SqlitePreferences>(dir / platform::HeadlessHost::kPrefsFile, log_.get());
    if (!store->IsOpen()) {
        error = "the preferences database " + store->File().string() + " cannot be opened there";
        store.reset();
        if (made) fs::remove(dir, ec);  // only if still empty
        return false;
    }
    filePrefs_ = std::move(store);
    prefs_ = filePrefs_.get();
    return true;
}

void HeadlessRun::Note(const std::string& kind, const std::string& text) {
    const engine::Time& t = engine_ ? engine_->GetTime() : engine::Time{};
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "[frame %" PRId64 " | t=%.3f | real=%.3f]", t.FrameCount, t.Time,
                  t.UnscaledTime);
    Echo(stamp, kind, text);
}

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
    if (fs::file_size(file, ec) > kMaxTrackBytes) {
        error = "is larger than a track can be (16 MiB)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        error = "cannot be read";
        return false;
    }
    return ParseTrack(text.str(), events_, error);
}

bool HeadlessRun::Start() {
    std::string error;
    if (startError_.empty() && !CheckRunLength(options_.Seconds, options_.Step, error)) startError_ = error;
    if (startError_.empty() && !options_.TrackFile.empty() && !ReadTrack(error)) {
        startError_ = "track " + options_.TrackFile + ": " + error;
    }
    std::error_code ec;
    const std::string hint = " (run from the game's folder, or point at its content with --content DIR)";
    if (startError_.empty() && !std::filesystem::is_directory(options_.ContentDir, ec)) {
        startError_ =
            "no content folder at " + std::filesystem::absolute(options_.ContentDir, ec).string() + hint;
    }
    std::string scene = options_.Scene;
    if (startError_.empty() && scene.empty()) {
        engine::Json game;
        if (!engine::ReadJsonFile(options_.ContentDir / "game.json", game, error)) {
            startError_ = error + hint;
        } else if (!game.contains("scenes") || !game["scenes"].is_array() || game["scenes"].empty() ||
                   !game["scenes"][0].is_string()) {
            startError_ = (options_.ContentDir / "game.json").string() + " lists no scenes";
        } else {
            scene = game["scenes"][0].get<std::string>();
        }
    }
    if (!startError_.empty()) {
        Note("Error", startError_);
        return false;
    }
    Note("Run",
         "content " + options_.ContentDir.string() + ", scene \"" + scene + "\"" +
             (options_.Online ? ", online" : "") +
             (filePrefs_ ? ", preferences in " + options_.PrefsDir.string() : ", preferences in memory"));
    wallStart_ = std::chrono::steady_clock::now();
    return engine_->LoadSceneNow(scene);  // the engine logs why it could not
}

bool HeadlessRun::Finished() const {
    return elapsed_ + 1e-9 >= options_.Seconds || host_->App.QuitRequested();
}

void HeadlessRun::Frame() {
    const double frameEnd = elapsed_ + options_.Step;
    for (auto it = releases_.begin(); it != releases_.end();) {
        if (it->At <= frameEnd + 1e-9) {
            if (it->Event.Type == TrackEvent::Kind::Key) host_->Input.Release(it->Event.Key);
            else host_->Input.SetAxis(it->Event.Axis, 0);
            it = releases_.erase(it);
        } else {
            ++it;
        }
    }
    while (nextEvent_ < events_.size() && events_[nextEvent_].At <= frameEnd + 1e-9) Apply(events_[nextEvent_++]);
    host_->Input.BeginFrame();
    engine_->Tick(options_.Step);
    elapsed_ = frameEnd;
    if (options_.Online) {
        const auto played = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(elapsed_));
        std::this_thread::sleep_until(wallStart_ + played);
    }
}

void HeadlessRun::Apply(const TrackEvent& e) {
    switch (e.Type) {
        case TrackEvent::Kind::Axis:
            Note("Track", "axis " + e.Axis + " = " + std::to_string(e.Value));
            host_->Input.SetAxis(e.Axis, e.Value);
            if (e.Until) releases_.push_back({*e.Until, e});
            break;
        case TrackEvent::Kind::Key:
            Note("Track", "key " + std::string(host::KeyCodeName(e.Key)));
            host_->Input.Press(e.Key);
            releases_.push_back({e.At + e.Hold.value_or(0), e});
            break;
        case TrackEvent::Kind::Click:
            Note("Track", "click \"" + e.Path + "\"");
            engine_->ClickButton(e.Path);
            break;
        case TrackEvent::Kind::Inspect:
            for (const std::string& p : e.Paths) Inspect(p);
            break;
        case TrackEvent::Kind::Quit:
            Note("Track", "quit");
            host_->App.Quit();
            break;
    }
}

void HeadlessRun::Inspect(const std::string& path) {
    engine::Object* o = engine_->Find(path, true);
    if (!o) {
        Note("Inspect", path + ": no such object");
        return;
    }
    const engine::Vec3 p = o->Position();
    const engine::Vec3 lp = o->LocalPosition();
    const engine::Vec3 r = o->EulerAngles();
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s: %s, position (%.2f, %.2f, %.2f), local (%.2f, %.2f, %.2f), rotation (%.1f, %.1f, %.1f)",
                  path.c_str(), o->ActiveInHierarchy() ? "active" : "inactive", p.x, p.y, p.z, lp.x, lp.y, lp.z,
                  r.x, r.y, r.z);
    std::string line = text;
    for (const auto& b : o->Behaviours()) line += ", " + b->Class().Name + (b->Enabled() ? "" : " (disabled)");
    Note("Inspect", line);
}

void HeadlessRun::RunToEnd() {
    while (!Finished()) Frame();
    WriteSummary();
}

void HeadlessRun::WriteSummary() {
    if (!options_.Out) return;
    const engine::Time& t = engine_->GetTime();
    std::fprintf(options_.Out, "--- end: %" PRId64 " frames, %.3f s real, %.3f s scaled, scene \"%s\"%s ---\n",
                 t.FrameCount, t.UnscaledTime, t.Time, engine_->ActiveSceneName().c_str(),
                 host_->App.QuitRequested() ? ", quit" : "");
    std::fprintf(options_.Out, "--- progress ---\n");
    game::GameManager* manager = game::GameManager::instance.Get();
    // The record as the save document writes it: members in their declared order.
    if (manager && manager->GData) std::fprintf(options_.Out, "%s\n", manager->GData->ToDocument().c_str());
    else std::fprintf(options_.Out, "(no game manager)\n");
    std::fprintf(options_.Out, "--- preferences ---\n");
    static const char* const kKeys[] = {"GameData", "InAppPurchasesData", "PlayerCaps", "PlayerGlasses",
                                        "SetPlayerName", "UnlockLevels", "sounds_settings_key"};
    const host::Preferences& prefs = *prefs_;
    const std::string notText = "\x01";  // a store keeps one value per key: an int reads as no text
    for (const char* key : kKeys) {
        if (!prefs.HasKey(key)) continue;
        const std::string text = prefs.GetString(key, notText);
        if (text == notText) std::fprintf(options_.Out, "%s = %d\n", key, prefs.GetInt(key));
        else std::fprintf(options_.Out, "%s = \"%s\"\n", key, text.c_str());
    }
    std::fflush(options_.Out);
    closed_ = true;  // what the shutdown does is not part of the run
}

}  // namespace runner
