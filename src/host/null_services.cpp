#include "host/null_services.hpp"

#include <utility>

namespace host {

AudioOutput::VoiceId NullAudioOutput::Play(std::string_view, std::string_view, std::string_view, bool,
                                           float) {
    // Post-increment: the first voice gets 1, the next 2, whatever clip was asked for.
    return nextVoice_++;
}

int MemoryPreferences::GetInt(std::string_view key, int fallback) const {
    return values_.GetInt(key, fallback);
}

std::string MemoryPreferences::GetString(std::string_view key, std::string_view fallback) const {
    return values_.GetString(key, fallback);
}

bool MemoryPreferences::HasKey(std::string_view key) const {
    return values_.Has(key);
}

void MemoryPreferences::SetInt(std::string_view key, int value) {
    values_.Set(key, value);
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
    // Stores an owned copy, as the view's text may not outlive the call.
    values_.Set(key, std::string(value));
}

void MemoryPreferences::DeleteKey(std::string_view key) {
    values_.Erase(key);
}

void NullHttp::Get(const std::string&, HttpCallback done) {
    pending_.push_back(std::move(done));
}

void NullHttp::PostJson(const std::string&, const HttpHeaders&, const std::string&, HttpCallback done) {
    pending_.push_back(std::move(done));
}

void NullHttp::Pump() {
    if (pending_.empty()) return;  // the usual case, every frame: nothing to build
    // A request made from a callback is answered on the following Pump, like a real transfer would be.
    std::vector<HttpCallback> answering;
    // Leaves `pending_` empty before any callback runs, so a callback that queues a request cannot
    // disturb the loop below.
    answering.swap(pending_);
    HttpResponse response;
    // One response serves the whole batch; Status stays 0, Body empty and TimedOut false.
    response.NetworkError = true;
    response.Error = "no network service";
    for (auto& done : answering) {
        if (done) done(response);
    }
}

// The success handler is unnamed and never kept, here and in the calls below: only `failed` can
// hear an answer.
void NullBackend::LoginWithCustomID(const LoginWithCustomIDRequest&, ResultHandler<LoginResult>,
                                    ErrorHandler failed) {
    Fail(std::move(failed), "LoginWithCustomID");
}

void NullBackend::LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest&, ResultHandler<LoginResult>,
                                           ErrorHandler failed) {
    Fail(std::move(failed), "LoginWithAndroidDeviceID");
}

void NullBackend::LoginWithGameCenter(const LoginWithGameCenterRequest&, ResultHandler<LoginResult>,
                                      ErrorHandler failed) {
    Fail(std::move(failed), "LoginWithGameCenter");
}

void NullBackend::UpdateUserData(const UpdateUserDataRequest&, ResultHandler<UpdateUserDataResult>,
                                 ErrorHandler failed) {
    Fail(std::move(failed), "UpdateUserData");
}

void NullBackend::GetUserData(const GetUserDataRequest&, ResultHandler<GetUserDataResult>,
                              ErrorHandler failed) {
    Fail(std::move(failed), "GetUserData");
}

void NullBackend::UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest&,
                                         ResultHandler<UpdatePlayerStatisticsResult>, ErrorHandler failed) {
    Fail(std::move(failed), "UpdatePlayerStatistics");
}

void NullBackend::GetLeaderboard(const GetLeaderboardRequest&, ResultHandler<GetLeaderboardResult>,
                                 ErrorHandler failed) {
    Fail(std::move(failed), "GetLeaderboard");
}

void NullBackend::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                             ResultHandler<UpdateUserTitleDisplayNameResult>,
                                             ErrorHandler failed) {
    Fail(std::move(failed), "UpdateUserTitleDisplayName");
}

void NullBackend::Fail(ErrorHandler failed, const char* call) {
    // Keeps the pointer, not a copy of the text, so `call` must outlive the queue; the callers
    // pass string literals, which do.
    pending_.push_back({std::move(failed), call});
}

void NullBackend::Pump() {
    if (pending_.empty()) return;
    // A call made from a handler is answered on the following Pump, like a real answer would be.
    std::vector<Pending> answering;
    // Handlers may call the backend again; their entries go into the emptied `pending_`, not the
    // vector being walked.
    answering.swap(pending_);
    for (auto& [failed, call] : answering) {
        BackendError error;
        error.HttpCode = 0;
        error.Error = "ServiceUnavailable";
        error.ErrorCode = 1123;
        error.ErrorMessage = "no backend service";
        // Built per entry, since the endpoint names the call: "GetUserData" gives
        // "/Client/GetUserData".
        error.ApiEndpoint = std::string("/Client/") + call;
        if (failed) failed(error);
    }
}

DeviceInfo NullDevice::Info() const {
    return DeviceInfo{"headless-device", "Headless", "Linux"};
}

void NullDevice::Authenticate(Handler<void(bool)> done) {
    // Runs before Authenticate returns, so the caller's state must be ready beforehand.
    if (done) done(false);
}

}  // namespace host
