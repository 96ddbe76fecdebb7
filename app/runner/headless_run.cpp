#include "headless_run.hpp"

#include <unistd.h>

#include <cinttypes>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/register_game.hpp"
#include "platform/common/curl_http.hpp"
#include "platform/common/rest_backend.hpp"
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

HeadlessRun::HeadlessRun(RunOptions options) : options_(std::move(options)) {
    if (options_.PrefsDir.empty()) {
        options_.PrefsDir = std::filesystem::temp_directory_path() /
                            ("game-headless-" + std::to_string(::getpid()) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(this) & 0xffff));
        ownPrefsDir_ = true;
    }
    std::filesystem::create_directories(options_.PrefsDir);
    host_ = std::make_unique<platform::HeadlessHost>(options_.PrefsDir, options_.Out);
    audio_ = std::make_unique<TranscriptAudio>(*this, host_->Audio);
    host::Services services = host_->Services();
    services.Audio = audio_.get();
    if (!options_.Settings.empty() || options_.Online) {
        // The settings decide the backend, so they are read before the engine that holds it.
        engine::AssetStore early(options_.ContentDir);
        std::string error;
        settings_ = early.Get<game::GameSettings>(game::GameSettings::kAssetName, error);
        if (!settings_) settingsError_ = "settings: " + error;
        for (const auto& [field, value] : options_.Settings) {
            if (settings_ && settingsError_.empty() && !settings_->Apply(field, value, error)) {
                settingsError_ = "--setting " + field + "=" + value + ": " + error;
            }
        }
    }
    if (options_.Online && settings_) {
        http_ = std::make_unique<platform::CurlHttp>();
        backend_ = std::make_unique<platform::RestBackend>(
            *http_, platform::RestBackendSettings{settings_->BackendUrl, settings_->TitleId, false});
        services.Http = http_.get();
        services.Backend = backend_.get();
    }
    engine::EngineConfig config;
    config.ContentDir = options_.ContentDir;
    engine_ = std::make_unique<engine::Engine>(services, config);
    if (settings_) engine_->Assets().Put<game::GameSettings>(game::GameSettings::kAssetName, settings_);
    game::RegisterGame(engine_->Classes());
}

HeadlessRun::~HeadlessRun() {
    engine_.reset();
    backend_.reset();
    http_.reset();
    host_.reset();
    if (ownPrefsDir_) {
        std::error_code ignored;
        std::filesystem::remove_all(options_.PrefsDir, ignored);
    }
}

void HeadlessRun::Note(const std::string& kind, const std::string& text) {
    if (!options_.Out || closed_) return;
    const engine::Time& t = engine_ ? engine_->GetTime() : engine::Time{};
    std::fprintf(options_.Out, "[frame %" PRId64 " | t=%.3f | real=%.3f] %s: %s\n", t.FrameCount, t.Time,
                 t.UnscaledTime, kind.c_str(), text.c_str());
}

bool HeadlessRun::Start() {
    if (!settingsError_.empty()) {
        Note("Error", settingsError_);
        return false;
    }
    if (!options_.TrackFile.empty()) {
        std::ifstream in(options_.TrackFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !ParseTrack(text.str(), events_, error)) {
            Note("Error", "track " + options_.TrackFile + ": " + (in ? error : "cannot be read"));
            return false;
        }
    }
    std::string scene = options_.Scene;
    if (scene.empty()) {
        engine::Json game;
        std::string error;
        if (!engine::ReadJsonFile(options_.ContentDir / "game.json", game, error) || !game.contains("scenes") ||
            !game["scenes"].is_array() || game["scenes"].empty() || !game["scenes"][0].is_string()) {
            Note("Error", error.empty() ? "game.json lists no scenes" : error);
            return false;
        }
        scene = game["scenes"][0].get<std::string>();
    }
    Note("Run", "content " + options_.ContentDir.string() + ", scene \"" + scene + "\"" +
                    (options_.Online ? ", online" : ""));
    wallStart_ = std::chrono::steady_clock::now();
    return engine_->LoadSceneNow(scene);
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
    if (manager && manager->GData) std::fprintf(options_.Out, "%s\n", manager->GData->ToJson().dump().c_str());
    else std::fprintf(options_.Out, "(no game manager)\n");
    std::fprintf(options_.Out, "--- preferences ---\n");
    static const char* const kKeys[] = {"GameData", "InAppPurchasesData", "PlayerCaps", "PlayerGlasses",
                                        "SetPlayerName", "UnlockLevels", "sounds_settings_key"};
    const host::Preferences& prefs = host_->Prefs();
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
