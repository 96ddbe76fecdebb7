#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/handler.hpp"
#include "host/main_loop_service.hpp"

namespace host {

// The records of the backend's client API calls that the game makes, named as the API names them. An
// optional member left empty is left out of the request.

struct BackendError {
    int HttpCode = 0;
    std::string HttpStatus;  // e.g. "BadRequest"
    std::string Error;       // the error-code name, e.g. "InvalidParams"
    int ErrorCode = 0;
    std::string ErrorMessage;
    std::map<std::string, std::vector<std::string>> ErrorDetails;  // field -> messages
    std::optional<int> RetryAfterSeconds;                          // throttled answers
    std::string ApiEndpoint;                                       // "/Client/GetUserData"

    // "<endpoint>: <message>" and one "\n<field>: <message>" line per detail.
    std::string Report() const;
};

// Errors made by the client itself rather than answered by the backend (the codes are the client's own).
namespace client_errors {
inline constexpr int kConnectionError = 2;      // "ConnectionTimeout" (HTTP 408) or "ConnectionError" (0)
inline constexpr int kJsonParseError = 3;       // "JsonParseError": an answer that is not the backend's JSON
inline constexpr int kNotAuthenticated = 1074;  // "NotAuthenticated": a player call before any login
}  // namespace client_errors

struct EntityKey {
    std::string Id;
    std::string Type;
};

struct LoginWithCustomIDRequest {
    std::string TitleId;
    std::optional<std::string> CustomId;
    std::optional<bool> CreateAccount;
};

struct LoginWithAndroidDeviceIDRequest {
    std::string TitleId;
    std::optional<std::string> AndroidDeviceId;
    std::optional<std::string> AndroidDevice;  // the model
    std::optional<std::string> OS;             // the version
    std::optional<bool> CreateAccount;
};

// Filled by the game but never sent: the game-services login is the one used on iOS.
struct LoginWithIOSDeviceIDRequest {
    std::string TitleId;
    std::optional<std::string> DeviceId;
    std::optional<std::string> DeviceModel;
    std::optional<std::string> OS;
    std::optional<bool> CreateAccount;
};

struct LoginWithGameCenterRequest {
    std::string TitleId;
    std::optional<std::string> PlayerId;
    std::optional<bool> CreateAccount;
    std::optional<std::string> PublicKeyUrl;
    std::optional<std::string> Salt;
    std::optional<std::string> Signature;
    std::optional<std::string> Timestamp;
};

// The session ticket and the entity token are credentials: the client keeps them and they never reach
// the game, so the game cannot log them.
struct LoginResult {
    std::string PlayFabId;
    bool NewlyCreated = false;
    std::optional<std::string> LastLoginTime;
    EntityKey Entity;
    std::optional<std::string> TokenExpiration;
};

struct UpdateUserDataRequest {
    std::map<std::string, std::string> Data;
    std::optional<std::vector<std::string>> KeysToRemove;
    std::optional<std::string> Permission;  // "Private" (the default) or "Public"
};

struct UpdateUserDataResult {
    std::uint32_t DataVersion = 0;
};

struct GetUserDataRequest {
    std::optional<std::string> PlayFabId;          // none: the logged-in player
    std::optional<std::vector<std::string>> Keys;  // none: all keys
    std::optional<std::uint32_t> IfChangedFromDataVersion;
};

struct UserDataRecord {
    std::string Value;
    std::optional<std::string> LastUpdated;
    std::optional<std::string> Permission;
};

struct GetUserDataResult {
    std::optional<std::map<std::string, UserDataRecord>> Data;
    std::uint32_t DataVersion = 0;
};

struct StatisticUpdate {
    std::string StatisticName;
    int Value = 0;
    std::optional<std::uint32_t> Version;
};

struct UpdatePlayerStatisticsRequest {
    std::vector<StatisticUpdate> Statistics;
};

struct UpdatePlayerStatisticsResult {};

struct PlayerProfileViewConstraints {
    bool ShowDisplayName = false;
    bool ShowOrigination = false;
};

struct GetLeaderboardRequest {
    std::string StatisticName;
    int StartPosition = 0;
    std::optional<int> MaxResultsCount;  // the backend's default is 10, its maximum 100
    std::optional<PlayerProfileViewConstraints> ProfileConstraints;
};

struct PlayerProfileModel {
    std::optional<std::string> PlayerId;
    std::optional<std::string> DisplayName;
    std::optional<std::string> Origination;  // the login identity provider: "AndroidDevice", "Custom"...
};

struct PlayerLeaderboardEntry {
    std::string PlayFabId;
    std::optional<std::string> DisplayName;
    int StatValue = 0;
    int Position = 0;
    std::optional<PlayerProfileModel> Profile;
};

struct GetLeaderboardResult {
    std::optional<std::vector<PlayerLeaderboardEntry>> Leaderboard;
    int Version = 0;
};

struct UpdateUserTitleDisplayNameRequest {
    std::optional<std::string> DisplayName;  // 3 to 25 characters
};

struct UpdateUserTitleDisplayNameResult {
    std::string DisplayName;
};

// The cloud backend's client API. For every call exactly one of its two handlers runs, later, on the
// main loop: from Pump, or from the HTTP service's Pump that delivers the answer. A login makes the later
// calls act for that player; the other calls fail with NotAuthenticated before any login succeeded. The
// game passes engine::AnswerTo(...) for both handlers, so answers for a behaviour that is gone are dropped.
class Backend : public virtual MainLoopService {
public:
    template <class Result>
    using ResultHandler = Handler<void(const Result&)>;
    using ErrorHandler = Handler<void(const BackendError&)>;

    virtual void LoginWithCustomID(const LoginWithCustomIDRequest& request, ResultHandler<LoginResult> ok,
                                   ErrorHandler failed) = 0;
    virtual void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                          ResultHandler<LoginResult> ok, ErrorHandler failed) = 0;
    virtual void LoginWithGameCenter(const LoginWithGameCenterRequest& request, ResultHandler<LoginResult> ok,
                                     ErrorHandler failed) = 0;
    virtual void UpdateUserData(const UpdateUserDataRequest& request, ResultHandler<UpdateUserDataResult> ok,
                                ErrorHandler failed) = 0;
    virtual void GetUserData(const GetUserDataRequest& request, ResultHandler<GetUserDataResult> ok,
                             ErrorHandler failed) = 0;
    virtual void UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                        ResultHandler<UpdatePlayerStatisticsResult> ok,
                                        ErrorHandler failed) = 0;
    virtual void GetLeaderboard(const GetLeaderboardRequest& request, ResultHandler<GetLeaderboardResult> ok,
                                ErrorHandler failed) = 0;
    virtual void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                            ResultHandler<UpdateUserTitleDisplayNameResult> ok,
                                            ErrorHandler failed) = 0;
};

}  // namespace host
