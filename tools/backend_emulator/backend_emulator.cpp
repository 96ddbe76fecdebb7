/*
 * Answers a game's backend calls over local HTTP, out of a store, and can be told to fail them on
 * purpose. Start opens the store, registers the routes and then serves; a POST under /Client/
 * passes the body limit and reaches Handle, which logs it, applies a set failure or lets Dispatch
 * run the call, and writes the answer. Login calls issue the tickets that player calls must send
 * back in X-Authorization. One mutex guards store, tickets, failures and log, since HTTP handlers
 * and direct callers share them. Record, PruneTickets, TakeFailure, Dispatch and the call methods
 * below it expect that mutex to be held already.
 */
#include "backend_emulator/backend_emulator.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace backend_emulator {

using Json = nlohmann::json;

// What a call comes to before it is written out; Handle turns it into the HTTP response. The
// defaults describe a successful JSON answer. RetryAfter becomes the Retry-After header, and when
// Silent is set Handle ignores the other fields.
struct BackendEmulator::Answer {
    int Http = 200;
    std::string Body;
    std::string ContentType = "application/json";
    std::optional<int> RetryAfter;
    bool Envelope = true;  // the backend's JSON error envelope, which X-ReportErrorAsSuccess may turn to 200
    bool Silent = false;   // never answers
};

// The parts of a request a call needs. Body is null when the text was not JSON, and Ticket is
// empty when the X-Authorization header is absent.
struct BackendEmulator::CallContext {
    Json Body;
    std::string Ticket;
};

namespace {

// One row of the error table. Name is the lookup key and goes out as "error", Code as "errorCode",
// Http as both the status line and "code"; Message is used when the caller gives no text of its
// own.
struct KnownErrorInfo {
    const char* Name;
    int Code;
    int Http;
    const char* Message;
};

// The calls below name their errors by these texts. A name without a row here is still answered,
// but as HTTP 400 with code 1039, so a new error needs its row to get its own numbers.
constexpr KnownErrorInfo kErrors[] = {
    {"InvalidParams", 1000, 400, "Invalid input parameters"},
    {"AccountNotFound", 1001, 400, "User not found"},
    {"AccountBanned", 1002, 403, "The account making this request is currently banned"},
    {"InvalidTitleId", 1004, 400, "Invalid title id"},
    {"UnknownError", 1039, 400, "An unknown error occurred"},
    {"NameNotAvailable", 1058, 400, "Name not available"},
    {"NotAuthenticated", 1074, 401, "This API method does not allow anonymous callers."},
    {"APINotEnabledForGameClientAccess", 1082, 403, "The API is not enabled for game client access"},
    {"InvalidSessionTicket", 1100, 401, "The session ticket is no longer valid"},
    {"InternalServerError", 1110, 500, "An internal server error occurred"},
    {"ServiceUnavailable", 1123, 503, "The service is currently unavailable"},
    {"ConcurrentEditError", 1133, 409, "Another edit of this data is in progress"},
    {"InvalidContentType", 1144, 400, "The Content-Type must be application/json"},
    {"KeyLengthExceeded", 1145, 400, "A key is longer than the limit"},
    {"DataLengthExceeded", 1146, 400, "A value is longer than the limit"},
    {"TooManyKeys", 1147, 400, "Too many keys in one request"},
    {"TotalDataSizeExceeded", 1186, 400, "The player's data would exceed the size limit"},
    {"APIClientRequestRateLimitExceeded", 1199, 429, "The rate of requests from this client is too high"},
    {"ProfaneDisplayName", 1234, 400, "The display name is not allowed"},
    {"LeaderboardVersionNotAvailable", 1277, 400, "That version of the leaderboard is not available"},
    {"DataUpdateRateExceeded", 1287, 400, "The player's data is updated too often"},
    {"APIConcurrentRequestLimitExceeded", 1342, 429, "Too many requests at once"},
};

// Exact, case-sensitive match. The pointer leads into the constant table and so stays valid; null
// means the name is unknown.
const KnownErrorInfo* FindError(const std::string& name) {
    for (const KnownErrorInfo& e : kErrors) {
        if (name == e.Name) return &e;
    }
    return nullptr;
}

// Each status used in kErrors has a case here. A row with a new status needs one too, or its
// answers say "Error".
const char* StatusText(int http) {
    switch (http) {
        case 200:
            return "OK";
        case 400:
            return "BadRequest";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "NotFound";
        case 409:
            return "Conflict";
        case 429:
            return "TooManyRequests";
        case 500:
            return "InternalServerError";
        case 503:
            return "ServiceUnavailable";
        default:
            return "Error";
    }
}

using Details = std::map<std::string, std::vector<std::string>>;

// Compact text without indentation. Invalid UTF-8 is replaced instead of throwing, which matters
// because answers repeat text from the client, such as a call name or a data key.
std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// UTC in whole seconds with the milliseconds fixed at .000, so the epoch reads
// 1970-01-01T00:00:00.000Z. Those 24 characters and the terminator fit the buffer of 32.
std::string NowText(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return text;
}

// The generator is one static object with no lock of its own, so calls must not overlap; Login
// runs under the emulator's mutex. 16 divides the generator's range evenly, so each digit is
// equally likely.
std::string RandomHex(std::size_t digits) {
    static std::mt19937_64 random{std::random_device{}()};
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < digits; ++i) s += hex[random() % 16];
    return s;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): an e with an acute accent is
// C3 A9, two bytes, and counts once. Malformed text is counted the same way, not refused.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

