/*
 * Notes the HTTP and backend traffic of a live session as JSON, and serves it again to a replay
 * without the network. On the recording side, taps around the real services note a request when it
 * is made and its answer when it is delivered, until Take closes the notes. ReadOnline checks that
 * JSON and turns it into exchanges for ReplayedOnline, which matches the game's requests by their
 * position in each service's list. Replayed answers wait for Pump, which hands them out by
 * recorded frame and order. Both sides must build a request in the same form, or equal requests
 * would compare as different.
 */
#include "online_session.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/backend_json.hpp"

namespace runner {

namespace {

// The device's own ids sign the player in: they stay out of a recording, and a replay (whose device is
// another) is matched without them.
constexpr const char* kDeviceIds[] = {"AndroidDeviceId", "DeviceId", "PlayerId"};
// Stands in for the id's value while the member itself stays, so a replay still notices a login
// that sends an id the recorded one lacked, or the other way round.
constexpr const char* kNotKept = "(the device's, not kept)";

// The longest part of a request or answer a mismatch quotes.
constexpr std::size_t kQuoted = 120;

// The calls a recording may name. They must be spelled as in the two lists of macro calls below,
// whose names go into the recording: a call left out here would be recorded but then refused by
// ReadOnline.
constexpr const char* kCalls[] = {
    "LoginWithCustomID", "LoginWithAndroidDeviceID", "LoginWithGameCenter", "UpdateUserData",
    "GetUserData",       "UpdatePlayerStatistics",   "GetLeaderboard",      "UpdateUserTitleDisplayName"};

// Converts by way of text, not member by member; Plain goes the other way.
Json Ordered(const nlohmann::json& value) {
    return Json::parse(host::ToText(value));
}

// The replace handler turns invalid UTF-8 into the replacement character, where a plain dump would
// throw.
nlohmann::json Plain(const Json& value) {
    return nlohmann::json::parse(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The form in which a backend request is both recorded and compared. The recorder and the replay
// both come through here, so the ids are masked on both sides before they meet.
Json BackendRequest(const char* call, const nlohmann::json& request) {
    Json body = Ordered(request);
    // Looks only at the request's own members, not at nested ones, and adds none that is absent.
    for (const char* id : kDeviceIds) {
        if (body.contains(id)) body[id] = kNotKept;
    }
    return {{"call", call}, {"request", body}};
}

// A response with an HTTP error status but no NetworkError is recorded like a success, as its
// status and body.
Json HttpAnswer(const host::HttpResponse& r) {
    Json answer = {{"status", r.Status}, {"body", r.Body}};
    // The member's presence is the flag, so a network error with an empty text is still one after
    // the replay reads it back.
    if (r.NetworkError) {
        answer["network-error"] = r.Error;
        answer["timed-out"] = r.TimedOut;
    }
    return answer;
}

// The reverse of HttpAnswer. Reading a member of the wrong type would throw, so the answer must
// have passed ReadOnline; a missing "timed-out" counts as false.
host::HttpResponse HttpResponseOf(const Json& answer) {
    host::HttpResponse r;
    r.Status = answer.value("status", 0L);
    r.Body = answer.value("body", std::string());
    if (const auto e = answer.find("network-error"); e != answer.end()) {
        r.NetworkError = true;
        r.Error = e->get<std::string>();
        r.TimedOut = answer.value("timed-out", false);
    }
    return r;
}

// Writes what ErrorOf demands: "ErrorDetails" is there even when it is empty, while
// "RetryAfterSeconds" appears only when it has a value, so that unset and 0 stay apart.
Json ErrorJson(const host::BackendError& e) {
    Json details = Json::object();
    for (const auto& [field, messages] : e.ErrorDetails) details[field] = messages;
    Json out = {{"HttpCode", e.HttpCode},      {"HttpStatus", e.HttpStatus},     {"Error", e.Error},
                {"ErrorCode", e.ErrorCode},    {"ErrorMessage", e.ErrorMessage}, {"ErrorDetails", details},
                {"ApiEndpoint", e.ApiEndpoint}};
    if (e.RetryAfterSeconds) out["RetryAfterSeconds"] = *e.RetryAfterSeconds;
    return out;
}

// Reads what ErrorJson wrote; false at the first member that is missing or of the wrong type, with
// `out` perhaps half filled by then. Details are appended, so `out` should come in fresh.
bool ErrorOf(const Json& v, host::BackendError& out) {
    if (!v.is_object()) return false;
    const auto text = [&](const char* key, std::string& to) {
        const auto it = v.find(key);
        if (it == v.end() || !it->is_string()) return false;
        to = it->get<std::string>();
        return true;
    };
    // Reads 64 bits first and takes only values within 2^30 (1073741824) of zero, so the cast to
    // int cannot cut any off: 3000000000 is refused, not wrapped.
    const auto number = [&](const char* key, int& to) {
        const auto it = v.find(key);
        if (it == v.end() || !it->is_number_integer()) return false;
        const std::int64_t n = it->get<std::int64_t>();
        if (n < -(1 << 30) || n > (1 << 30)) return false;
        to = static_cast<int>(n);
        return true;
    };
    if (!number("HttpCode", out.HttpCode) || !text("HttpStatus", out.HttpStatus) ||
        !text("Error", out.Error) || !number("ErrorCode", out.ErrorCode) ||
        !text("ErrorMessage", out.ErrorMessage) || !text("ApiEndpoint", out.ApiEndpoint))
        return false;
    // Optional, but an error that has it must have it as an integer; otherwise the field stays
    // unset.
    if (v.contains("RetryAfterSeconds")) {
        int seconds = 0;
        if (!number("RetryAfterSeconds", seconds)) return false;
        out.RetryAfterSeconds = seconds;
    }
    const auto details = v.find("ErrorDetails");
    if (details == v.end() || !details->is_object()) return false;
    for (const auto& [field, messages] : details->items()) {
        if (!messages.is_array()) return false;
        for (const Json& m : messages) {
            if (!m.is_string()) return false;
            out.ErrorDetails[field].push_back(m.get<std::string>());
        }
    }
    return true;
}

// Whether a recorded result reads as the call's result would.
bool ResultFits(const std::string& call, const Json& result, std::string& error) {
    // A trial read: each branch passes an empty record of the call's type, which is filled and
    // dropped. Only the verdict and the reason in `error` are kept.
    const nlohmann::json data = Plain(result);
    const auto fits = [&](auto record) { return host::FromJson(data, record, error); };
    // The login calls share one result type, so the prefix is enough to choose it.
    if (call.rfind("Login", 0) == 0) return fits(host::LoginResult{});
    if (call == "UpdateUserData") return fits(host::UpdateUserDataResult{});
    if (call == "GetUserData") return fits(host::GetUserDataResult{});
    if (call == "UpdatePlayerStatistics") return fits(host::UpdatePlayerStatisticsResult{});
    if (call == "GetLeaderboard") return fits(host::GetLeaderboardResult{});
    // No check is left for the last call: ReadOnline has already held the name against kCalls, so
    // only UpdateUserTitleDisplayName gets here.
    return fits(host::UpdateUserTitleDisplayNameResult{});
}

// One line of JSON of at most kQuoted bytes, with "..." after it when it was cut.
std::string Quote(const Json& v) {
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kQuoted) text = text.substr(0, kQuoted) + "...";
    return text;
}

// Where two requests first differ: the member's path and both values.
std::string FirstDifference(const Json& game, const Json& recorded, const std::string& path) {
    // Descends through objects to the innermost member that differs. With {"request": {"Level":
    // 4}} from the game and 3 in the recording, the first call finds "request" unequal, the second
    // "Level", and the third reports "request.Level: the game sent 4, the recording has 3".
    if (game.is_object() && recorded.is_object()) {
        for (const auto& [key, value] : recorded.items()) {
            const std::string at = path.empty() ? key : path + "." + key;
            if (!game.contains(key)) return at + ": the game sent none, the recording has " + Quote(value);
            if (game[key] != value) return FirstDifference(game[key], value, at);
        }
        // The recorded members all have equal partners by now, so what is left to find is a member
        // only the game sent.
        for (const auto& [key, value] : game.items()) {
            if (!recorded.contains(key))
                return (path.empty() ? key : path + "." + key) + ": the game sent " + Quote(value) +
                       ", the recording has none";
        }
    }
    // Numbers, texts, lists and values of two different kinds end here and are quoted whole; a
    // list is not searched for the element that differs.
    return (path.empty() ? std::string("the request") : path) + ": the game sent " + Quote(game) +
           ", the recording has " + Quote(recorded);
}

// Names a request for a message, such as "backend request 0 (GetUserData)". The index counts from
// 0 within its own service, as in the recording.
std::string Describe(const char* service, std::size_t index, const Json& request) {
    const std::string what = std::string(service) == "http" ? request.value("method", std::string()) + " " +
                                                                  request.value("url", std::string())
                                                            : request.value("call", std::string());
    return std::string(service == std::string("http") ? "HTTP" : "backend") + " request " +
           std::to_string(index) + " (" + what + ")";
}

}  // namespace

// The recording services: each request and each answer is noted, then handed on as it came.
class OnlineRecorder::Http final : public host::Http {
public:
    // Keeps references only: the recorder and the real service must outlive the tap.
    Http(OnlineRecorder& recorder, host::Http& inner) : recorder_(recorder), inner_(inner) {}
    void Get(const std::string& url, host::HttpCallback done) override {
        // Noted before the call goes on, so the entry already exists should the answer arrive from
        // inside the call.
        const std::size_t i = recorder_.Request("http", {{"method", "GET"}, {"url", url}});
        inner_.Get(url, Tap(i, std::move(done)));
    }
    void PostJson(const std::string& url, const host::HttpHeaders& headers, const std::string& body,
                  host::HttpCallback done) override {
        Json names = Json::array();  // a header's value may be a credential
        for (const auto& [name, value] : headers) names.push_back(name);
        const std::size_t i =
            recorder_.Request("http", {{"method", "POST"}, {"url", url}, {"headers", names}, {"body", body}});
        inner_.PostJson(url, headers, body, Tap(i, std::move(done)));
    }
    void Pump() override { inner_.Pump(); }

private:
    host::HttpCallback Tap(std::size_t i, host::HttpCallback done) {
        // Notes the answer before handing it on: whatever `done` sets off, another answer
        // included, then gets a later order number. The callback holds `this`, so the tap must
        // still exist when the answer comes.
        return host::HttpCallback::Unowned([this, i, done = std::move(done)](const host::HttpResponse& r) {
            recorder_.Answered("http", i, HttpAnswer(r));
            done(r);
        });
    }
    OnlineRecorder& recorder_;
    host::Http& inner_;
};

// The same tap for backend calls, where an answer comes through one of two handlers, for success
// or for failure.
class OnlineRecorder::Backend final : public host::Backend {
public:
    Backend(OnlineRecorder& recorder, host::Backend& inner) : recorder_(recorder), inner_(inner) {}

// Defines one overridden call. #Name puts the method's name into the recording as its "call",
// which is the text that kCalls, ResultFits and the replay go by.
#define GAME_RECORDED_CALL(Name, Request, Result)                                                           \
    void Name(const host::Request& request, ResultHandler<host::Result> ok, ErrorHandler failed) override { \
        auto [okTap, failTap] =                                                                             \
            Tap<host::Result>(#Name, host::ToJson(request), std::move(ok), std::move(failed));              \
        inner_.Name(request, std::move(okTap), std::move(failTap));                                         \
    }
    GAME_RECORDED_CALL(LoginWithCustomID, LoginWithCustomIDRequest, LoginResult)
    GAME_RECORDED_CALL(LoginWithAndroidDeviceID, LoginWithAndroidDeviceIDRequest, LoginResult)
    GAME_RECORDED_CALL(LoginWithGameCenter, LoginWithGameCenterRequest, LoginResult)
    GAME_RECORDED_CALL(UpdateUserData, UpdateUserDataRequest, UpdateUserDataResult)
    GAME_RECORDED_CALL(GetUserData, GetUserDataRequest, GetUserDataResult)
    GAME_RECORDED_CALL(UpdatePlayerStatistics, UpdatePlayerStatisticsRequest, UpdatePlayerStatisticsResult)
    GAME_RECORDED_CALL(GetLeaderboard, GetLeaderboardRequest, GetLeaderboardResult)
    GAME_RECORDED_CALL(UpdateUserTitleDisplayName, UpdateUserTitleDisplayNameRequest,
                       UpdateUserTitleDisplayNameResult)
#undef GAME_RECORDED_CALL

    void Pump() override {
        inner_.Pump();
    }

private:
    // Notes the request once and gives both handlers its index, so whichever runs fills in the
    // same exchange. The member it writes, "result" or "error", later tells the replay which
    // handler to run.
    template <class Result>
    std::pair<ResultHandler<Result>, ErrorHandler> Tap(const char* name, const nlohmann::json& request,
                                                       ResultHandler<Result> ok, ErrorHandler failed) {
        const std::size_t i = recorder_.Request("backend", BackendRequest(name, request));
        auto okTap = ResultHandler<Result>::Unowned([this, i, ok = std::move(ok)](const Result& result) {
            recorder_.Answered("backend", i, {{"result", Ordered(host::ToJson(result))}});
            ok(result);
        });
        auto failTap =
            ErrorHandler::Unowned([this, i, failed = std::move(failed)](const host::BackendError& e) {
                recorder_.Answered("backend", i, {{"error", ErrorJson(e)}});
                failed(e);
            });
        return {std::move(okTap), std::move(failTap)};
    }
    OnlineRecorder& recorder_;
    host::Backend& inner_;
};

// `frame` is asked at each answer, not at the request; without one, answers are noted on frame 0.
OnlineRecorder::OnlineRecorder(FrameSource frame) : frame_(std::move(frame)) {}
OnlineRecorder::~OnlineRecorder() = default;

// Swaps the caller's pointers for taps around the same services. A null service stays null and
// gets no tap. The recorder owns the taps, so the new pointers are good only as long as it lives,
// and a second call would replace the taps of the first.
void OnlineRecorder::Wrap(host::Http*& http, host::Backend*& backend) {
    if (http) {
        httpTap_ = std::make_unique<Http>(*this, *http);
        http = httpTap_.get();
    }
    if (backend) {
        backendTap_ = std::make_unique<Backend>(*this, *backend);
        backend = backendTap_.get();
    }
}

// Returns the request's place in its service's list, which Answered needs to find it again. HTTP
// and backend requests are numbered apart.
std::size_t OnlineRecorder::Request(const char* service, Json request) {
    Json& list = std::string(service) == "http" ? http_ : backend_;
    // An index past the end of a list that no longer grows, so it can never point at another
    // request's entry.
    if (taken_) return list.size();  // never noted
    list.push_back({{"request", std::move(request)}});
    return list.size() - 1;
}

// Adds the answer to its request's entry. A request that is never answered keeps an entry without
// "answer", which ReadOnline accepts.
void OnlineRecorder::Answered(const char* service, std::size_t index, Json answer) {
    Json& list = std::string(service) == "http" ? http_ : backend_;
    if (taken_ || index >= list.size()) return;
    // One counter serves both services, so the replay can restore the order between them: an HTTP
    // answer, a backend answer and another HTTP answer get 0, 1 and 2, though they lie in two
    // lists.
    Json noted = {{"frame", frame_ ? frame_() : 0}, {"order", delivered_++}};
    for (auto& [key, value] : answer.items()) noted[key] = std::move(value);
    list[index]["answer"] = std::move(noted);
}

// Ends the recording. Answers that come later still reach the game through the taps but are not
// noted.
Json OnlineRecorder::Take() {
    taken_ = true;
    return {{"http", http_}, {"backend", backend_}};
}

// Checks up front what the replay later reads without checking, so a malformed recording is
// refused with its place, as in "online: http 3: ...", and does not throw in the middle of a run.
// On false, `out` may hold the exchanges read so far.
bool ReadOnline(const Json& online, RecordedOnline& out, std::string& error) {
    const auto fail = [&](const std::string& where, const std::string& text) {
        error = "online: " + where + (where.empty() ? "" : ": ") + text;
        return false;
    };
    if (!online.is_object() || online.size() != 2 || !online.contains("http") || !online.contains("backend"))
        return fail("", "must be {\"http\": [...], \"backend\": [...]}");
    std::vector<std::pair<std::uint64_t, std::int64_t>> orders;  // (order, frame)
    for (const char* service : {"http", "backend"}) {
        const Json& list = online[service];
        if (!list.is_array()) return fail(service, "must be a list");
        std::vector<RecordedOnline::Exchange>& to = std::string(service) == "http" ? out.Http : out.Backend;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = std::string(service) + " " + std::to_string(i);
            const Json& e = list[i];
            // With at most two members, one of them "request", the other can only be "answer"; any
            // unknown member is refused.
            if (!e.is_object() || !e.contains("request") || e.size() > 2 ||
                (e.size() == 2 && !e.contains("answer")))
                return fail(where, "must be {\"request\": ..., \"answer\": ...}");
            RecordedOnline::Exchange x;
            x.Service = service;
            x.Request = e["request"];
            const Json& r = x.Request;
            if (x.Service == "http") {
                // A POST's headers and body are not checked here: the replay only compares them
                // with what the game sends.
                if (!r.is_object() || !r.contains("method") || !r.contains("url") || !r["url"].is_string() ||
                    (r["method"] != "GET" && r["method"] != "POST"))
                    return fail(where, "the request must have a \"method\" (GET or POST) and a \"url\"");
            } else {
                // The order of the tests matters: the name is taken as a string only once it is
                // known to be one, since the conversion would throw otherwise.
                const bool known = r.is_object() && r.contains("call") && r["call"].is_string() &&
                                   std::find(std::begin(kCalls), std::end(kCalls),
                                             r["call"].get<std::string>()) != std::end(kCalls);
                if (!known || !r.contains("request") || !r["request"].is_object())
                    return fail(where,
                                "the request must name a backend call this build makes and hold its request");
            }
            // An exchange without an answer is valid: none had come when the recording was taken.
            // Its Frame stays unset, and the replay delivers nothing for it.
            if (const auto a = e.find("answer"); a != e.end()) {
                const auto count = [&](const char* key) {
                    return a->is_object() && a->contains(key) && (*a)[key].is_number_integer() &&
                           (*a)[key].get<std::int64_t>() >= 0;
                };
                if (!count("frame") || !count("order"))
                    return fail(where, "the answer must have its \"frame\" and \"order\"");
                x.Frame = (*a)["frame"].get<std::int64_t>();
                x.Order = (*a)["order"].get<std::uint64_t>();
                x.Answer = *a;
                if (x.Service == "http") {
                    const bool fits = a->contains("status") && (*a)["status"].is_number_integer() &&
                                      a->contains("body") && (*a)["body"].is_string() &&
                                      (!a->contains("network-error") || (*a)["network-error"].is_string()) &&
                                      (!a->contains("timed-out") || (*a)["timed-out"].is_boolean());
                    if (!fits) return fail(where, "the answer must have a \"status\" and a \"body\"");
                } else if (a->contains("error") == a->contains("result")) {
                    // Reached when the answer has both members or neither, so the replay never has
                    // to choose between them.
                    return fail(where, "the answer must have a \"result\" or an \"error\"");
                } else if (a->contains("error")) {
                    host::BackendError ignored;
                    if (!ErrorOf((*a)["error"], ignored))
                        return fail(where, "the answer's \"error\" is not a backend error");
                } else {
                    std::string why;
                    if (!ResultFits(r["call"].get<std::string>(), (*a)["result"], why))
                        return fail(where, "the answer's \"result\": " + why);
                }
                orders.emplace_back(x.Order, *x.Frame);
            }
            to.push_back(std::move(x));
        }
    }
    // Sorted by order, the numbers must equal their positions, which rules out gaps and duplicates
    // alike: 0, 2 fails at position 1, and 0, 1, 1 at position 2.
    std::sort(orders.begin(), orders.end());
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (orders[i].first != i) return fail("", "the answers' \"order\" must number them 0, 1, 2...");
        // Pump stops at the first answer whose frame has not come. With order 0 on frame 9 and
        // order 1 on frame 5, the second would be held back until frame 9.
        if (i > 0 && orders[i].second < orders[i - 1].second)
            return fail("", "an answer delivered later cannot be on an earlier frame");
    }
    return true;
}

// Merges the answers of both services into one queue. Each entry keeps its exchange's index, which
// is also the number the game's matching request will have.
ReplayedOnline::ReplayedOnline(RecordedOnline recorded, FrameSource frame)
    : recorded_(std::move(recorded)), frame_(std::move(frame)) {
    for (std::size_t i = 0; i < recorded_.Http.size(); ++i) {
        if (const auto& x = recorded_.Http[i]; x.Frame) answers_.push_back({*x.Frame, x.Order, true, i});
    }
    for (std::size_t i = 0; i < recorded_.Backend.size(); ++i) {
        if (const auto& x = recorded_.Backend[i]; x.Frame) answers_.push_back({*x.Frame, x.Order, false, i});
    }
    // ReadOnline made sure that the orders are distinct, so the sort has only one possible
    // outcome.
    std::sort(answers_.begin(), answers_.end(),
              [](const Answer& a, const Answer& b) { return a.Order < b.Order; });
}

// Keeps and reports the first difference only, as later ones may just follow from it. The text is
// stored before the callback runs, so a difference found from within the callback is ignored.
void ReplayedOnline::Differs(const std::string& text) {
    if (!mismatch_.empty()) return;
    mismatch_ = text;
    if (OnMismatch) OnMismatch(text);
}

// Compares the game's n-th request to a service with the n-th recorded one; nothing searches for a
// match elsewhere. On true, `run` waits for Pump; on false it is dropped, and the caller must
// queue a refusal.
bool ReplayedOnline::Match(std::vector<RecordedOnline::Exchange>& recorded, std::vector<Made>& made,
                           const char* service, const Json& request, Deliver run) {
    const std::size_t index = made.size();
    // Takes up a slot even when the request is refused, so the requests after it keep their
    // numbers. Its empty Run tells Pump to deliver nothing, as the refusal is the answer.
    made.push_back({nullptr});
    if (index >= recorded.size()) {
        Differs(Describe(service, index, request) + " is not in the recording, which has " +
                std::to_string(recorded.size()) + " " +
                (std::string(service) == "http" ? "HTTP" : "backend") + " requests");
        return false;
    }
    if (const Json& r = recorded[index].Request; r != request) {
        const std::string what = std::string(service) == "http"
                                     ? r.value("method", std::string()) + " " + r.value("url", std::string())
                                     : r.value("call", std::string());
        Differs(Describe(service, index, request) + " differs from the recording's (" + what +
                "): " + FirstDifference(request, r, ""));
        return false;
    }
    made.back().Run = std::move(run);
    return true;
}

void ReplayedOnline::Get(const std::string& url, host::HttpCallback done) {
    const Json request = {{"method", "GET"}, {"url", url}};
    Deliver run = [done](const Json& answer) { done(HttpResponseOf(answer)); };
    if (!Match(recorded_.Http, httpMade_, "http", request, std::move(run))) {
        // Queued, not called at once, so the game gets a refusal from Pump, like a recorded
        // answer, and not from inside its own call.
        refused_.push_back([done] {
            host::HttpResponse r;
            r.NetworkError = true;
            r.Error = "not in the recording";
            done(r);
        });
    }
}

void ReplayedOnline::PostJson(const std::string& url, const host::HttpHeaders& headers,
                              const std::string& body, host::HttpCallback done) {
    // Builds the same list of header names, in the order of iteration, as the recorder did. The
    // comparison covers that order but no values.
    Json names = Json::array();
    for (const auto& [name, value] : headers) names.push_back(name);
    const Json request = {{"method", "POST"}, {"url", url}, {"headers", names}, {"body", body}};
    Deliver run = [done](const Json& answer) { done(HttpResponseOf(answer)); };
    if (!Match(recorded_.Http, httpMade_, "http", request, std::move(run))) {
        refused_.push_back([done] {
            host::HttpResponse r;
            r.NetworkError = true;
            r.Error = "not in the recording";
            done(r);
        });
    }
}

// Common body of the backend calls: packs both handlers into one delivery, which runs `failed` or
// `ok` according to the member the recorded answer has.
template <class Result>
void ReplayedOnline::Call(const char* name, Json request, ResultHandler<Result> ok, ErrorHandler failed) {
    const std::string call = name;
    Deliver run = [ok, failed](const Json& answer) {
        if (answer.contains("error")) {
            host::BackendError e;
            ErrorOf(answer["error"], e);  // read when the recording was
            failed(e);
            return;
        }
        Result result;
        std::string ignored;
        host::FromJson(Plain(answer["result"]), result, ignored);  // checked when the recording was read
        ok(result);
    };
    // A refused call fails as a connection error would, so the game goes through its ordinary
    // failure handler; for GetUserData the endpoint reads "/Client/GetUserData".
    if (!Match(recorded_.Backend, backendMade_, "backend", request, std::move(run))) {
        refused_.push_back([failed, call] {
            host::BackendError e;
            e.Error = "ConnectionError";
            e.ErrorCode = host::client_errors::kConnectionError;
            e.ErrorMessage = "not in the recording";
            e.ApiEndpoint = "/Client/" + call;
            failed(e);
        });
    }
}

// Defines one replayed call. The request goes through BackendRequest as it did when recorded, so
// both the call's name and the masked ids agree.
#define GAME_REPLAYED_CALL(Name, Request, Result)                                              \
    void ReplayedOnline::Name(const host::Request& request, ResultHandler<host::Result> ok,    \
                              ErrorHandler failed) {                                           \
        Call<host::Result>(#Name, BackendRequest(#Name, host::ToJson(request)), std::move(ok), \
                           std::move(failed));                                                 \
    }
GAME_REPLAYED_CALL(LoginWithCustomID, LoginWithCustomIDRequest, LoginResult)
GAME_REPLAYED_CALL(LoginWithAndroidDeviceID, LoginWithAndroidDeviceIDRequest, LoginResult)
GAME_REPLAYED_CALL(LoginWithGameCenter, LoginWithGameCenterRequest, LoginResult)
GAME_REPLAYED_CALL(UpdateUserData, UpdateUserDataRequest, UpdateUserDataResult)
GAME_REPLAYED_CALL(GetUserData, GetUserDataRequest, GetUserDataResult)
GAME_REPLAYED_CALL(UpdatePlayerStatistics, UpdatePlayerStatisticsRequest, UpdatePlayerStatisticsResult)
GAME_REPLAYED_CALL(GetLeaderboard, GetLeaderboardRequest, GetLeaderboardResult)
GAME_REPLAYED_CALL(UpdateUserTitleDisplayName, UpdateUserTitleDisplayNameRequest,
                   UpdateUserTitleDisplayNameResult)
#undef GAME_REPLAYED_CALL

// A frame's answers, in the order they were delivered when recorded; an answer to a request the game
// has not made by its frame means the replay went another way.
void ReplayedOnline::Pump() {
    // Swapped out first, since a callback may make another request that is refused and so add to
    // refused_ during the loop. That one waits for the next Pump.
    std::vector<std::function<void()>> refused;
    refused.swap(refused_);
    for (const auto& fail : refused) fail();
    const std::int64_t frame = frame_ ? frame_() : 0;
    // Not only this frame's answers: those of earlier frames still in the queue are caught up too.
    // The limit is tested again after each callback, so a request made inside one can be answered
    // in this same Pump if its answer is due.
    while (next_ < answers_.size() && answers_[next_].Frame <= frame) {
        const Answer a = answers_[next_++];
        std::vector<Made>& made = a.Http ? httpMade_ : backendMade_;
        const RecordedOnline::Exchange& x = a.Http ? recorded_.Http[a.Index] : recorded_.Backend[a.Index];
        // The queue has already moved past this answer, so it is not kept for a request made
        // later.
        if (a.Index >= made.size()) {
            Differs("the recording answered " + Describe(a.Http ? "http" : "backend", a.Index, x.Request) +
                    " on frame " + std::to_string(a.Frame) + ", but the game had not made it by then");
            continue;
        }
        // Moved out before it runs: a request made by the callback appends to `made`, which may
        // move its elements, and with them the function being run.
        Deliver run = std::move(made[a.Index].Run);  // its callback may make the next request
        made[a.Index].Run = nullptr;
        if (run) run(x.Answer);
    }
}

}  // namespace runner
