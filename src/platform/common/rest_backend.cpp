/*
 * Turns typed backend calls into JSON POSTs over host::Http, and the answers into typed results or
 * BackendErrors. A call goes through Send, which builds the decoder for its result type, and Post,
 * which adds the headers; Interpret later passes the answer to that decoder or to the error
 * handler. A login leaves its ticket in the shared Session, and Player calls fail until one is
 * there. Failures found before sending wait in local_ for Pump, while network answers arrive
 * through the http service.
 */
#include "platform/common/rest_backend.hpp"

#include <cctype>
#include <limits>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/backend_json.hpp"
#include "platform/common/curl_http.hpp"

namespace platform {

using Json = nlohmann::json;

// Shared so that callbacks can hold it weakly: it tells them whether the client still exists, and
// lets a login answer store its ticket without a pointer to the client.
struct RestBackend::Session {
    std::string Ticket;
};

namespace {

std::string Endpoint(const std::string& call) {
    return "/Client/" + call;
}

// Builds the errors made on this side. The callers pass 0 as httpCode when no HTTP exchange took
// place, 408 for a timeout and 401 for a call without a login.
host::BackendError ClientError(const std::string& call, int httpCode, std::string httpStatus,
                               std::string name, int code, std::string message) {
    host::BackendError error;
    error.HttpCode = httpCode;
    error.HttpStatus = std::move(httpStatus);
    error.Error = std::move(name);
    error.ErrorCode = code;
    error.ErrorMessage = std::move(message);
    error.ApiEndpoint = Endpoint(call);
    return error;
}

// Messages about a bad answer never quote it: a garbled login answer may hold a session ticket.
host::BackendError Unreadable(const std::string& call, long status, const std::string& why) {
    return ClientError(call, static_cast<int>(status), "", "JsonParseError",
                       host::client_errors::kJsonParseError,
                       "the answer to " + call + " (HTTP " + std::to_string(status) + ") " + why);
}

// Leaves out untouched when it returns false, so callers keep their default. A number written with
// a fraction, such as 200.0, is not an integer here and is refused.
bool SmallInteger(const Json& v, int& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned values are compared as unsigned, since one above the int64 range would turn
    // negative if read as signed. 3000000000 is above 2147483647 and is refused rather than cut
    // down.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(u);
        return true;
    }
    const auto n = v.get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
}

// Real tickets are a few hundred characters of letters, digits and punctuation. Anything else, a line break
// above all, would change the request it is put in as a header, so it is never kept.
constexpr std::size_t kMaxTicketLength = 4096;

bool HeaderSafeTicket(const std::string& ticket) {
    if (ticket.empty() || ticket.size() > kMaxTicketLength) return false;
    for (const unsigned char c : ticket) {
        // 0x21 to 0x7E is printable ASCII without the space, so control characters and bytes above
        // 0x7F fail as well.
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

// The title id is put into the backend's host name: a "/", "@", "#" or ":" in it would send the calls, and
// the session ticket with them, to another host.
bool HostSafeTitleId(const std::string& id) {
    if (id.empty()) return false;
    for (const unsigned char c : id) {
        // A dot fails too, so an id cannot add a level to the host name.
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    }
    return true;
}

// A missing member and one that is not a string both give an empty text, so callers need a single
// test for the two.
std::string TextMember(const Json& o, const char* name) {
    const auto it = o.find(name);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The backend's error envelope; members of the wrong type are left at their defaults.
host::BackendError EnvelopeError(const std::string& call, int code, const Json& body) {
    host::BackendError error;
    error.HttpCode = code;
    error.ApiEndpoint = Endpoint(call);
    error.HttpStatus = TextMember(body, "status");
    error.Error = TextMember(body, "error");
    if (error.Error.empty()) error.Error = "UnknownError";
    error.ErrorMessage = TextMember(body, "errorMessage");
    if (const auto it = body.find("errorCode"); it != body.end()) SmallInteger(*it, error.ErrorCode);
    if (const auto it = body.find("retryAfterSeconds"); it != body.end()) {
        // Read into a local first, so that an unreadable value leaves RetryAfterSeconds as it was.
        int seconds = 0;
        if (SmallInteger(*it, seconds)) error.RetryAfterSeconds = seconds;
    }
    if (const auto it = body.find("errorDetails"); it != body.end() && it->is_object()) {
        for (const auto& [field, messages] : it->items()) {
            if (!messages.is_array()) continue;
            for (const Json& m : messages) {
                // The entry for a field is created by its first string message; a field without
                // one does not appear in ErrorDetails.
                if (m.is_string()) error.ErrorDetails[field].push_back(m.get<std::string>());
            }
        }
    }
    return error;
}

// Ends in exactly one call, to decoded or to fail. Success is decided by the "code" member of the
// JSON envelope; the HTTP status only appears in the messages. An answer with HTTP status 200 and
// code 400 is therefore an error.
void Interpret(const std::string& call, const host::HttpResponse& response,
               const std::function<void(const Json&)>& decoded, const host::Backend::ErrorHandler& failed) {
    const auto fail = [&](const host::BackendError& error) {
        if (failed) failed(error);
    };
    if (response.NetworkError) {
        if (response.TimedOut) {
            fail(ClientError(call, 408, "RequestTimeout", "ConnectionTimeout",
                             host::client_errors::kConnectionError, response.Error));
        } else {
            fail(ClientError(call, 0, "", "ConnectionError", host::client_errors::kConnectionError,
                             response.Error));
        }
        return;
    }
    // The false turns off exceptions: text that does not parse gives a discarded value, which the
    // next test catches.
    const Json body = Json::parse(response.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        fail(Unreadable(call, response.Status, "is not a JSON object"));
        return;
    }
    int code = 0;
    const auto codeMember = body.find("code");
    if (codeMember == body.end() || !SmallInteger(*codeMember, code)) {
        fail(Unreadable(call, response.Status, "has no status code"));
        return;
    }
    if (code != 200) {
        fail(EnvelopeError(call, code, body));
        return;
    }
    // Absent or null data counts as an empty object, so an answer that carries nothing still
    // reaches the decoder, which decides whether that is enough.
    static const Json kEmpty = Json::object();
    const auto data = body.find("data");
    if (data == body.end() || data->is_null()) {
        decoded(kEmpty);
    } else if (data->is_object()) {
        decoded(*data);
    } else {
        fail(Unreadable(call, response.Status, "has data that is not an object"));
    }
}

}  // namespace

RestBackend::RestBackend(host::Http& http, RestBackendSettings settings)
    : http_(http), settings_(std::move(settings)), session_(std::make_shared<Session>()) {
    // Checked on a call's full address, the one that is sent.
    if (settings_.BaseUrl.find("{TitleId}") != std::string::npos && !HostSafeTitleId(settings_.TitleId)) {
        addressProblem_ = "refused the title id: only letters, digits, '-' and '_' go into the address";
    } else {
        // One call can speak for all of them: the addresses differ in their last path part, while
        // the check looks at the scheme and host.
        addressProblem_ = AddressRefusal(Url("LoginWithCustomID"));
    }
    // A bad address does not throw. Post finds this text and fails each call with it.
    if (addressProblem_.empty()) return;
    addressProblem_ = "backend: " + addressProblem_;
    if (settings_.Log) {
        const std::string message = addressProblem_ + " (no backend call is sent)";
        settings_.Log->Write(host::LogRecord{host::LogLevel::Error, message, 0, 0, 0});
    }
}

RestBackend::~RestBackend() = default;

// With the base "{TitleId}.example.com/", the title id "AB1" and the call "GetUserData" this gives
// "AB1.example.com/Client/GetUserData". Trailing slashes are dropped so that the path does not
// begin with two.
std::string RestBackend::Url(std::string_view call) const {
    std::string base = settings_.BaseUrl;
    const std::string placeholder = "{TitleId}";
    for (auto at = base.find(placeholder); at != std::string::npos; at = base.find(placeholder, at)) {
        base.replace(at, placeholder.size(), settings_.TitleId);
        // The search goes on behind the inserted id, so text that came from the id is not searched
        // again and the loop ends.
        at += settings_.TitleId.size();
    }
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/Client/" + std::string(call);
}

bool RestBackend::HasSession() const {
    return !session_->Ticket.empty();
}

void RestBackend::ForgetSession() {
    session_->Ticket.clear();
}

// Builds the decoder that runs once Interpret has found code 200. It first fills a Result from the
// data; a failure there goes to the error handler, so ok sees none but fully read results.
template <class Result>
void RestBackend::Send(std::string_view call, Kind kind, const Json& body, ResultHandler<Result> ok,
                       ErrorHandler failed) {
    const std::string name(call);
    std::weak_ptr<Session> session = session_;
    // failed is copied here and moved into Post below, because both the decoder and the transport
    // path may have to report an error.
    Decoded decoded = [name, session, ok = std::move(ok), failed](const Json& data) {
        Result result;
        std::string error;
        if (!host::FromJson(data, result, error)) {
            if (failed) failed(Unreadable(name, 200, "is not readable: " + error));
            return;
        }
        // Logins need more than a readable result. The ticket and the entity token are both
        // checked before anything is stored, so a login that fails here leaves an earlier ticket
        // in place.
        if constexpr (std::is_same_v<Result, host::LoginResult>) {
            const auto ticket = data.find("SessionTicket");
            if (ticket == data.end() || !ticket->is_string() || ticket->get<std::string>().empty()) {
                if (failed) failed(Unreadable(name, 200, "has no session ticket"));
                return;
            }
            if (!HeaderSafeTicket(ticket->get<std::string>())) {
                if (failed)
                    failed(Unreadable(name, 200, "has a session ticket that is not plain printable text"));
                return;
            }
            const auto token = data.find("EntityToken");
            if (token == data.end() || !token->is_object() || TextMember(*token, "EntityToken").empty()) {
                if (failed) failed(Unreadable(name, 200, "has no entity token"));
                return;
            }
            // Stored before ok runs, so the handler may make Player calls straight away. If the
            // client is gone, the ticket is dropped.
            if (auto live = session.lock()) live->Ticket = ticket->get<std::string>();
        }
        if (ok) ok(result);
    };
    Post(name, kind, host::ToText(body), std::move(decoded), std::move(failed));
}

// Two failures are settled here without any traffic: an unusable backend address, and a Player
// call without a ticket.
void RestBackend::Post(const std::string& call, Kind kind, const std::string& body, Decoded decoded,
                       ErrorHandler failed) {
    if (!addressProblem_.empty()) {
        FailLocally(ClientError(call, 0, "", "ConnectionError", host::client_errors::kConnectionError,
                                addressProblem_),
                    std::move(failed));
        return;
    }
    host::HttpHeaders headers = {
        {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"X-PlayFabSDK", kSdkHeader}};
    if (kind == Kind::Player) {
        // The ticket is looked up when the call is made: a Player call issued while the login is
        // still in flight fails rather than waiting for it.
        if (session_->Ticket.empty()) {
            FailLocally(
                ClientError(call, 401, "Unauthorized", "NotAuthenticated",
                            host::client_errors::kNotAuthenticated, "Must be logged in to call this method"),
                std::move(failed));
            return;
        }
        headers.emplace_back("X-Authorization", session_->Ticket);
    }
    if (settings_.ReportErrorAsSuccess) headers.emplace_back("X-ReportErrorAsSuccess", "true");
    // session_ is the client's own reference, so once the client is destroyed alive expires and a
    // late answer is dropped without calling a handler.
    std::weak_ptr<Session> alive = session_;
    // Unowned: the answer holds this client only through the weak session, and the game's own handlers
    // inside it guard their owners.
    http_.PostJson(
        Url(call), headers, body,
        host::HttpCallback::Unowned([alive, call, decoded = std::move(decoded),
                                     failed = std::move(failed)](const host::HttpResponse& response) {
            if (alive.expired()) return;
            Interpret(call, response, decoded, failed);
        }));
}

// Queued rather than called, so that a handler does not run inside the call that failed, before
// its caller has returned.
void RestBackend::FailLocally(host::BackendError error, ErrorHandler failed) {
    local_.push_back([error = std::move(error), failed = std::move(failed)] {
        if (failed) failed(error);
    });
}

void RestBackend::Pump() {
    std::vector<std::function<void()>> answering;
    // A handler may make another call that fails locally and grows local_. Swapping first keeps
    // the loop on a list of its own, and the new failure waits for the next Pump.
    answering.swap(local_);
    for (auto& answer : answering) answer();
}

// Login calls go out without a ticket, even if one is held; a successful one replaces it. The
// request is turned into JSON before this returns, so the caller need not keep it.
void RestBackend::LoginWithCustomID(const host::LoginWithCustomIDRequest& request,
                                    ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Send("LoginWithCustomID", Kind::Login, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::LoginWithAndroidDeviceID(const host::LoginWithAndroidDeviceIDRequest& request,
                                           ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Send("LoginWithAndroidDeviceID", Kind::Login, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::LoginWithGameCenter(const host::LoginWithGameCenterRequest& request,
                                      ResultHandler<host::LoginResult> ok, ErrorHandler failed) {
    Send("LoginWithGameCenter", Kind::Login, host::ToJson(request), std::move(ok), std::move(failed));
}

// This and the calls below are sent as Kind::Player: without a ticket they answer NotAuthenticated
// on the next Pump.
void RestBackend::UpdateUserData(const host::UpdateUserDataRequest& request,
                                 ResultHandler<host::UpdateUserDataResult> ok, ErrorHandler failed) {
    Send("UpdateUserData", Kind::Player, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::GetUserData(const host::GetUserDataRequest& request,
                              ResultHandler<host::GetUserDataResult> ok, ErrorHandler failed) {
    Send("GetUserData", Kind::Player, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::UpdatePlayerStatistics(const host::UpdatePlayerStatisticsRequest& request,
                                         ResultHandler<host::UpdatePlayerStatisticsResult> ok,
                                         ErrorHandler failed) {
    Send("UpdatePlayerStatistics", Kind::Player, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::GetLeaderboard(const host::GetLeaderboardRequest& request,
                                 ResultHandler<host::GetLeaderboardResult> ok, ErrorHandler failed) {
    Send("GetLeaderboard", Kind::Player, host::ToJson(request), std::move(ok), std::move(failed));
}

void RestBackend::UpdateUserTitleDisplayName(const host::UpdateUserTitleDisplayNameRequest& request,
                                             ResultHandler<host::UpdateUserTitleDisplayNameResult> ok,
                                             ErrorHandler failed) {
    Send("UpdateUserTitleDisplayName", Kind::Player, host::ToJson(request), std::move(ok), std::move(failed));
}

}  // namespace platform
