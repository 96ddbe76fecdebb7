/*
 * Acts as a game backend held in memory. Each API method wraps its rules in a function and passes
 * it to Queue, which packs it with the handlers into a Call. The Call sits in waiting_ until
 * Release or AnswerAll moves it to answered_, or goes there directly when everything is answered,
 * and Pump then runs it against accounts_ and players_. A served login stores the player's id in
 * session_, which player calls need at the moment they are made; without it they go to local_ and
 * fail at the next Pump.
 */
#include "platform/headless/scripted_backend.hpp"

#include <algorithm>

#include "host/backend_json.hpp"

namespace platform {

namespace {

struct KnownError {
    const char* Name;
    int Code;
    int Http;
    const char* Status;
    const char* Message;
};

// The part of the backend's error table that a game client meets.
constexpr KnownError kErrors[] = {
    {"InvalidParams", 1000, 400, "BadRequest", "Invalid input parameters"},
    {"AccountNotFound", 1001, 400, "BadRequest", "User not found"},
    {"AccountBanned", 1002, 403, "Forbidden", "The account making this request is currently banned"},
    {"InvalidTitleId", 1004, 400, "BadRequest", "Invalid title id"},
    {"UnknownError", 1039, 400, "BadRequest", "An unknown error occurred"},
    {"NotAuthenticated", 1074, 401, "Unauthorized", "Must be logged in to call this method"},
    {"InvalidSessionTicket", 1100, 401, "Unauthorized", "The session ticket is no longer valid"},
    {"InternalServerError", 1110, 500, "InternalServerError", "An internal server error occurred"},
    {"ServiceUnavailable", 1123, 503, "ServiceUnavailable", "The service is currently unavailable"},
    {"APIClientRequestRateLimitExceeded", 1199, 429, "TooManyRequests",
     "The rate of requests from this client is too high"},
};

// The kinds are the strings the login methods below pass to Login, compared exactly. Any other
// kind still gets a player, with the origination "Unknown".
const char* Origination(std::string_view kind) {
    if (kind == "CustomId") return "Custom";
    if (kind == "AndroidDeviceId") return "AndroidDevice";
    if (kind == "GameCenter") return "GameCenter";
    return "Unknown";
}

// An empty `wanted` is the wildcard behind Answer("") and Fail("").
bool Matches(std::string_view wanted, const std::string& name) {
    return wanted.empty() || wanted == name;
}

}  // namespace

ScriptedBackend::ScriptedBackend(std::string titleId) : titleId_(std::move(titleId)) {}

host::BackendError ScriptedBackend::Error(std::string_view call, std::string_view name) {
    // The fallback is picked by position, so UnknownError must stay the fifth row of kErrors; a
    // row added above it would change what unknown names give.
    const KnownError* known = &kErrors[4];  // UnknownError
    for (const KnownError& e : kErrors) {
        if (name == e.Name) known = &e;
    }
    host::BackendError error;
    error.HttpCode = known->Http;
    error.HttpStatus = known->Status;
    error.Error = known->Name;
    error.ErrorCode = known->Code;
    error.ErrorMessage = known->Message;
    // For example, a call of "GetUserData" gives "/Client/GetUserData".
    error.ApiEndpoint = "/Client/" + std::string(call);
    return error;
}

// Decides where a call goes, but runs neither `serve` nor a handler itself: they run later, from
// Pump, so a caller never gets its answer before its own call returns.
template <class Result>
void ScriptedBackend::Queue(const char* name, nlohmann::json body, bool needsSession,
                            std::function<std::optional<host::BackendError>(Result&)> serve,
                            ResultHandler<Result> ok, ErrorHandler failed) {
    // The session is checked when the call is made, not when it is served. A GetUserData made
    // while the login is still waiting fails, even if that login is answered before the next Pump.
    if (needsSession && session_.empty()) {
        // This failure skips the Call machinery: it never shows in Waiting or Received, and Fail
        // and FailEvery do not touch it.
        local_.push_back([call = std::string(name), failed = std::move(failed)] {
            if (failed) failed(Error(call, "NotAuthenticated"));
        });
        return;
    }
    Call call;
    call.Name = name;
    // Copied here because the next statement moves `body` into the function.
    call.Body = body;
    call.Run = [this, name = std::string(name), body = std::move(body), serve = std::move(serve),
                ok = std::move(ok),
                failed = std::move(failed)](const std::optional<host::BackendError>& forced) {
        // Logged when the call is served, so a call still waiting, or dropped by Restart, is not
        // in Received, while one that is made to fail is.
        received_.push_back({name, body});
        // An error given to Fail comes first, then a standing failure, and only then the real
        // rules. With either of the first two `serve` is not run, so the backend's state stays as
        // it was.
        std::optional<host::BackendError> error = forced;
        if (!error) {
            // Looked up at delivery, so a FailEvery set after Answer but before Pump still
            // applies. The error is copied, which leaves the handler free to call ClearFailures.
            if (const host::BackendError* standing = StandingFailure(name)) error = *standing;
        }
        Result result;
        if (!error) error = serve(result);
        if (error) {
            if (failed) failed(*error);
        } else if (ok) {
            ok(result);
        }
    };
    // Even in this mode the call is only queued; its handlers still wait for the next Pump.
    if (answerEverything_) {
        answered_.push_back(std::move(call));
    } else {
        waiting_.push_back(std::move(call));
    }
}

void ScriptedBackend::Pump() {
    std::vector<std::function<void()>> local;
    // Both queues are emptied before any handler runs, so calls made by a handler land in the
    // fresh queues and wait for the next Pump, and neither loop walks a vector that is growing.
    local.swap(local_);
    std::vector<Call> serving;
    serving.swap(answered_);
    // Local failures go out ahead of the served calls, even when they were made later.
    for (auto& fail : local) fail();
    for (Call& call : serving) call.Run(call.Forced);
}

std::vector<std::string> ScriptedBackend::Waiting() const {
    std::vector<std::string> names;
    for (const Call& call : waiting_) names.push_back(call.Name);
    return names;
}

bool ScriptedBackend::Answer(std::string_view call, std::size_t nth) {
    return Release(call, nth, std::nullopt);
}

bool ScriptedBackend::Fail(std::string_view call, host::BackendError error, std::size_t nth) {
    return Release(call, nth, std::move(error));
}

bool ScriptedBackend::Release(std::string_view call, std::size_t nth,
                              std::optional<host::BackendError> error) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (!Matches(call, it->Name)) continue;
        // Passes over `nth` matches and takes the next. With GetUserData, UpdateUserData,
        // GetUserData waiting and nth = 1 for "GetUserData", the first match lowers nth to 0, the
        // second call does not match, and the third is released.
        if (nth-- > 0) continue;
        // Stays empty when released by Answer, which makes the call run its real rules in Pump.
        it->Forced = std::move(error);
        answered_.push_back(std::move(*it));
        // The erase invalidates `it`, so the loop must end here.
        waiting_.erase(it);
        return true;
    }
    return false;
}

