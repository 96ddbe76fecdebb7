#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/preference_values.hpp"
#include "host/services.hpp"

// Stand-ins for services a platform does not have, so the game runs (quietly) without them.
namespace host {

class NullLogSink final : public LogSink {
public:
    void Write(const LogRecord&) override {}
};

class NullInput final : public Input {
public:
    float GetAxis(std::string_view) const override { return 0; }
    bool GetKey(KeyCode) const override { return false; }
    bool GetKeyDown(KeyCode) const override { return false; }
};

// Hands out distinct voice ids, so callers can stop what they started, and makes no sound.
class NullAudioOutput final : public AudioOutput {
public:
    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override;
    void Stop(VoiceId) override {}
    void SetVolume(VoiceId, float) override {}

private:
    VoiceId nextVoice_ = 1;
};

// A working store with nowhere to save to: a session plays normally and forgets everything on exit.
class MemoryPreferences final : public Preferences {
public:
    int GetInt(std::string_view key, int fallback = 0) const override;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const override;
    bool HasKey(std::string_view key) const override;
    void SetInt(std::string_view key, int value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    bool Flush() override { return true; }

private:
    PreferenceValues values_;
};

// Fails every request as a network error, on the next Pump, so no caller waits forever.
class NullHttp final : public Http {
public:
    void Get(const std::string& url, HttpCallback done) override;
    void PostJson(const std::string& url, const HttpHeaders& headers, const std::string& body,
                  HttpCallback done) override;
    void Pump() override;

private:
    std::vector<HttpCallback> pending_;
};

// Fails every call with HttpCode 0 and "ServiceUnavailable", on the next Pump.
class NullBackend final : public Backend {
public:
    void LoginWithCustomID(const LoginWithCustomIDRequest&, ResultHandler<LoginResult>,
                           ErrorHandler failed) override;
    void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest&, ResultHandler<LoginResult>,
                                  ErrorHandler failed) override;
    void LoginWithGameCenter(const LoginWithGameCenterRequest&, ResultHandler<LoginResult>,
                             ErrorHandler failed) override;
    void UpdateUserData(const UpdateUserDataRequest&, ResultHandler<UpdateUserDataResult>,
                        ErrorHandler failed) override;
    void GetUserData(const GetUserDataRequest&, ResultHandler<GetUserDataResult>,
                     ErrorHandler failed) override;
    void UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest&,
                                ResultHandler<UpdatePlayerStatisticsResult>, ErrorHandler failed) override;
    void GetLeaderboard(const GetLeaderboardRequest&, ResultHandler<GetLeaderboardResult>,
                        ErrorHandler failed) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                    ResultHandler<UpdateUserTitleDisplayNameResult>,
                                    ErrorHandler failed) override;
    void Pump() override;

private:
    void Fail(ErrorHandler failed, const char* call);

    struct Pending {
        ErrorHandler Failed;
        const char* Call;
    };
    std::vector<Pending> pending_;
};

// Never loads, shows or reports anything: every ad stays unloaded, so nothing is ever shown. Ids are
// handed out all the same, so callers keep their usual bookkeeping.
class NullBannerAds final : public BannerAds {
public:
    AdId CreateBanner(const std::string&, Size, AdPosition) override { return nextId_++; }
    void LoadBanner(AdId) override {}
    void HideBanner(AdId) override {}
    void DestroyBanner(AdId) override {}
    AdId CreateInterstitial(const std::string&, Handler<void()>) override { return nextId_++; }
    void LoadInterstitial(AdId) override {}
    bool IsInterstitialLoaded(AdId) const override { return false; }
    void ShowInterstitial(AdId) override {}
    void DestroyInterstitial(AdId) override {}
    void LoadAppOpen(const std::string&, Orientation, Handler<void(AdId, const std::string&)>) override {}
    void ShowAppOpen(AdId, AppOpenReports) override {}
    void Pump() override {}

private:
    AdId nextId_ = 1;
};

class NullPlacementAds final : public PlacementAds {
public:
    void Initialize(const std::string&, bool, InitializationListener) override {}
    void Load(const std::string&, LoadListener) override {}
    void Show(const std::string&, ShowListener) override {}
    void Pump() override {}
};

class NullDevice final : public Device {
public:
    DeviceInfo Info() const override;
    // There is no game-services player here: answers false at once.
    void Authenticate(Handler<void(bool)> done) override;
    bool IsAuthenticated() const override { return false; }
    std::string GameServicesUserId() const override { return {}; }
};

class NullApp final : public App {
public:
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() const override { return quitRequested_; }
    void OpenUrl(const std::string&) override {}

private:
    bool quitRequested_ = false;
};

// A 1920x1080 screen that shows nothing.
class NullRenderer final : public Renderer {
public:
    ScreenSize Size() const override { return {1920, 1080}; }
    void Draw(const DrawList&) override {}
};

class SystemUtcClock final : public UtcClock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace host