// A member that is absent or null reads as none.
const Json* Member(const Json& body, const char* name) {
    // The result points into the body, so it may be used only while that body lives unchanged.
    const auto it = body.find(name);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// The unsigned case comes first because the JSON library keeps parsed non-negative integers as
// 64-bit unsigned. Read as signed, 18446744073709551615 would become -1 and pass. A number with a
// fraction part, even 3.0, is not an integer here.
bool IsInt32(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!v.is_number_integer()) return false;
    const auto n = v.get<std::int64_t>();
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// The success envelope: the call's own result goes under "data", beside code 200.
BackendEmulator::Answer Success(Json data) {
    BackendEmulator::Answer a;
    a.Body = Dump(Json{{"code", 200}, {"status", "OK"}, {"data", std::move(data)}});
    return a;
}

// The error envelope. An empty message takes the table's text, and an unknown name falls back to
// 400 and 1039 with the message as given. A retry time is given twice: in the body here, and as a
// header once Handle reads RetryAfter.
BackendEmulator::Answer ErrorAnswer(const std::string& name, const std::string& message = {},
                                    const Details& details = {},
                                    std::optional<int> retryAfter = std::nullopt) {
    const KnownErrorInfo* e = FindError(name);
    const int http = e ? e->Http : 400;
    Json body = {{"code", http},
                 {"status", StatusText(http)},
                 {"error", name},
                 {"errorCode", e ? e->Code : 1039},
                 {"errorMessage", message.empty() && e ? e->Message : message}};
    if (!details.empty()) body["errorDetails"] = details;
    if (retryAfter) body["retryAfterSeconds"] = *retryAfter;
    BackendEmulator::Answer a;
    a.Http = http;
    a.Body = Dump(body);
    a.RetryAfter = retryAfter;
    return a;
}

// Names the offending field in errorDetails, as a list holding the one message, for example
// {"Value": ["The Value field must be a 32-bit integer."]}.
BackendEmulator::Answer Invalid(const std::string& field, const std::string& message) {
    return ErrorAnswer("InvalidParams", "Invalid input parameters", Details{{field, {message}}});
}

BackendEmulator::Answer Required(const std::string& field) {
    return Invalid(field, "The " + field + " field is required.");
}

// Builds the answer for a failure set on purpose. Handle uses it in place of Dispatch, so neither
// the ticket check nor any store write happens. The modes that go through ErrorAnswer keep the
// envelope and can be reported as 200; those that set Envelope to false keep the status given
// here.
BackendEmulator::Answer Injected(const Failure& f) {
    BackendEmulator::Answer a;
    switch (f.Mode) {
        // An error name missing from kErrors is answered too, as a 400 with code 1039.
        case FailureMode::Refuse:
            return ErrorAnswer(f.Error);
        case FailureMode::Throttle:
            return ErrorAnswer("APIClientRequestRateLimitExceeded", {}, {}, f.RetryAfterSeconds);
        case FailureMode::InternalError:
            return ErrorAnswer("InternalServerError");
        case FailureMode::Unavailable:
            return ErrorAnswer("ServiceUnavailable");
        case FailureMode::Garbage:
            // A 200 whose JSON breaks off inside a string: the status says success, but the body
            // cannot be parsed.
            a.Body = R"({"code":200,"status":"OK","data":{"SessionTicket":"0000-)";
            a.Envelope = false;
            return a;
        case FailureMode::NotJson:
            // An HTML page with status 502. As it is no envelope, the status stays 502 even when
            // the client asks for errors as success.
            a.Http = 502;
            a.ContentType = "text/html";
            a.Body = "<html><head><title>502 Bad Gateway</title></head><body>Bad Gateway</body></html>";
            a.Envelope = false;
            return a;
        case FailureMode::WrongTypes:
            // Valid JSON with a success code, but each field under "data" has another type or
            // range than the calls here send: the ticket is a number, Leaderboard an object
            // instead of a list, DataVersion negative.
            a.Body = Dump(Json{{"code", 200},
                               {"status", "OK"},
                               {"data",
                                {{"SessionTicket", 17},
                                 {"PlayFabId", Json::array({1, 2})},
                                 {"NewlyCreated", "yes"},
                                 {"EntityToken", "none"},
                                 {"Data", Json::array({"GameData"})},
                                 {"DataVersion", -4},
                                 {"Leaderboard", {{"PlayFabId", "X"}}},
                                 {"Version", "latest"},
                                 {"DisplayName", 12.5}}}});
            a.Envelope = false;
            return a;
        case FailureMode::NoAnswer:
            a.Silent = true;
            return a;
        case FailureMode::OddTicket:
            // Shaped like a login's answer, but with the ticket text chosen by the failure. It is
            // not entered in tickets_, so a later player call that sends it is refused unless the
            // text equals a ticket already held.
            return Success({{"SessionTicket", f.Ticket},
                            {"PlayFabId", "5EED0000000000FF"},
                            {"NewlyCreated", false},
                            {"EntityToken",
                             {{"EntityToken", "0DD"},
                              {"TokenExpiration", "2099-01-01T00:00:00.000Z"},
                              {"Entity", {{"Id", "0DD0"}, {"Type", "title_player_account"}}}}}});
    }
    return a;
}

// The calls that need no ticket. With PlayerCall this makes up the set of known names, which
// Dispatch, Record and /Admin/Fail all go by.
bool LoginCall(const std::string& call) {
    return call == "LoginWithCustomID" || call == "LoginWithAndroidDeviceID" || call == "LoginWithGameCenter";
}

// The calls that need a ticket. A name added here also needs its branch in Dispatch, whose last
// line sends whatever is left to UpdateDisplayNameCall.
bool PlayerCall(const std::string& call) {
    static const std::set<std::string> calls = {"UpdateUserData", "GetUserData", "UpdatePlayerStatistics",
                                                "GetLeaderboard", "UpdateUserTitleDisplayName"};
    return calls.count(call) > 0;
}

// No request of the API nests deeper than a few levels; a body of thousands of open brackets would cost a
// hundred times its size once parsed, so it is refused unparsed.
constexpr int kMaxBodyDepth = 64;

