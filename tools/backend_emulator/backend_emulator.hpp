#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend_emulator/emulator_store.hpp"
#include "backend_emulator/loopback_server.hpp"

namespace backend_emulator {

// Choices the backend's documents leave open are the emulator's settings (sizes are in bytes).
struct EmulatorOptions {
    std::string TitleId = "ZEMKO";
    int Port = 0;                    // 0: a free port
    std::filesystem::path Database;  // empty: in memory
    std::size_t MaxKeyLength = 100;
    std::size_t MaxValueLength = 300 * 1024;
    std::size_t MaxKeysPerRequest = 10;
    std::size_t MaxTotalDataSize = 1024 * 1024;  // keys and values of one player
    std::chrono::seconds TicketLifetime = std::chrono::hours(24);
    bool ClientStatisticWrites =
        true;  // false: UpdatePlayerStatistics answers APINotEnabledForGameClientAccess
    std::chrono::seconds NoAnswerLimit{60};  // a call told not to answer gives up after this, or at Stop

    // Bounds that keep a long or hostile run in fixed memory.
    std::size_t MaxRequestBytes = 2 * 1024 * 1024;   // a larger body is answered 413, unread and unkept
    std::size_t MaxReceivedCalls = 1000;             // the request log keeps the latest calls...
    std::size_t MaxReceivedBytes = 8 * 1024 * 1024;  // ...and no more than this much of their bodies
    std::size_t MaxTickets = 10000;                  // past it, the oldest ticket is forgotten
    std::chrono::seconds ExpiredTicketsKept = std::chrono::hours(1);  // answered as expired, then forgotten
    // The emulator's clock (tickets, times of logins and data); empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> Clock{};
};

// How the next answers to a call go wrong.
enum class FailureMode {
    Refuse,         // the backend's error envelope for the error named in Failure::Error
    Throttle,       // 429 APIClientRequestRateLimitExceeded with Retry-After
    InternalError,  // 500 InternalServerError
    Unavailable,    // 503 ServiceUnavailable
    Garbage,        // 200 with JSON cut short
    NotJson,        // 502 with an HTML page, as a proxy would answer
    WrongTypes,     // 200 with the envelope right and every member of `data` of the wrong type
    NoAnswer,       // the connection stays silent
    OddTicket,      // a login answer that is right but for its session ticket, Failure::Ticket
};

struct Failure {
    FailureMode Mode = FailureMode::Refuse;
    std::string Error = "UnknownError";  // Refuse: any name of the error table (see KnownError)
    int Times = -1;                      // how many answers fail; -1: until cleared
    int RetryAfterSeconds = 2;           // Throttle
    std::string Ticket{};                // OddTicket
};

struct ReceivedCall {
    std::string Name;
    nlohmann::json Body;  // null when the body was not JSON, or nested too deeply to be read
    std::string ContentType;
    std::string SdkHeader;
    bool HadTicket = false;
};

// A local backend on 127.0.0.1 speaking the client REST API of the calls the game makes: logins by custom
// id, Android device id and game-services id, user data with versions, statistics, the leaderboard and the
// display name, with the envelope, headers and errors of the real one. Failures are chosen per call through
// Fail (or POST /Admin/Fail {"Call", "Mode", "Error", "Times", "RetryAfterSeconds", "Ticket"}; /Admin/Clear;
// /Admin/ExpireTickets). Its own choices: an unknown or missing ticket answers 401 NotAuthenticated, an
// expired one 401 InvalidSessionTicket until ExpiredTicketsKept has passed, then NotAuthenticated; a request
// body over MaxRequestBytes answers 413 with the error DataLengthExceeded (1146); statistics have one
// version, 0; ties on the leaderboard go to the earlier score; display names count characters (UTF-8 code
// points). Its memory is bounded: the request log is a ring (see the options), tickets are pruned at each
// login, and bodies over the limit are never held.
class BackendEmulator {
public:
    explicit BackendEmulator(EmulatorOptions options = {});
    ~BackendEmulator();
    BackendEmulator(const BackendEmulator&) = delete;
    BackendEmulator& operator=(const BackendEmulator&) = delete;

    // False when the storage or the port is not usable (Error says why).
    bool Start();
    void Stop();
    int Port() const { return server_.Port(); }
    std::string BaseUrl() const { return server_.BaseUrl(); }
    const std::string& Error() const { return error_; }

    // `call` is a call name, or "*" for every call.
    void Fail(const std::string& call, Failure failure);
    void ClearFailures();
    void ExpireTickets();

    // For tests: what arrived, what is stored, and accounts made beforehand. Received holds the latest
    // calls, oldest first, as far as the request log keeps them; CountOf counts every call of the run.
    std::vector<ReceivedCall> Received() const;
    std::size_t CountOf(const std::string& call) const;
    std::vector<std::string> IssuedTickets() const;
    std::optional<std::string> PlayerOf(const std::string& loginKind, const std::string& externalId);
    std::string CreatePlayer(const std::string& loginKind, const std::string& externalId);
    void SetUserData(const std::string& playFabId, const std::string& key, const std::string& value);
    std::optional<std::string> UserData(const std::string& playFabId, const std::string& key);
    std::optional<std::uint32_t> DataVersion(const std::string& playFabId);
    std::optional<int> Statistic(const std::string& playFabId, const std::string& name);
    std::optional<std::string> DisplayName(const std::string& playFabId);

    // The code and HTTP status of a known error name; false when the name is not in the table.
    static bool KnownError(const std::string& name, int& errorCode, int& httpCode);
    static bool ParseMode(const std::string& name, FailureMode& mode);

    struct Answer;
    struct CallContext;

private:
    struct Ticket {
        std::string PlayFabId;
        std::chrono::system_clock::time_point Expires;
        std::uint64_t Issued = 0;  // order of issue, for forgetting the oldest
    };
    // A received call as it came; its body is parsed only when asked for, so the log holds its text.
    struct Logged {
        std::string Name;
        std::string Body;
        std::string ContentType;
        std::string SdkHeader;
        bool HadTicket = false;
    };

    void Route();
    std::chrono::system_clock::time_point Now() const;
    void Record(Logged call);
    void PruneTickets(std::chrono::system_clock::time_point now);
    void Handle(const std::string& call, const httplib::Request& request, const std::string& body,
                httplib::Response& response);
    Answer Dispatch(const std::string& call, const httplib::Request& request, CallContext& context);
    std::optional<Failure> TakeFailure(const std::string& call);
    void WaitForStop();
    Answer Login(const nlohmann::json& body, const char* kind, const char* idField, const char* origination);
    Answer UpdateUserDataCall(const std::string& player, const nlohmann::json& body);
    Answer GetUserDataCall(const std::string& player, const nlohmann::json& body);
    Answer UpdatePlayerStatisticsCall(const std::string& player, const nlohmann::json& body);
    Answer GetLeaderboardCall(const nlohmann::json& body);
    Answer UpdateDisplayNameCall(const std::string& player, const nlohmann::json& body);
    void AdminRoutes();

    EmulatorOptions options_;
    LoopbackServer server_;
    std::string error_;

    mutable std::mutex mutex_;  // everything below; the store is one connection
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::unique_ptr<EmulatorStore> store_;
    std::map<std::string, Ticket> tickets_;
    std::uint64_t ticketsIssued_ = 0;
    std::map<std::string, Failure> failures_;
    std::deque<Logged> received_;
    std::size_t receivedBytes_ = 0;
    std::map<std::string, std::size_t> counts_;  // the calls of the API only, so the keys are bounded
};

}  // namespace backend_emulator
