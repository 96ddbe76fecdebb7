#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/backend.hpp"
#include "host/http.hpp"
#include "host/log_sink.hpp"

namespace platform {

struct RestBackendSettings {
    // "{TitleId}" is replaced by the title id; tests point this at "http://127.0.0.1:<port>".
    std::string BaseUrl = "https://{TitleId}.playfabapi.com";
    std::string TitleId;
    // Ask the backend to answer errors with HTTP 200 (the outcome is read from the JSON either way).
    bool ReportErrorAsSuccess = false;
    // Where the client says, once, that its address is refused (optional).
    host::LogSink* Log = nullptr;
};

// The backend's client REST API over an HTTP service: every call a JSON POST to <base>/Client/<call>,
// decided by the answer's JSON "code" (200 is success). The session ticket of the last successful login is
// kept in memory only, sent as X-Authorization on the player calls and never logged or handed out; a login
// whose ticket is not plain printable ASCII (it would go into a header as it came) is a failed login. An
// address that sends the ticket in clear (http:// to anything but a loopback host, see AddressRefusal) is
// refused: every call fails locally as a ConnectionError naming it, and the settings' log hears it once.
// Transport failures and answers that are not the backend's JSON reach the error handler like the
// backend's own errors (see host::client_errors). Answers arrive through the HTTP service's Pump, local
// failures through Pump; answers that come after the client is destroyed are dropped.
class RestBackend final : public host::Backend {
public:
    RestBackend(host::Http& http, RestBackendSettings settings);
    ~RestBackend() override;
    RestBackend(const RestBackend&) = delete;
    RestBackend& operator=(const RestBackend&) = delete;

    void LoginWithCustomID(const host::LoginWithCustomIDRequest& request, ResultHandler<host::LoginResult> ok,
                           ErrorHandler failed) override;
    void LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest& request,
                                  ResultHandler<host::LoginResult> ok, ErrorHandler failed) override;
    void LoginWithGameCenter(const host::LoginWithGameCenterRequest& request,
                             ResultHandler<host::LoginResult> ok, ErrorHandler failed) override;
    void UpdateUserData(const host::UpdateUserDataRequest& request,
                        ResultHandler<host::UpdateUserDataResult> ok, ErrorHandler failed) override;
    void GetUserData(const host::GetUserDataRequest& request, ResultHandler<host::GetUserDataResult> ok,
                     ErrorHandler failed) override;
    void UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest& request,
                                ResultHandler<host::UpdatePlayerStatisticsResult> ok,
                                ErrorHandler failed) override;
    void GetLeaderboard(const host::GetLeaderboardRequest& request,
                        ResultHandler<host::GetLeaderboardResult> ok, ErrorHandler failed) override;
    void UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest& request,
                                    ResultHandler<host::UpdateUserTitleDisplayNameResult> ok,
                                    ErrorHandler failed) override;
    void Pump() override;

    bool HasSession() const;
    // Forgets the session, as an expired one would be (tests).
    void ForgetSession();
    // The address of a call, e.g. "https://ABCD.playfabapi.com/Client/GetUserData".
    std::string Url(std::string_view call) const;
    // Why the base address is refused; empty when it is used.
    const std::string& AddressProblem() const { return addressProblem_; }

    static constexpr const char* kSdkHeader = "ZemkosRunRest-1.0";

private:
    struct Session;
    enum class Kind { Login, Player };
    using Decoded = std::function<void(const nlohmann::json& data)>;

    template <class Result>
    void Send(std::string_view call, Kind kind, const nlohmann::json& body, ResultHandler<Result> ok,
              ErrorHandler failed);
    void Post(const std::string& call, Kind kind, const std::string& body, Decoded decoded,
              ErrorHandler failed);

    void FailLocally(host::BackendError error, ErrorHandler failed);

    host::Http& http_;
    RestBackendSettings settings_;
    std::string addressProblem_;
    std::shared_ptr<Session> session_;  // shared with the answers in flight, which only hold it weakly
    std::vector<std::function<void()>> local_;  // failures decided here, run on the next Pump
};

}  // namespace platform