// One pass over the raw text, counting open brackets outside strings: 64 levels pass and the 65th
// is refused. Only depth is judged here; unbalanced or mismatched brackets are left for the parser
// to reject.
bool ShallowEnough(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxBodyDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The body as JSON; null when it is not JSON or nests too deeply.
Json ParseBody(const std::string& text) {
    if (!ShallowEnough(text)) return nullptr;
    // With exceptions turned off a failed parse gives a discarded value. It is turned into null so
    // that the callers' type checks meet an ordinary JSON value.
    Json body = Json::parse(text, nullptr, false);
    return body.is_discarded() ? Json(nullptr) : body;
}

// Reads a request body of at most `limit` bytes; false when it is longer (or cannot be read). The rest of a
// longer body is read past unkept, so that the sender, still sending, gets the 413 rather than a reset
// connection; a sender that goes on far beyond the limit is cut off.
bool ReadBody(const httplib::ContentReader& reader, std::size_t limit, std::string& body, bool& tooLarge) {
    tooLarge = false;
    std::size_t skipped = 0;
    // 64 times the limit, with the limit taken as at least 1 MiB: a limit of 100,000 bytes allows
    // 64 MiB to be read past, one of 2 MiB allows 128 MiB.
    const std::size_t skipLimit = std::max<std::size_t>(limit, 1024 * 1024) * 64;
    const bool read = reader([&](const char* data, std::size_t length) {
        // The kept body never exceeds the limit, so this subtraction cannot wrap, whereas a sum of
        // the two sizes might. The body must come in empty. With a limit of 10 and 8 bytes kept, a
        // piece of 2 still fits and a piece of 3 turns the request too large.
        if (!tooLarge && length <= limit - body.size()) {
            body.append(data, length);
            return true;
        }
        if (!tooLarge) {
            // Happens once per request. The bytes kept so far move into the skipped count and the
            // body is dropped; from here on pieces are only counted.
            tooLarge = true;
            skipped = body.size();
            body.clear();
            body.shrink_to_fit();
        }
        skipped += length;
        // Returning false makes httplib stop reading, and the reader then reports failure.
        return skipped <= skipLimit;
    });
    // A failed read leaves no partial body behind.
    if (!read || tooLarge) body.clear();
    return read && !tooLarge;
}

// Written by hand instead of through ErrorAnswer, because DataLengthExceeded stands for HTTP 400
// in kErrors and this answer must be a 413. The connection is closed because part of the body may
// still be unread on it.
void TooLarge(httplib::Response& response, std::size_t limit) {
    response.status = 413;
    response.set_header("Connection", "close");
    response.set_content(Dump(Json{{"code", 413},
                                   {"status", "PayloadTooLarge"},
                                   {"error", "DataLengthExceeded"},
                                   {"errorCode", 1146},
                                   {"errorMessage", "The request body is larger than the limit of " +
                                                        std::to_string(limit) + " bytes"}}),
                         "application/json");
}

// The body of a request, or false with the answer set: 413 past the limit, httplib's own when unreadable.
bool ReadOrRefuse(const httplib::ContentReader& reader, std::size_t limit, std::string& body,
                  httplib::Response& response) {
    bool tooLarge = false;
    if (ReadBody(reader, limit, body, tooLarge)) return true;
    // Too large shows in two ways: ReadBody counted past the limit, or httplib had already set 413
    // from the announced length. Any other failed read keeps the response as httplib left it.
    if (tooLarge || response.status == 413) TooLarge(response, limit);
    return false;
}

}  // namespace

// The two outputs are written only when the name is known; otherwise they keep their values.
bool BackendEmulator::KnownError(const std::string& name, int& errorCode, int& httpCode) {
    const KnownErrorInfo* e = FindError(name);
    if (!e) return false;
    errorCode = e->Code;
    httpCode = e->Http;
    return true;
}

// Exact, case-sensitive names; mode is left alone when none matches. A new mode needs an entry
// here to be set over /Admin/Fail, and a case in Injected to have an answer.
bool BackendEmulator::ParseMode(const std::string& name, FailureMode& mode) {
    static const std::pair<const char*, FailureMode> modes[] = {
        {"Refuse", FailureMode::Refuse},
        {"Throttle", FailureMode::Throttle},
        {"InternalError", FailureMode::InternalError},
        {"Unavailable", FailureMode::Unavailable},
        {"Garbage", FailureMode::Garbage},
        {"NotJson", FailureMode::NotJson},
        {"WrongTypes", FailureMode::WrongTypes},
        {"NoAnswer", FailureMode::NoAnswer},
        {"OddTicket", FailureMode::OddTicket},
    };
    for (const auto& [text, value] : modes) {
        if (name == text) {
            mode = value;
            return true;
        }
    }
    return false;
}

// Only keeps the options. The store is created in Start, so the methods that read or write players
// need Start to have succeeded first.
BackendEmulator::BackendEmulator(EmulatorOptions options) : options_(std::move(options)) {}

// The route handlers capture this and use its mutex and store, so serving has to end before the
// members are destroyed.
BackendEmulator::~BackendEmulator() {
    Stop();
}

// Returns false with the reason in error_. The order matters: store, then routes, then the port,
// so that the first request already finds both a store and its handler.
bool BackendEmulator::Start() {
    {
        std::lock_guard lock(mutex_);
        store_ = std::make_unique<EmulatorStore>(options_.Database);
        if (!store_->Ok()) {
            error_ = "storage: " + store_->Error();
            return false;
        }
        // Cleared for a Start that follows a Stop; left set, a silent answer would end its wait at
        // once.
        stopped_ = false;
    }
    Route();
    if (!server_.Start(options_.Port)) {
        error_ = "cannot serve on 127.0.0.1:" + std::to_string(options_.Port);
        return false;
    }
    return true;
}

// The flag is set under the mutex, so a handler cannot check it and then fall asleep past the
// notification. Waking comes before stopping the server because a silent call could otherwise
// sleep on for up to NoAnswerLimit. The mutex is free again by then, as the woken handlers need it
// to finish.
void BackendEmulator::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_.Stop();
}