std::size_t ScriptedBackend::AnswerAll() {
    const std::size_t n = waiting_.size();
    for (Call& call : waiting_) answered_.push_back(std::move(call));
    waiting_.clear();
    return n;
}

void ScriptedBackend::AnswerEverything(bool on) {
    answerEverything_ = on;
    // Calls already waiting are released too, ahead of those still to come, which keeps the order
    // in which they were made. Switching it off does not take back calls already in answered_.
    if (on) AnswerAll();
}

// Received calls and standing failures also survive a restart, but answering everything is
// switched off and must be asked for again.
void ScriptedBackend::Restart() {
    session_.clear();
    waiting_.clear();
    answered_.clear();
    local_.clear();
    answerEverything_ = false;
}

// The title id is kept. As players_ is empty again, new player ids start over from P1000.
void ScriptedBackend::Reset() {
    Restart();
    accounts_.clear();
    players_.clear();
    received_.clear();
    failures_.clear();
}

// Failures are kept in the order added and the first match wins, so a later one for the same name
// has no effect until ClearFailures.
void ScriptedBackend::FailEvery(std::string call, host::BackendError error) {
    failures_.emplace_back(std::move(call), std::move(error));
}

const host::BackendError* ScriptedBackend::StandingFailure(const std::string& call) const {
    for (const auto& [name, error] : failures_) {
        // After FailEvery("*", a) and FailEvery("GetUserData", b), GetUserData fails with a,
        // because "*" was added first.
        if (name == "*" || name == call) return &error;
    }
    return nullptr;
}

