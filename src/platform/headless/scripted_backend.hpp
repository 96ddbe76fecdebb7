#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"

namespace platform {

// The backend's client API with the answers in the test's hands: no sockets, no threads, no clock. Every
// call waits until the test answers it (or says that all calls are answered as they come); the answer is
// worked out against a small in-memory backend (accounts per login kind, user data with versions,
// statistics, a leaderboard, display names) when it is delivered, by the next Pump, so the order in which
// the test answers is the order in which the backend serves. Calls made by a handler during a Pump wait for
// the next one. As with the REST client, a player call made before any login answered fails locally with
// NotAuthenticated on the next Pump, without waiting and without reaching the backend.
class ScriptedBackend final : public host::Backend {
public:
    struct ReceivedCall {
        std::string Name;     // "GetUserData"
        nlohmann::json Body;  // the request as the REST client would send it
    };

    explicit ScriptedBackend(std::string titleId = "ZEMKO");
    // Its waiting calls refer to it: not copied.
    ScriptedBackend(const ScriptedBackend&) = delete;
    ScriptedBackend& operator=(const ScriptedBackend&) = delete;

    // The backend's error for a name of its error table ("InvalidParams", "ServiceUnavailable"...), as
    // answered to `call`; an unknown name gives UnknownError.
    static host::BackendError Error(std::string_view call, std::string_view name);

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

    // The test's side. `call` is a call name, or "" for any call.
    // Names of the calls waiting for an answer, in the order they were made.
    std::vector<std::string> Waiting() const;
    // The oldest waiting call of that name (or the `nth` oldest, from 0) is served at the next Pump; false
    // when none waits.
    bool Answer(std::string_view call, std::size_t nth = 0);
    // The same, answered with `error` instead of being served.
    bool Fail(std::string_view call, host::BackendError error, std::size_t nth = 0);
    // Every waiting call, in the order made; returns how many.
    std::size_t AnswerAll();
    // From now on every call is answered at the Pump after it is made, in the order made.
    void AnswerEverything(bool on);
    // Every call of that name ("*": every call) served from now on fails with `error`.
    void FailEvery(std::string call, host::BackendError error);
    void ClearFailures() { failures_.clear(); }
    // As a new run of the game: no session, and the calls of the run before are dropped unanswered. The
    // backend's accounts and data stay.
    void Restart();
    // As a backend just set up: no accounts, no data, nothing received, no failures.
    void Reset();

    // The backend's state, as the calls served so far left it.
    const std::vector<ReceivedCall>& Received() const { return received_; }
    std::size_t CountOf(std::string_view call) const;
    bool HasSession() const { return !session_.empty(); }
    // `kind` is "CustomId", "AndroidDeviceId" or "GameCenter". Returns the new player's id.
    std::string CreatePlayer(const std::string& kind, const std::string& externalId);
    std::optional<std::string> PlayerOf(const std::string& kind, const std::string& externalId) const;
    void SetUserData(const std::string& player, const std::string& key, const std::string& value);
    std::optional<std::string> UserData(const std::string& player, const std::string& key) const;
    std::optional<std::uint32_t> DataVersion(const std::string& player) const;
    std::optional<int> Statistic(const std::string& player, const std::string& name) const;
    std::optional<std::string> DisplayName(const std::string& player) const;

private:
    struct Player {
        std::string Id;
        std::string Origination;
        std::map<std::string, std::string> Data;
        std::uint32_t Version = 0;
        std::map<std::string, int> Statistics;
        std::optional<std::string> DisplayName;
    };
    // Serves the call, or answers `forced` when the test failed it.
    using Serve = std::function<void(const std::optional<host::BackendError>& forced)>;
    struct Call {
        std::string Name;
        nlohmann::json Body;
        Serve Run;
        std::optional<host::BackendError> Forced;
    };

    template <class Result>
    void Queue(const char* name, nlohmann::json body, bool needsSession,
               std::function<std::optional<host::BackendError>(Result&)> serve, ResultHandler<Result> ok,
               ErrorHandler failed);
    std::optional<host::BackendError> Login(const char* call, const std::string& titleId, const char* kind,
                                            const std::optional<std::string>& externalId,
                                            const std::optional<bool>& createAccount, host::LoginResult& out);
    const host::BackendError* StandingFailure(const std::string& call) const;
    bool Release(std::string_view call, std::size_t nth, std::optional<host::BackendError> error);
    Player* Find(const std::string& player);
    const Player* Find(const std::string& player) const;

    std::string titleId_;
    std::map<std::pair<std::string, std::string>, std::string> accounts_;  // (kind, external id) -> player
    std::vector<Player> players_;                                          // in the order created
    std::string session_;                                                  // the player of the last login
    std::vector<Call> waiting_;
    std::vector<Call> answered_;                // in the order the test answered
    std::vector<std::function<void()>> local_;  // failures decided without the backend
    std::vector<ReceivedCall> received_;
    std::vector<std::pair<std::string, host::BackendError>> failures_;
    bool answerEverything_ = false;
};

}  // namespace platform
