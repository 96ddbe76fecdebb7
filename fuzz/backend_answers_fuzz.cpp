// Any bytes as the body of the backend's answer to every call the game makes, read by the REST client
// (the envelope, then the call's data through its reader), and as the session ticket of a login answer.
// Beyond not crashing, the client must keep its promises whatever the body: each call ends in exactly one
// of its handlers, on a pump and never inside the call; an error names the call's endpoint, and one about
// an unreadable answer is a single line; a result read from the answer reads back the same from the JSON
// written for it; no header sent carries a line break or a NUL; and what an error says of a login answer
// never depends on the session ticket's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/backend.hpp"
#include "host/backend_json.hpp"
#include "host/http.hpp"
#include "platform/common/rest_backend.hpp"

namespace {

using Json = nlohmann::json;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "backend_answers_fuzz: %s\n", what);
    std::abort();
}

// Answers every POST with the body it is given, when pumped; keeps the headers that were sent.
class ScriptedHttp final : public host::Http {
public:
    std::string Body;
    std::vector<host::HttpHeaders> Sent;

    void Get(const std::string&, host::HttpCallback done) override { pending_.push_back(std::move(done)); }
    void PostJson(const std::string&, const host::HttpHeaders& headers, const std::string&,
                  host::HttpCallback done) override {
        Sent.push_back(headers);
        pending_.push_back(std::move(done));
    }
    void Pump() override {
        std::vector<host::HttpCallback> answering;
        answering.swap(pending_);
        host::HttpResponse response;
        response.Status = 200;
        response.Body = Body;
        for (auto& done : answering) done(response);
    }

private:
    std::vector<host::HttpCallback> pending_;
};

// How one call ended.
struct Outcome {
    int Results = 0;
    int Errors = 0;
    host::BackendError Error;
};

template <class Result>
void RequireRoundTrip(const Result& result) {
    const Json written = host::ToJson(result);
    Result again;
    std::string error;
    Require(host::FromJson(written, again, error), "a result read from an answer does not read back");
    Require(host::ToJson(again) == written, "a result read back differs from the one written");
}

// Makes the call through `start`, answers it with `body` and checks how it ended.
template <class Result, class Start>
Outcome Call(platform::RestBackend& backend, ScriptedHttp& http, const std::string& body,
             const std::string& endpoint, Start start) {
    Outcome outcome;
    http.Body = body;
    start(host::Backend::ResultHandler<Result>::Unowned([&outcome](const Result& result) {
              ++outcome.Results;
              RequireRoundTrip(result);
          }),
          host::Backend::ErrorHandler::Unowned([&outcome](const host::BackendError& error) {
              ++outcome.Errors;
              outcome.Error = error;
          }));
    Require(outcome.Results + outcome.Errors == 0, "a handler ran inside the call");
    http.Pump();
    backend.Pump();
    Require(outcome.Results + outcome.Errors == 1, "a call did not end in exactly one handler");
    if (outcome.Errors) {
        Require(outcome.Error.ApiEndpoint == endpoint, "an error names another endpoint");
        // The client's own messages about an answer are logged as one line: they name members, not the
        // answer's texts. Only the backend's own error texts are passed on as they came.
        if (outcome.Error.Error == "JsonParseError") {
            for (const char c : outcome.Error.ErrorMessage) {
                Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                        "a message about an unreadable answer holds a control character");
            }
        }
    }
    return outcome;
}

platform::RestBackendSettings Settings() {
    platform::RestBackendSettings settings;
    settings.BaseUrl = "https://{TitleId}.example.test";
    settings.TitleId = "F0F0";
    return settings;
}

Outcome Login(platform::RestBackend& backend, ScriptedHttp& http, const std::string& body) {
    return Call<host::LoginResult>(
        backend, http, body, "/Client/LoginWithCustomID", [&](auto ok, auto failed) {
            backend.LoginWithCustomID({"F0F0", "device", true}, std::move(ok), std::move(failed));
        });
}

void RequireHeadersSafe(const ScriptedHttp& http) {
    for (const host::HttpHeaders& headers : http.Sent) {
        for (const auto& [name, value] : headers) {
            Require(name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
                        value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                    "a header sent carries a line break or a NUL");
        }
    }
}

// The body written again as JSON, as it is and with its login ticket's text replaced by as many 'x'; or
// nothing when the body has no text ticket of plain header characters (whether a ticket is usable at all
// may rightly change the message). Both are written the same way, so only the ticket differs.
std::optional<std::pair<std::string, std::string>> TwoTickets(const std::string& body) {
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    const auto data = parsed.find("data");
    if (data == parsed.end() || !data->is_object()) return std::nullopt;
    const auto ticket = data->find("SessionTicket");
    if (ticket == data->end() || !ticket->is_string()) return std::nullopt;
    const std::string text = ticket->get<std::string>();
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < 0x21 || c > 0x7e) return std::nullopt;
    }
    std::string same = host::ToText(parsed);
    *ticket = std::string(text.size(), text == std::string(text.size(), 'x') ? 'y' : 'x');
    return std::make_pair(std::move(same), host::ToText(parsed));
}