std::size_t ScriptedBackend::CountOf(std::string_view call) const {
    // Exact names only: unlike in Answer and Fail, "" is no wildcard here and "*" has no meaning.
    return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
                                                  [call](const ReceivedCall& c) { return c.Name == call; }));
}

std::string ScriptedBackend::CreatePlayer(const std::string& kind, const std::string& externalId) {
    Player player;
    // The first player is P1000, the second P1001. Ids stay unique because players_ only grows
    // between resets.
    player.Id = "P" + std::to_string(1000 + players_.size());
    player.Origination = Origination(kind);
    // Creating a player for a pair that already has one points the pair to the new player; the
    // earlier one stays in players_ and can still be found by its id.
    accounts_[{kind, externalId}] = player.Id;
    players_.push_back(std::move(player));
    return players_.back().Id;
}

std::optional<std::string> ScriptedBackend::PlayerOf(const std::string& kind,
                                                     const std::string& externalId) const {
    const auto it = accounts_.find({kind, externalId});
    return it == accounts_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// The pointer leads into players_, so it holds only until the next CreatePlayer, which may move
// the vector's contents, or Reset.
ScriptedBackend::Player* ScriptedBackend::Find(const std::string& player) {
    for (Player& p : players_) {
        if (p.Id == player) return &p;
    }
    return nullptr;
}

const ScriptedBackend::Player* ScriptedBackend::Find(const std::string& player) const {
    for (const Player& p : players_) {
        if (p.Id == player) return &p;
    }
    return nullptr;
}

void ScriptedBackend::SetUserData(const std::string& player, const std::string& key,
                                  const std::string& value) {
    // An unknown player is ignored. Each key set here raises the version by one, whereas
    // UpdateUserData raises it once per call.
    if (Player* p = Find(player)) {
        p->Data[key] = value;
        ++p->Version;
    }
}

// An unknown player and a missing key both give nullopt; a key stored with an empty value gives an
// empty string.
std::optional<std::string> ScriptedBackend::UserData(const std::string& player,
                                                     const std::string& key) const {
    const Player* p = Find(player);
    if (!p) return std::nullopt;
    const auto it = p->Data.find(key);
    return it == p->Data.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::uint32_t> ScriptedBackend::DataVersion(const std::string& player) const {
    // A player whose data was never written has version 0, which differs from the nullopt of an
    // unknown player.
    const Player* p = Find(player);
    return p ? std::optional<std::uint32_t>(p->Version) : std::nullopt;
}

std::optional<int> ScriptedBackend::Statistic(const std::string& player, const std::string& name) const {
    const Player* p = Find(player);
    if (!p) return std::nullopt;
    const auto it = p->Statistics.find(name);
    return it == p->Statistics.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<std::string> ScriptedBackend::DisplayName(const std::string& player) const {
    const Player* p = Find(player);
    return p ? p->DisplayName : std::nullopt;
}

// Shared by the three logins, which differ only in call name, kind and external id. It returns
// nullopt on success, with `out` filled, and a failed login leaves session_ as it was.
std::optional<host::BackendError> ScriptedBackend::Login(const char* call, const std::string& titleId,
                                                         const char* kind,
                                                         const std::optional<std::string>& externalId,
                                                         const std::optional<bool>& createAccount,
                                                         host::LoginResult& out) {
    if (titleId != titleId_) return Error(call, "InvalidTitleId");
    if (!externalId || externalId->empty()) return Error(call, "InvalidParams");
    std::optional<std::string> player = PlayerOf(kind, *externalId);
    out.NewlyCreated = false;
    if (!player) {
        // An unset createAccount counts as false, so an unknown id then fails and no player is
        // made.
        if (!createAccount.value_or(false)) return Error(call, "AccountNotFound");
        player = CreatePlayer(kind, *externalId);
        out.NewlyCreated = true;
    }
    out.PlayFabId = *player;
    out.Entity = {*player, "title_player_account"};
    // The session is simply the player's id. A later login replaces it, but player calls already
    // queued keep the id they captured.
    session_ = *player;
    return std::nullopt;
}

void ScriptedBackend::LoginWithCustomID(const host::LoginWithCustomIDRequest& request,
                                        ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Queue<host::LoginResult>(
        "LoginWithCustomID", host::ToJson(request), false,
        [this, request](host::LoginResult& out) {
            return Login("LoginWithCustomID", request.TitleId, "CustomId", request.CustomId,
                         request.CreateAccount, out);
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest& request,
                                               ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Queue<host::LoginResult>(
        "LoginWithAndroidDeviceID", host::ToJson(request), false,
        [this, request](host::LoginResult& out) {
            return Login("LoginWithAndroidDeviceID", request.TitleId, "AndroidDeviceId",
                         request.AndroidDeviceId, request.CreateAccount, out);
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::LoginWithGameCenter(const host::LoginWithGameCenterRequest& request,
                                          ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Queue<host::LoginResult>(
        "LoginWithGameCenter", host::ToJson(request), false,
        [this, request](host::LoginResult& out) {
            return Login("LoginWithGameCenter", request.TitleId, "GameCenter", request.PlayerId,
                         request.CreateAccount, out);
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::UpdateUserData(const host::UpdateUserDataRequest& request,
                                     ResultHandler<host::UpdateUserDataResult> ok, ErrorHandler failed) {
    Queue<host::UpdateUserDataResult>(
        "UpdateUserData", host::ToJson(request), true,
        [this, request,
         player = session_](host::UpdateUserDataResult& out) -> std::optional<host::BackendError> {
            Player* p = Find(player);
            if (!p) return Error("UpdateUserData", "NotAuthenticated");
            for (const auto& [key, value] : request.Data) p->Data[key] = value;
            // Removals come after the writes, so a key that is in both Data and KeysToRemove ends
            // up removed.
            for (const std::string& key : request.KeysToRemove.value_or(std::vector<std::string>{})) {
                p->Data.erase(key);
            }
            // One step per call, however many keys change: three keys written at version 0 give
            // version 1. A request that changes nothing still raises it.
            out.DataVersion = ++p->Version;
            return std::nullopt;
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::GetUserData(const host::GetUserDataRequest& request,
                                  ResultHandler<host::GetUserDataResult> ok, ErrorHandler failed) {
    Queue<host::GetUserDataResult>(
        "GetUserData", host::ToJson(request), true,
        [this, request,
         caller = session_](host::GetUserDataResult& out) -> std::optional<host::BackendError> {
            // Without a PlayFabId the caller's own data is read; with one, that player's.
            const Player* p = Find(request.PlayFabId.value_or(caller));
            if (!p) return Error("GetUserData", "AccountNotFound");
            std::map<std::string, host::UserDataRecord> data;
            for (const auto& [key, value] : p->Data) {
                const auto& keys = request.Keys;
                // No key list means all keys, while an empty list matches none. Keys the player
                // does not have are left out of the result without an error.
                if (keys && std::find(keys->begin(), keys->end(), key) == keys->end()) continue;
                // The timestamp and permission are the same for each record, since the player's
                // data holds only values.
                data[key] = host::UserDataRecord{value, std::string("2026-01-01T00:00:00.000Z"),
                                                 std::string("Private")};
            }
            out.Data = std::move(data);
            out.DataVersion = p->Version;
            return std::nullopt;
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest& request,
                                             ResultHandler<host::UpdatePlayerStatisticsResult> ok,
                                             ErrorHandler failed) {
    Queue<host::UpdatePlayerStatisticsResult>(
        "UpdatePlayerStatistics", host::ToJson(request), true,
        [this, request,
         player = session_](host::UpdatePlayerStatisticsResult&) -> std::optional<host::BackendError> {
            Player* p = Find(player);
            if (!p) return Error("UpdatePlayerStatistics", "NotAuthenticated");
            // Rejected before anything is stored, so an empty update never counts as a success.
            if (request.Statistics.empty()) return Error("UpdatePlayerStatistics", "InvalidParams");
            for (const host::StatisticUpdate& update : request.Statistics) {
                // The new value replaces the old one, even when it is lower. If a request names
                // the same statistic twice, the last value stays.
                p->Statistics[update.StatisticName] = update.Value;
            }
            return std::nullopt;
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::GetLeaderboard(const host::GetLeaderboardRequest& request,
                                     ResultHandler<host::GetLeaderboardResult> ok, ErrorHandler failed) {
    Queue<host::GetLeaderboardResult>(
        "GetLeaderboard", host::ToJson(request), true,
        [this, request](host::GetLeaderboardResult& out) -> std::optional<host::BackendError> {
            const int max = request.MaxResultsCount.value_or(10);
            // The start must not be negative, because it is cast to an unsigned index below, where
            // -1 would become a huge number. A maximum of 0 is accepted and gives an empty list,
            // and 100 is still allowed.
            if (request.StatisticName.empty() || request.StartPosition < 0 || max < 0 || max > 100) {
                return Error("GetLeaderboard", "InvalidParams");
            }
            std::vector<const Player*> ranked;
            for (const Player& p : players_) {
                // Only players that have the statistic are ranked, which also makes the at() calls
                // below unable to throw.
                if (p.Statistics.contains(request.StatisticName)) ranked.push_back(&p);
            }
            // Ties go to the player created first.
            std::stable_sort(ranked.begin(), ranked.end(), [&](const Player* a, const Player* b) {
                return a->Statistics.at(request.StatisticName) > b->Statistics.at(request.StatisticName);
            });
            const host::PlayerProfileViewConstraints shown =
                request.ProfileConstraints.value_or(host::PlayerProfileViewConstraints{});
            std::vector<host::PlayerLeaderboardEntry> entries;
            // With five ranked players, start 3 and maximum 10, this yields the players at indexes
            // 3 and 4. A start past the end gives an empty list, not an error.
            for (std::size_t i = static_cast<std::size_t>(request.StartPosition);
                 i < ranked.size() && entries.size() < static_cast<std::size_t>(max); ++i) {
                const Player& p = *ranked[i];
                host::PlayerLeaderboardEntry entry;
                entry.PlayFabId = p.Id;
                entry.DisplayName = p.DisplayName;
                entry.StatValue = p.Statistics.at(request.StatisticName);
                // Counted from 0 over the whole ranking, not within the page: the first entry of a
                // page that starts at 3 has position 3.
                entry.Position = static_cast<int>(i);
                host::PlayerProfileModel profile;
                profile.PlayerId = p.Id;
                // The constraints govern only the profile; the entry's own DisplayName above is
                // filled in either way.
                if (shown.ShowDisplayName) profile.DisplayName = p.DisplayName;
                if (shown.ShowOrigination) profile.Origination = p.Origination;
                entry.Profile = profile;
                entries.push_back(std::move(entry));
            }
            out.Leaderboard = std::move(entries);
            return std::nullopt;
        },
        std::move(ok), std::move(failed));
}

void ScriptedBackend::UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest& request,
                                                 ResultHandler<host::UpdateUserTitleDisplayNameResult> ok,
                                                 ErrorHandler failed) {
    Queue<host::UpdateUserTitleDisplayNameResult>(
        "UpdateUserTitleDisplayName", host::ToJson(request), true,
        [this, request, player = session_](
            host::UpdateUserTitleDisplayNameResult& out) -> std::optional<host::BackendError> {
            Player* p = Find(player);
            if (!p) return Error("UpdateUserTitleDisplayName", "NotAuthenticated");
            // A missing name counts as length 0 and fails the same check as one that is too short.
            // The length is in bytes, so a letter that takes two bytes in UTF-8 counts twice.
            const std::size_t length = request.DisplayName ? request.DisplayName->size() : 0;
            // Names of exactly 3 and 25 are accepted. Nothing compares the name with those of
            // other players, so two may share one.
            if (length < 3 || length > 25) {
                host::BackendError error = Error("UpdateUserTitleDisplayName", "InvalidParams");
                error.ErrorDetails["DisplayName"] = {"The display name must be 3 to 25 characters long"};
                return error;
            }
            p->DisplayName = request.DisplayName;
            // The name can be dereferenced here, as a missing one was turned away by the length
            // check.
            out.DisplayName = *request.DisplayName;
            return std::nullopt;
        },
        std::move(ok), std::move(failed));
}

}  // namespace platform