void BackendEmulator::Route() {
    httplib::Server& routes = server_.Routes();
    const std::size_t limit = options_.MaxRequestBytes;
    // A body whose announced length is over the limit is read past unkept (httplib answers 413); a body
    // of no announced length is read only by the handlers below, which stop at the limit. Nothing else
    // would bound a chunked body, so only the methods read here may send one. "Expect: 100-continue" keeps
    // httplib's own answer: refusing it early leaves the body to be read as the next request's first line,
    // whole.
    routes.set_payload_max_length(limit);
    routes.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        const bool read = request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ||
                          request.method == "DELETE";
        if (read || !request.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 400;
        // The chunks are still unread on the connection; kept open, they would be taken for the
        // next request.
        response.set_header("Connection", "close");
        response.set_content(R"({"code":400,"status":"BadRequest","error":"InvalidParams","errorCode":1000,)"
                             R"("errorMessage":"A chunked body is only read with POST"})",
                             "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    routes.set_error_handler(
        httplib::Server::HandlerWithResponse([limit](const httplib::Request&, httplib::Response& response) {
            // Fills in only a 413 that still has no body, as httplib leaves it. Other statuses,
            // and answers a handler has already written, go out unchanged.
            if (response.status != 413 || !response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            TooLarge(response, limit);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // A handler that takes a ContentReader gets the body piece by piece instead of already
    // buffered, which is what lets ReadBody apply its own bound. The pattern takes letters, digits
    // and underscores as the call name; other paths fall through to the 404 below.
    routes.Post(R"(/Client/(\w+))",
                [this, limit](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader) {
                    std::string body;
                    if (!ReadOrRefuse(reader, limit, body, response)) return;
                    Handle(request.matches[1].str(), request, body, response);
                });
    AdminRoutes();
    // Every other request with a body is read through the same bound before it is refused.
    const auto nowhere = [limit](const httplib::Request&, httplib::Response& response,
                                 const httplib::ContentReader& reader) {
        std::string body;
        if (!ReadOrRefuse(reader, limit, body, response)) return;
        response.status = 404;
        response.set_content(R"({"code":404,"status":"NotFound","error":"UnknownError","errorCode":1039,)"
                             R"("errorMessage":"No such endpoint"})",
                             "application/json");
    };
    // httplib uses the first route that matches, in order of registration, so these patterns that
    // match everything must stay behind the /Client and /Admin routes.
    routes.Post(".*", nowhere);
    routes.Put(".*", nowhere);
    routes.Patch(".*", nowhere);
    routes.Delete(".*", nowhere);
}

// With a Clock in the options, ticket expiry and the times written to the store follow it. The
// wait for a silent answer does not; it runs on real time.
std::chrono::system_clock::time_point BackendEmulator::Now() const {
    return options_.Clock ? options_.Clock() : std::chrono::system_clock::now();
}

// Names outside the API are counted together under "?", so made-up names cannot grow the map. The
// counts are separate from the log and stay right after old entries are dropped from it.
void BackendEmulator::Record(Logged call) {
    ++counts_[LoginCall(call.Name) || PlayerCall(call.Name) ? call.Name : std::string("?")];
    receivedBytes_ += call.Body.size();
    received_.push_back(std::move(call));
    // Drops the oldest entries until both limits hold; only body bytes are counted. With 100 bytes
    // allowed, 60 and 30 kept and 50 arriving, the sum of 140 falls to 80 once the first goes. A
    // body that is over the limit by itself is dropped as well, and the log is then empty.
    while (!received_.empty() &&
           (received_.size() > options_.MaxReceivedCalls || receivedBytes_ > options_.MaxReceivedBytes)) {
        receivedBytes_ -= received_.front().Body.size();
        received_.pop_front();
    }
}

// Makes room before Login adds a ticket. Expired tickets stay for ExpiredTicketsKept so that
// Dispatch can still tell an expired ticket from an unknown one.
void BackendEmulator::PruneTickets(std::chrono::system_clock::time_point now) {
    for (auto it = tickets_.begin(); it != tickets_.end();) {
        if (it->second.Expires + options_.ExpiredTicketsKept <= now) {
            it = tickets_.erase(it);
        } else {
            ++it;
        }
    }
    // Stops one below the limit, so the ticket about to be added fits: with MaxTickets 3 and three
    // held, one goes. Tickets that are still valid can go this way too, and their holders must log
    // in again. The test for empty ends the loop when the limit is 0.
    while (!tickets_.empty() && tickets_.size() >= options_.MaxTickets) {
        auto oldest = tickets_.begin();
        for (auto it = tickets_.begin(); it != tickets_.end(); ++it) {
            // Issued is a running number, not a time, so the order holds even when the clock
            // stands still.
            if (it->second.Issued < oldest->second.Issued) oldest = it;
        }
        tickets_.erase(oldest);
    }
}

void BackendEmulator::AdminRoutes() {
    // Copied into each handler, since the handlers outlive this method.
    auto reply = [](httplib::Response& response, int status, const std::string& message) {
        response.status = status;
        response.set_content(Dump(Json{{"ok", status == 200}, {"message", message}}), "application/json");
    };
    const std::size_t limit = options_.MaxRequestBytes;
    server_.Routes().Post(
        "/Admin/Fail", [this, reply, limit](const httplib::Request&, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
            std::string text;
            if (!ReadOrRefuse(reader, limit, text, response)) return;
            const Json body = Json::parse(text, nullptr, false);
            Failure failure;
            const Json* call = body.is_object() ? Member(body, "Call") : nullptr;
            const Json* mode = body.is_object() ? Member(body, "Mode") : nullptr;
            // ParseMode is a check and a step at once: it fills failure.Mode when the name is
            // known. A body that is not an object has left both pointers null and is refused here,
            // so Member may be used on it further down.
            if (!call || !call->is_string() || !mode || !mode->is_string() ||
                !ParseMode(mode->get<std::string>(), failure.Mode) ||
                (call->get<std::string>() != "*" && !LoginCall(call->get<std::string>()) &&
                 !PlayerCall(call->get<std::string>()))) {
                reply(response, 400, "needs \"Call\" (a call name or \"*\") and a known \"Mode\"");
                return;
            }
            // The optional members are lenient: one that is missing or of the wrong type keeps the
            // default in Failure and is not reported.
            if (const Json* e = Member(body, "Error"); e && e->is_string())
                failure.Error = e->get<std::string>();
            if (const Json* t = Member(body, "Times"); t && t->is_number_integer())
                failure.Times = t->get<int>();
            if (const Json* r = Member(body, "RetryAfterSeconds"); r && r->is_number_integer()) {
                failure.RetryAfterSeconds = r->get<int>();
            }
            if (const Json* t = Member(body, "Ticket"); t && t->is_string())
                failure.Ticket = t->get<std::string>();
            Fail(call->get<std::string>(), failure);
            reply(response, 200, "failing " + call->get<std::string>());
        });
    server_.Routes().Post("/Admin/Clear",
                          [this, reply, limit](const httplib::Request&, httplib::Response& response,
                                               const httplib::ContentReader& reader) {
                              // The content is not used, but reading it takes it off the
                              // connection before the next request.
                              std::string ignored;
                              if (!ReadOrRefuse(reader, limit, ignored, response)) return;
                              ClearFailures();
                              reply(response, 200, "no failures");
                          });
    server_.Routes().Post("/Admin/ExpireTickets",
                          [this, reply, limit](const httplib::Request&, httplib::Response& response,
                                               const httplib::ContentReader& reader) {
                              std::string ignored;
                              if (!ReadOrRefuse(reader, limit, ignored, response)) return;
                              ExpireTickets();
                              reply(response, 200, "every ticket expired");
                          });
}

// One failure is held per key, where "*" stands for every call. Setting a key again replaces the
// failure, including what was left of its Times.
void BackendEmulator::Fail(const std::string& call, Failure failure) {
    std::lock_guard lock(mutex_);
    failures_[call] = std::move(failure);
}

void BackendEmulator::ClearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// Moves the expiry back and keeps the entries, so their holders get InvalidSessionTicket and not
// the NotAuthenticated of an unknown ticket.
void BackendEmulator::ExpireTickets() {
    std::lock_guard lock(mutex_);
    const auto past = Now() - std::chrono::seconds(1);
    for (auto& [ticket, info] : tickets_) info.Expires = past;
}

// A failure set for the call itself wins over "*" and leaves the count of "*" untouched. Because
// Handle asks before Dispatch, "*" also covers names the API does not know.
std::optional<Failure> BackendEmulator::TakeFailure(const std::string& call) {
    for (const std::string& key : {call, std::string("*")}) {
        auto it = failures_.find(key);
        if (it == failures_.end()) continue;
        // Copied first, as the entry may be erased on the next line.
        Failure f = it->second;
        // A positive Times counts down and the entry goes at zero, so 2 fails two calls. Zero or a
        // negative number never runs out and lasts until ClearFailures or a new setting.
        if (it->second.Times > 0 && --it->second.Times == 0) failures_.erase(it);
        return f;
    }
    return std::nullopt;
}

void BackendEmulator::Handle(const std::string& call, const httplib::Request& request,
                             const std::string& body, httplib::Response& response) {
    // Held through the whole call, so calls run one at a time and a check such as a free display
    // name still holds when the write follows.
    std::unique_lock lock(mutex_);
    CallContext context;
    context.Body = ParseBody(body);
    context.Ticket = request.get_header_value("X-Authorization");
    // Logged before any failure is taken, so calls that are refused or left silent are counted as
    // well.
    Record({call, body, request.get_header_value("Content-Type"), request.get_header_value("X-PlayFabSDK"),
            !context.Ticket.empty()});

    Answer answer;
    if (const std::optional<Failure> failure = TakeFailure(call)) {
        answer = Injected(*failure);
    } else {
        answer = Dispatch(call, request, context);
    }
    if (answer.Silent) {
        // The wait gives up the mutex while it sleeps, so other calls go on meanwhile. It ends
        // after NoAnswerLimit or when Stop sets the flag, and the 503 then goes out without a
        // body.
        stopping_.wait_for(lock, options_.NoAnswerLimit, [this] { return stopped_; });
        response.status = 503;
        return;
    }
    // From here on only the local answer and the request are used, so other calls need not wait
    // while the response is filled in.
    lock.unlock();

    int http = answer.Http;
    // Only the HTTP status changes; the body keeps the real numbers, so an expired ticket arrives
    // as HTTP 200 with "code" 401 inside.
    if (answer.Envelope && request.get_header_value("X-ReportErrorAsSuccess") == "true") http = 200;
    response.status = http;
    if (answer.RetryAfter) response.set_header("Retry-After", std::to_string(*answer.RetryAfter));
    response.set_content(answer.Body, answer.ContentType.c_str());
}

// Checks from the outside in: name, content type, body, then the ticket for all but the logins.
// The first check that fails decides the error, so an unknown name gives a 404 whatever the body
// holds.
BackendEmulator::Answer BackendEmulator::Dispatch(const std::string& call, const httplib::Request& request,
                                                  CallContext& context) {
    if (!LoginCall(call) && !PlayerCall(call)) {
        // UnknownError stands for 400 in kErrors, so both the status and the body are rewritten to
        // say 404.
        Answer a = ErrorAnswer("UnknownError", "No API named " + call);
        a.Http = 404;
        a.Body = Dump(Json{{"code", 404},
                           {"status", "NotFound"},
                           {"error", "UnknownError"},
                           {"errorCode", 1039},
                           {"errorMessage", "No API named " + call}});
        return a;
    }
    const std::string contentType = request.get_header_value("Content-Type");
    // Tests only the start of the header, so "application/json; charset=utf-8" passes. The
    // comparison is case-sensitive.
    if (contentType.rfind("application/json", 0) != 0) return ErrorAnswer("InvalidContentType");
    const Json& body = context.Body;
    if (!body.is_object()) return ErrorAnswer("InvalidParams", "The request body is not a JSON object");

    // The arguments are the kind under which the store keeps the login, the request field holding
    // the id, and the origination given to a new player. Kind and field differ only for Game
    // Center, whose id comes in PlayerId.
    if (call == "LoginWithCustomID") return Login(body, "CustomId", "CustomId", "Custom");
    if (call == "LoginWithAndroidDeviceID")
        return Login(body, "AndroidDeviceId", "AndroidDeviceId", "AndroidDevice");
    if (call == "LoginWithGameCenter") return Login(body, "GameCenter", "PlayerId", "GameCenter");

    if (context.Ticket.empty()) return ErrorAnswer("NotAuthenticated");
    const auto ticket = tickets_.find(context.Ticket);
    // A ticket that was never issued and one already pruned look the same here.
    if (ticket == tickets_.end()) return ErrorAnswer("NotAuthenticated");
    // The moment of expiry itself already counts as expired.
    if (ticket->second.Expires <= Now()) return ErrorAnswer("InvalidSessionTicket");
    // The player is taken from the ticket and not from the body, so the calls that write can
    // change only the caller's own records.
    const std::string player = ticket->second.PlayFabId;

    if (call == "UpdateUserData") return UpdateUserDataCall(player, body);
    if (call == "GetUserData") return GetUserDataCall(player, body);
    if (call == "UpdatePlayerStatistics") return UpdatePlayerStatisticsCall(player, body);
    if (call == "GetLeaderboard") return GetLeaderboardCall(body);
    return UpdateDisplayNameCall(player, body);
}

// Finds or creates the player and issues a ticket. All fields are checked before the store is
// touched, and an unknown id creates a player only when CreateAccount is true; absent, it counts
// as false.
BackendEmulator::Answer BackendEmulator::Login(const Json& body, const char* kind, const char* idField,
                                               const char* origination) {
    const Json* title = Member(body, "TitleId");
    if (!title) return Required("TitleId");
    if (!title->is_string() || title->get<std::string>() != options_.TitleId)
        return ErrorAnswer("InvalidTitleId");
    const Json* id = Member(body, idField);
    if (!id) return Required(idField);
    if (!id->is_string() || id->get<std::string>().empty())
        return Invalid(idField, "The " + std::string(idField) + " field must be a non-empty string.");
    bool create = false;
    if (const Json* c = Member(body, "CreateAccount")) {
        if (!c->is_boolean()) return Invalid("CreateAccount", "The CreateAccount field must be a boolean.");
        create = c->get<bool>();
    }
    std::optional<StoredPlayer> player = store_->FindByLogin(kind, id->get<std::string>());
    const bool created = !player;
    if (!player) {
        if (!create) return ErrorAnswer("AccountNotFound");
        player = store_->CreatePlayer(kind, id->get<std::string>(), origination);
    }
    const auto now = Now();
    // The player was read before this write, so player->LastLogin does not show the login now
    // under way. That earlier value is what LastLoginTime reports below, and it is left out when
    // empty.
    store_->SetLastLogin(player->PlayFabId, NowText(now));

    PruneTickets(now);
    const std::string ticket = player->PlayFabId + "-" + RandomHex(32);
    // Earlier tickets of the same player are not withdrawn, so several logins can be valid side by
    // side.
    tickets_[ticket] = Ticket{player->PlayFabId, now + options_.TicketLifetime, ++ticketsIssued_};
    // The entity token and entity id are new random text at each login and are stored nowhere, so
    // no later call can be checked against them.
    Json data = {{"SessionTicket", ticket},
                 {"PlayFabId", player->PlayFabId},
                 {"NewlyCreated", created},
                 {"SettingsForUser", {{"NeedsAttribution", false}}},
                 {"EntityToken",
                  {{"EntityToken", RandomHex(48)},
                   {"TokenExpiration", NowText(now + options_.TicketLifetime)},
                   {"Entity", {{"Id", RandomHex(16)}, {"Type", "title_player_account"}}}}}};
    if (!player->LastLogin.empty()) data["LastLoginTime"] = player->LastLogin;
    return Success(std::move(data));
}

// Gathers the changes, tries them on a copy of the player's data, and writes only when every limit
// holds, so a refused request changes nothing. In changes a text sets a key and an empty optional
// deletes it.
BackendEmulator::Answer BackendEmulator::UpdateUserDataCall(const std::string& player, const Json& body) {
    std::map<std::string, std::optional<std::string>> changes;
    if (const Json* data = Member(body, "Data")) {
        if (!data->is_object()) return Invalid("Data", "The Data field must be an object of texts.");
        for (const auto& [key, value] : data->items()) {
            if (value.is_null())
                changes[key] = std::nullopt;
            else if (value.is_string())
                changes[key] = value.get<std::string>();
            else
                return Invalid("Data", "The value of \"" + key + "\" must be a text or null.");
        }
    }
    if (const Json* remove = Member(body, "KeysToRemove")) {
        if (!remove->is_array())
            return Invalid("KeysToRemove", "The KeysToRemove field must be a list of keys.");
        for (const Json& key : *remove) {
            if (!key.is_string())
                return Invalid("KeysToRemove", "The KeysToRemove field must be a list of keys.");
            // Runs after Data has been read, so a key named in both is removed.
            changes[key.get<std::string>()] = std::nullopt;
        }
    }
    // One permission goes with the whole request. Leaving the field out sends Private, not
    // whatever the records had before.
    std::string permission = "Private";
    if (const Json* p = Member(body, "Permission")) {
        if (!p->is_string() || (p->get<std::string>() != "Private" && p->get<std::string>() != "Public")) {
            return Invalid("Permission", "The Permission field must be \"Private\" or \"Public\".");
        }
        permission = p->get<std::string>();
    }
    // Counts different keys, removals included; a key that is in both Data and KeysToRemove counts
    // once.
    if (changes.size() > options_.MaxKeysPerRequest) return ErrorAnswer("TooManyKeys");
    std::map<std::string, StoredRecord> stored = store_->UserData(player);
    for (const auto& [key, value] : changes) {
        if (key.size() > options_.MaxKeyLength) return ErrorAnswer("KeyLengthExceeded");
        if (value && value->size() > options_.MaxValueLength) return ErrorAnswer("DataLengthExceeded");
        if (value)
            stored[key].Value = *value;
        else
            stored.erase(key);
    }
    // Measures the data as it would stand after the write, in bytes of keys and values: the key
    // "GameData" with a value of 100 bytes counts 108. Deletions in the same request therefore
    // make room for its new values.
    std::size_t total = 0;
    for (const auto& [key, record] : stored) total += key.size() + record.Value.size();
    if (total > options_.MaxTotalDataSize) return ErrorAnswer("TotalDataSizeExceeded");
    const std::uint32_t version = store_->WriteUserData(player, changes, permission, NowText(Now()));
    return Success({{"DataVersion", version}});
}

// Reads the caller's own records or, with PlayFabId, another player's. For another player, records
// that are not Public are passed over without an error, while DataVersion is still that player's
// own.
BackendEmulator::Answer BackendEmulator::GetUserDataCall(const std::string& player, const Json& body) {
    std::string owner = player;
    if (const Json* id = Member(body, "PlayFabId")) {
        if (!id->is_string()) return Invalid("PlayFabId", "The PlayFabId field must be a text.");
        owner = id->get<std::string>();
    }
    const std::optional<StoredPlayer> stored = store_->FindPlayer(owner);
    if (!stored) return ErrorAnswer("AccountNotFound");
    // No Keys field means all records, while an empty list makes an empty set and so returns none.
    std::optional<std::set<std::string>> keys;
    if (const Json* k = Member(body, "Keys")) {
        if (!k->is_array()) return Invalid("Keys", "The Keys field must be a list of keys.");
        keys.emplace();
        for (const Json& key : *k) {
            if (!key.is_string()) return Invalid("Keys", "The Keys field must be a list of keys.");
            keys->insert(key.get<std::string>());
        }
    }
    std::optional<std::uint64_t> ifChangedFrom;
    if (const Json* v = Member(body, "IfChangedFromDataVersion")) {
        // Parsed non-negative integers are of the unsigned kind, so this refuses both -1 and 1.5.
        if (!v->is_number_unsigned()) {
            return Invalid("IfChangedFromDataVersion",
                           "The IfChangedFromDataVersion field must be a version.");
        }
        ifChangedFrom = v->get<std::uint64_t>();
    }
    Json data = Json::object();
    // All or nothing: at stored version 5, asking from 5 gives an empty Data, and asking from 4
    // gives all the matching records, not just the changed ones.
    if (!ifChangedFrom || stored->DataVersion > *ifChangedFrom) {
        for (const auto& [key, record] : store_->UserData(owner)) {
            if (keys && !keys->count(key)) continue;
            if (owner != player && record.Permission != "Public") continue;
            data[key] = {{"Value", record.Value},
                         {"LastUpdated", record.LastUpdated},
                         {"Permission", record.Permission}};
        }
    }
    return Success({{"Data", std::move(data)}, {"DataVersion", stored->DataVersion}});
}

BackendEmulator::Answer BackendEmulator::UpdatePlayerStatisticsCall(const std::string& player,
                                                                    const Json& body) {
    if (!options_.ClientStatisticWrites) return ErrorAnswer("APINotEnabledForGameClientAccess");
    const Json* statistics = Member(body, "Statistics");
    if (!statistics) return Required("Statistics");
    if (!statistics->is_array() || statistics->empty()) {
        return Invalid("Statistics", "The Statistics field must be a non-empty list.");
    }
    // Collected first and written after the loop, so one bad entry in the list leaves every
    // statistic as it was.
    std::vector<std::pair<std::string, int>> updates;
    for (const Json& s : *statistics) {
        if (!s.is_object()) return Invalid("Statistics", "Every statistic update must be an object.");
        const Json* name = Member(s, "StatisticName");
        if (!name || !name->is_string() || name->get<std::string>().empty()) return Required("StatisticName");
        const Json* value = Member(s, "Value");
        if (!value) return Required("Value");
        // Checked before the conversion to int below, which would otherwise cut a larger number
        // short without notice.
        if (!IsInt32(*value)) return Invalid("Value", "The Value field must be a 32-bit integer.");
        if (const Json* version = Member(s, "Version")) {
            if (!version->is_number_integer() || version->get<std::int64_t>() != 0) {
                return Invalid("Version",
                               "Statistic " + name->get<std::string>() + " has no version other than 0.");
            }
        }
        updates.emplace_back(name->get<std::string>(), value->get<int>());
    }
    for (const auto& [name, value] : updates) store_->SetStatistic(player, name, value);
    return Success(Json::object());
}

// Takes no player: any valid ticket gets the same board. Without MaxResultsCount up to 10 rows are
// asked for, and at most 100 can be.
BackendEmulator::Answer BackendEmulator::GetLeaderboardCall(const Json& body) {
    const Json* name = Member(body, "StatisticName");
    if (!name || !name->is_string() || name->get<std::string>().empty()) return Required("StatisticName");
    const Json* start = Member(body, "StartPosition");
    if (!start) return Required("StartPosition");
    if (!IsInt32(*start) || start->get<int>() < 0) {
        return Invalid("StartPosition", "The field StartPosition must be 0 or more.");
    }
    int count = 10;
    if (const Json* max = Member(body, "MaxResultsCount")) {
        if (!IsInt32(*max) || max->get<int>() < 0 || max->get<int>() > 100) {
            return Invalid("MaxResultsCount", "The field MaxResultsCount must be between 0 and 100.");
        }
        count = max->get<int>();
    }
    if (const Json* version = Member(body, "Version")) {
        if (!version->is_number_integer() || version->get<std::int64_t>() != 0) {
            return ErrorAnswer("LeaderboardVersionNotAvailable");
        }
    }
    bool showName = false;
    bool showOrigination = false;
    if (const Json* constraints = Member(body, "ProfileConstraints")) {
        if (!constraints->is_object()) {
            return Invalid("ProfileConstraints", "The ProfileConstraints field must be an object.");
        }
        const Json* n = Member(*constraints, "ShowDisplayName");
        const Json* o = Member(*constraints, "ShowOrigination");
        // A flag that is missing or not a boolean counts as false and is not refused.
        showName = n && n->is_boolean() && n->get<bool>();
        showOrigination = o && o->is_boolean() && o->get<bool>();
    }
    Json entries = Json::array();
    int position = start->get<int>();
    // The store is asked once, with the starting position, before the first increment. The same
    // variable then numbers the rows: StartPosition 20 gives 20, 21, 22 and so on.
    for (const RankedPlayer& r : store_->Leaderboard(name->get<std::string>(), position, count)) {
        Json profile = {{"PlayerId", r.Player.PlayFabId}, {"TitleId", options_.TitleId}};
        // The profile shows the name only on request, while the entry itself carries it
        // regardless; both leave out an empty one.
        if (showName && !r.Player.DisplayName.empty()) profile["DisplayName"] = r.Player.DisplayName;
        if (showOrigination) profile["Origination"] = r.Player.Origination;
        Json entry = {{"PlayFabId", r.Player.PlayFabId},
                      {"StatValue", r.Value},
                      {"Position", position++},
                      {"Profile", std::move(profile)}};
        if (!r.Player.DisplayName.empty()) entry["DisplayName"] = r.Player.DisplayName;
        entries.push_back(std::move(entry));
    }
    return Success({{"Leaderboard", std::move(entries)}, {"Version", 0}});
}

BackendEmulator::Answer BackendEmulator::UpdateDisplayNameCall(const std::string& player, const Json& body) {
    const Json* name = Member(body, "DisplayName");
    if (!name) return Required("DisplayName");
    // Anything but a string counts as length 0 and so fails the same check. Length is in code
    // points, not bytes: 25 accented letters of two bytes each make 50 bytes and still pass.
    const std::size_t length = name->is_string() ? CodePoints(name->get<std::string>()) : 0;
    if (length < 3 || length > 25) {
        return Invalid(
            "DisplayName",
            "The field DisplayName must be a string with a minimum length of 3 and a maximum length of 25.");
    }
    if (store_->DisplayNameTaken(name->get<std::string>(), player)) return ErrorAnswer("NameNotAvailable");
    store_->SetDisplayName(player, name->get<std::string>());
    return Success({{"DisplayName", name->get<std::string>()}});
}

// Gives the calls still in the log, oldest first. Bodies are kept as raw text and parsed again
// here, so one that is not JSON or nests too deeply shows as null.
std::vector<ReceivedCall> BackendEmulator::Received() const {
    std::lock_guard lock(mutex_);
    std::vector<ReceivedCall> calls;
    calls.reserve(received_.size());
    for (const Logged& c : received_) {
        calls.push_back({c.Name, ParseBody(c.Body), c.ContentType, c.SdkHeader, c.HadTicket});
    }
    return calls;
}

// Asking for a name outside the API gives 0; such calls are found under "?".
std::size_t BackendEmulator::CountOf(const std::string& call) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(call);
    return it == counts_.end() ? 0 : it->second;
}

// Includes expired tickets that have not been pruned yet.
std::vector<std::string> BackendEmulator::IssuedTickets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> tickets;
    for (const auto& [ticket, info] : tickets_) tickets.push_back(ticket);
    return tickets;
}

// The kind must be one that Dispatch passes to Login: CustomId, AndroidDeviceId or GameCenter.
// Without a store, before Start, the answer is none.
std::optional<std::string> BackendEmulator::PlayerOf(const std::string& loginKind,
                                                     const std::string& externalId) {
    std::lock_guard lock(mutex_);
    if (!store_) return std::nullopt;
    const auto player = store_->FindByLogin(loginKind, externalId);
    return player ? std::optional<std::string>(player->PlayFabId) : std::nullopt;
}

// Sets up a player without a login call. With one of the three kinds listed here, a later login
// with the same id looks the player up under the same kind, and the origination is the one that
// login would have given.
std::string BackendEmulator::CreatePlayer(const std::string& loginKind, const std::string& externalId) {
    static const std::map<std::string, std::string> originations = {
        {"CustomId", "Custom"}, {"AndroidDeviceId", "AndroidDevice"}, {"GameCenter", "GameCenter"}};
    std::lock_guard lock(mutex_);
    const auto it = originations.find(loginKind);
    return store_->CreatePlayer(loginKind, externalId, it == originations.end() ? "Unknown" : it->second)
        .PlayFabId;
}

// Writes straight to the store as a Private record, without the key, value and total size limits
// that UpdateUserDataCall applies.
void BackendEmulator::SetUserData(const std::string& playFabId, const std::string& key,
                                  const std::string& value) {
    std::lock_guard lock(mutex_);
    store_->WriteUserData(playFabId, {{key, value}}, "Private", NowText(Now()));
}

std::optional<std::string> BackendEmulator::UserData(const std::string& playFabId, const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto records = store_->UserData(playFabId);
    const auto it = records.find(key);
    return it == records.end() ? std::nullopt : std::optional<std::string>(it->second.Value);
}

std::optional<std::uint32_t> BackendEmulator::DataVersion(const std::string& playFabId) {
    std::lock_guard lock(mutex_);
    const auto player = store_->FindPlayer(playFabId);
    return player ? std::optional<std::uint32_t>(player->DataVersion) : std::nullopt;
}

std::optional<int> BackendEmulator::Statistic(const std::string& playFabId, const std::string& name) {
    std::lock_guard lock(mutex_);
    return store_->Statistic(playFabId, name);
}

// An unknown player and a player without a name both give none.
std::optional<std::string> BackendEmulator::DisplayName(const std::string& playFabId) {
    std::lock_guard lock(mutex_);
    const auto player = store_->FindPlayer(playFabId);
    if (!player || player->DisplayName.empty()) return std::nullopt;
    return player->DisplayName;
}

}  // namespace backend_emulator