void PlayerCalls(platform::RestBackend& backend, ScriptedHttp& http, const std::string& body) {
    Call<host::UpdateUserDataResult>(
        backend, http, body, "/Client/UpdateUserData", [&](auto ok, auto failed) {
            backend.UpdateUserData({{{"GameData", "{}"}}, std::nullopt, "Public"}, std::move(ok),
                                   std::move(failed));
        });
    Call<host::GetUserDataResult>(backend, http, body, "/Client/GetUserData", [&](auto ok, auto failed) {
        backend.GetUserData({std::nullopt, std::vector<std::string>{"GameData"}, std::nullopt}, std::move(ok),
                            std::move(failed));
    });
    Call<host::UpdatePlayerStatisticsResult>(
        backend, http, body, "/Client/UpdatePlayerStatistics", [&](auto ok, auto failed) {
            backend.UpdatePlayerStatistics({{{"TotalScore", 300, std::nullopt}}}, std::move(ok),
                                           std::move(failed));
        });
    Call<host::GetLeaderboardResult>(
        backend, http, body, "/Client/GetLeaderboard", [&](auto ok, auto failed) {
            backend.GetLeaderboard({"TotalScore", 0, 100, host::PlayerProfileViewConstraints{true, true}},
                                   std::move(ok), std::move(failed));
        });
    Call<host::UpdateUserTitleDisplayNameResult>(
        backend, http, body, "/Client/UpdateUserTitleDisplayName", [&](auto ok, auto failed) {
            backend.UpdateUserTitleDisplayName({std::string("Zed")}, std::move(ok), std::move(failed));
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(bytes), size);
    static const std::string kGoodLogin =
        R"({"code": 200, "status": "OK", "data": {"PlayFabId": "P1", "SessionTicket": "T-1",)"
        R"( "EntityToken": {"EntityToken": "E-1", "Entity": {"Id": "E1", "Type": "title_player_account"}}}})";

    // The body as the answer to each login; then, logged in or not, to each player call.
    {
        ScriptedHttp http;
        platform::RestBackend backend(http, Settings());
        const Outcome login = Login(backend, http, body);
        Require(backend.HasSession() == (login.Results == 1), "a session without a successful login");
        Call<host::LoginResult>(backend, http, body, "/Client/LoginWithAndroidDeviceID",
                                [&](auto ok, auto failed) {
                                    backend.LoginWithAndroidDeviceID({"F0F0", "device", "Pixel", "14", true},
                                                                     std::move(ok), std::move(failed));
                                });
        Call<host::LoginResult>(
            backend, http, body, "/Client/LoginWithGameCenter", [&](auto ok, auto failed) {
                backend.LoginWithGameCenter(
                    {"F0F0", "G1", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                    std::move(ok), std::move(failed));
            });
        PlayerCalls(backend, http, body);
        RequireHeadersSafe(http);

        if (login.Errors) {
            if (const auto bodies = TwoTickets(body)) {
                Outcome ends[2];
                for (int k = 0; k < 2; ++k) {
                    ScriptedHttp other;
                    platform::RestBackend client(other, Settings());
                    ends[k] = Login(client, other, k == 0 ? bodies->first : bodies->second);
                }
                Require(ends[0].Results == ends[1].Results && ends[0].Error.Error == ends[1].Error.Error &&
                            ends[0].Error.ErrorMessage == ends[1].Error.ErrorMessage,
                        "what a failed login says depends on its ticket's text");
            }
        }
    }
    // The body to each player call of a session.
    {
        ScriptedHttp http;
        platform::RestBackend backend(http, Settings());
        Require(Login(backend, http, kGoodLogin).Results == 1, "the well-formed login failed");
        PlayerCalls(backend, http, body);
        Require(backend.HasSession(), "a player call's answer ended the session");
        RequireHeadersSafe(http);
    }
    // The bytes as the ticket of a well-formed login answer (text that is not UTF-8 is replaced), so the
    // mutator works on the ticket itself; the player calls that follow send it if it was accepted.
    {
        static const Json kLogin = Json::parse(kGoodLogin);
        Json answer = kLogin;
        answer["data"]["SessionTicket"] = body;
        ScriptedHttp http;
        platform::RestBackend backend(http, Settings());
        const Outcome login = Login(backend, http, host::ToText(answer));
        Require(backend.HasSession() == (login.Results == 1), "a session without a successful login");
        PlayerCalls(backend, http, R"({"code": 200, "data": {}})");
        RequireHeadersSafe(http);
    }
    return 0;
}
