/*
 * Drives the REST client over real HTTP against an emulator and checks what it sends and what its
 * handlers receive. A call returns before its answer is known; the answer arrives while PumpUntil
 * pumps the HTTP layer and the backend. Outcome collects it, and Wait checks that exactly one
 * handler ran, once. Within a test the emulator, the HTTP client and the backend are shared, so an
 * early login provides the session for later calls. The address checks at the end replace HTTP
 * with a counting stub.
 */
#include "platform/common/rest_backend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "backend_emulator/backend_emulator.hpp"
#include "platform/common/curl_http.hpp"

namespace {

using namespace std::chrono_literals;
using backend_emulator::Failure;
using backend_emulator::FailureMode;

// What one call's handlers were given; Calls counts both handlers together.
template <class R>
struct Outcome {
    // Both stay empty until a handler runs, so a test can tell a missing answer from a failed one.
    std::optional<R> Result;
    std::optional<host::BackendError> Error;
    int Calls = 0;
    // The handler captures this, so an Outcome must stay in place for as long as an answer may
    // still arrive. Waiting for the answer, or destroying the backend, ends that time.
    host::Backend::ResultHandler<R> Ok() {
        return host::Backend::ResultHandler<R>::Unowned([this](const R& r) {
            Result = r;
            ++Calls;
        });
    }
    // Shares Calls with Ok, so a call that reported both success and failure would count 2 and
    // fail in Wait.
    host::Backend::ErrorHandler Failed() {
        return host::Backend::ErrorHandler::Unowned([this](const host::BackendError& e) {
            Error = e;
            ++Calls;
        });
    }
};

class RestBackendTest : public ::testing::Test {
protected:
    // ASSERT macros cannot be used in a constructor, so a failed start is noted with EXPECT and
    // the test goes on. The emulator starts before Connect because Connect asks it for its
    // address.
    explicit RestBackendTest(backend_emulator::EmulatorOptions options = {}) : emulator(options) {
        EXPECT_TRUE(emulator.Start()) << emulator.Error();
        Connect(false);
    }
    // Starts over with a new backend. The old one is destroyed first, so the two never use the
    // shared HTTP client side by side.
    void Connect(bool reportErrorAsSuccess) {
        backend.reset();
        backend = std::make_unique<platform::RestBackend>(
            http, platform::RestBackendSettings{emulator.BaseUrl(), "ZEMKO", reportErrorAsSuccess});
    }
    // Pumps like the engine does each frame until `done`, bounded in wall-clock time.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        // The steady clock does not jump when the system time is changed, so the limit holds.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // HTTP goes first, so an answer that comes in now can reach the handlers in the same
            // round, whether the backend reports it at once or in its own Pump. The condition is
            // asked only after both.
            http.Pump();
            backend->Pump();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    template <class R>
    void Wait(Outcome<R>& outcome) {
        // On a timeout this leaves only Wait, not the test, so callers check Result or Error again
        // before reading them.
        ASSERT_TRUE(PumpUntil([&] { return outcome.Calls > 0; }));
        // The condition never holds, so this pumps for the full 50 ms and its false result is
        // expected.
        PumpUntil([] { return false; }, 50ms);  // a second handler would show up here
        EXPECT_EQ(outcome.Calls, 1);
    }
    // The true asks for the account to be created, so a new id works as well as a known one. After
    // a failure the test is marked as failed and a default LoginResult comes back.
    host::LoginResult LogIn(const std::string& customId = "player-one") {
        Outcome<host::LoginResult> login;
        backend->LoginWithCustomID({"ZEMKO", customId, true}, login.Ok(), login.Failed());
        Wait(login);
        EXPECT_TRUE(login.Result.has_value()) << (login.Error ? login.Error->Report() : "");
        return login.Result.value_or(host::LoginResult{});
    }

    // Members are destroyed in reverse order: the backend goes before the HTTP client it was
    // given, and the emulator goes last.
    backend_emulator::BackendEmulator emulator;
    // The 800 ms limit lies well below the 5 s of PumpUntil, so an unanswered call ends in its
    // error handler before the wait gives up.
    platform::CurlHttp http{{.ConnectTimeout = 2000ms, .Timeout = 800ms}};
    std::unique_ptr<platform::RestBackend> backend;
};

TEST_F(RestBackendTest, EachLoginCreatesItsAccountOnceAndFindsItAfter) {
    struct Case {
        const char* Name;
        // The logins take different request types; wrapping each in a function of one shape lets a
        // single loop send them.
        std::function<void(host::Backend&, Outcome<host::LoginResult>&)> Send;
    };
    const Case cases[] = {
        {"custom id",
         [](host::Backend& b, Outcome<host::LoginResult>& o) {
             b.LoginWithCustomID({"ZEMKO", "custom-1", true}, o.Ok(), o.Failed());
         }},
        {"android device",
         [](host::Backend& b, Outcome<host::LoginResult>& o) {
             b.LoginWithAndroidDeviceID({"ZEMKO", "device-1", "Pixel", "Android 14", true}, o.Ok(),
                                        o.Failed());
         }},
        {"game services",
         [](host::Backend& b, Outcome<host::LoginResult>& o) {
             b.LoginWithGameCenter({"ZEMKO", "G:123", true, {}, {}, {}, {}}, o.Ok(), o.Failed());
         }},
    };
    // Each case has its own kind of id, so its first login meets no account even though the
    // emulator is shared. The second login sends the same id and must find that account, now with
    // an earlier login time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Outcome<host::LoginResult> first;
        c.Send(*backend, first);
        Wait(first);
        ASSERT_TRUE(first.Result.has_value());
        EXPECT_TRUE(first.Result->NewlyCreated);
        EXPECT_EQ(first.Result->PlayFabId.size(), 16u);
        EXPECT_EQ(first.Result->Entity.Type, "title_player_account");
        EXPECT_FALSE(first.Result->LastLoginTime.has_value());

        Outcome<host::LoginResult> again;
        c.Send(*backend, again);
        Wait(again);
        ASSERT_TRUE(again.Result.has_value());
        EXPECT_FALSE(again.Result->NewlyCreated);
        EXPECT_EQ(again.Result->PlayFabId, first.Result->PlayFabId);
        EXPECT_TRUE(again.Result->LastLoginTime.has_value());
    }
    EXPECT_TRUE(backend->HasSession());
}

TEST_F(RestBackendTest, SpeaksTheWireFormatAndSendsTheTicketOnlyOnPlayerCalls) {
    LogIn();
    Outcome<host::GetUserDataResult> data;
    backend->GetUserData({}, data.Ok(), data.Failed());
    Wait(data);
    // Taken after both calls have ended, so the login is at 0 and the read at 1. The size is
    // asserted first because the lines below index into it.
    const auto received = emulator.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Name, "LoginWithCustomID");
    EXPECT_FALSE(received[0].HadTicket);
    // Comparing parsed JSON ignores the order of the keys and the spacing.
    EXPECT_EQ(received[0].Body,
              nlohmann::json::parse(R"({"TitleId":"ZEMKO","CustomId":"player-one","CreateAccount":true})"));
    EXPECT_EQ(received[1].Name, "GetUserData");
    EXPECT_TRUE(received[1].HadTicket);
    EXPECT_EQ(received[1].Body, nlohmann::json::object());  // options left empty are left out
    for (const auto& call : received) {
        EXPECT_EQ(call.ContentType, "application/json");
        EXPECT_EQ(call.SdkHeader, platform::RestBackend::kSdkHeader);
    }
}

TEST_F(RestBackendTest, APlayerCallBeforeAnyLoginFailsOnTheNextPumpWithoutARequest) {
    Outcome<host::UpdateUserDataResult> write;
    backend->UpdateUserData({{{"GameData", "{}"}}, {}, {}}, write.Ok(), write.Failed());
    // The refusal must not run a handler from inside the call. It waits for the backend's own
    // Pump, and http needs no pumping because nothing was sent.
    EXPECT_EQ(write.Calls, 0);
    backend->Pump();
    ASSERT_EQ(write.Calls, 1);
    ASSERT_TRUE(write.Error.has_value());
    EXPECT_EQ(write.Error->Error, "NotAuthenticated");
    EXPECT_EQ(write.Error->HttpCode, 401);
    EXPECT_EQ(write.Error->ApiEndpoint, "/Client/UpdateUserData");
    EXPECT_EQ(emulator.Received().size(), 0u);
}

TEST_F(RestBackendTest, UserDataIsStoredWithRisingVersions) {
    const host::LoginResult player = LogIn();
    // Each write to the same key raises the version by one: v1 gives 1 and v2 gives 2.
    for (std::uint32_t version : {1u, 2u}) {
        Outcome<host::UpdateUserDataResult> write;
        backend->UpdateUserData({{{"GameData", "v" + std::to_string(version)}}, {}, {}}, write.Ok(),
                                write.Failed());
        Wait(write);
        ASSERT_TRUE(write.Result.has_value());
        EXPECT_EQ(write.Result->DataVersion, version);
    }
    Outcome<host::GetUserDataResult> read;
    backend->GetUserData({player.PlayFabId, {}, {}}, read.Ok(), read.Failed());
    Wait(read);
    ASSERT_TRUE(read.Result && read.Result->Data);
    EXPECT_EQ(read.Result->DataVersion, 2u);
    EXPECT_EQ(read.Result->Data->at("GameData").Value, "v2");
    EXPECT_EQ(read.Result->Data->at("GameData").Permission, "Private");

    Outcome<host::GetUserDataResult> unchanged;
    // The 2 names the version the caller already has. The stored data is at version 2 as well, so
    // the answer holds an empty Data, not the value again.
    backend->GetUserData({{}, {}, 2u}, unchanged.Ok(), unchanged.Failed());
    Wait(unchanged);
    ASSERT_TRUE(unchanged.Result && unchanged.Result->Data);
    EXPECT_TRUE(unchanged.Result->Data->empty());
}

TEST_F(RestBackendTest, TheLeaderboardRanksStatisticsWithProfiles) {
    const std::string low = LogIn("low").PlayFabId;
    Outcome<host::UpdatePlayerStatisticsResult> lowScore;
    // Scores go to the player logged in last, so this one must be sent before "high" logs in and
    // takes over the session.
    backend->UpdatePlayerStatistics({{{"TotalScore", 120, 0u}}}, lowScore.Ok(), lowScore.Failed());
    Wait(lowScore);
    const std::string high = LogIn("high").PlayFabId;
    Outcome<host::UpdateUserTitleDisplayNameResult> named;
    backend->UpdateUserTitleDisplayName({"Zemko Fan"}, named.Ok(), named.Failed());
    Wait(named);
    ASSERT_TRUE(named.Result.has_value());
    EXPECT_EQ(named.Result->DisplayName, "Zemko Fan");
    Outcome<host::UpdatePlayerStatisticsResult> highScore;
    backend->UpdatePlayerStatistics({{{"TotalScore", 900, 0u}}}, highScore.Ok(), highScore.Failed());
    Wait(highScore);

    Outcome<host::GetLeaderboardResult> board;
    backend->GetLeaderboard({"TotalScore", 0, 100, host::PlayerProfileViewConstraints{true, true}},
                            board.Ok(), board.Failed());
    Wait(board);
    ASSERT_TRUE(board.Result && board.Result->Leaderboard);
    const auto& entries = *board.Result->Leaderboard;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].PlayFabId, high);
    EXPECT_EQ(entries[0].StatValue, 900);
    // Positions count from 0 with the highest score first: 900 is at 0 and 120 at 1.
    EXPECT_EQ(entries[0].Position, 0);
    EXPECT_EQ(entries[0].DisplayName, "Zemko Fan");
    ASSERT_TRUE(entries[0].Profile.has_value());
    EXPECT_EQ(entries[0].Profile->Origination, "Custom");
    EXPECT_EQ(entries[1].PlayFabId, low);
    EXPECT_EQ(entries[1].Position, 1);
    // This player never set a name, so the field is absent.
    EXPECT_FALSE(entries[1].DisplayName.has_value());
    // Asked from the emulator directly, to show that the second player's 900 did not replace the
    // first player's score.
    EXPECT_EQ(emulator.Statistic(low, "TotalScore"), 120);
}

TEST_F(RestBackendTest, InvalidRequestsComeBackAsInvalidParamsWithTheirDetails) {
    LogIn();
    Outcome<host::UpdateUserTitleDisplayNameResult> unnamed;
    backend->UpdateUserTitleDisplayName({}, unnamed.Ok(), unnamed.Failed());
    Wait(unnamed);
    ASSERT_TRUE(unnamed.Error.has_value());
    EXPECT_EQ(unnamed.Error->Error, "InvalidParams");
    EXPECT_EQ(unnamed.Error->ErrorCode, 1000);
    EXPECT_EQ(unnamed.Error->HttpCode, 400);
    // The report puts the endpoint and the message on one line and the field's own complaint below
    // it.
    EXPECT_EQ(unnamed.Error->Report(),
              "/Client/UpdateUserTitleDisplayName: Invalid input parameters\n"
              "DisplayName: The DisplayName field is required.");

    Outcome<host::UpdateUserTitleDisplayNameResult> tooShort;
    // Two characters are too few. Only the name of the refused field is checked, not the wording.
    backend->UpdateUserTitleDisplayName({"Zo"}, tooShort.Ok(), tooShort.Failed());
    Wait(tooShort);
    ASSERT_TRUE(tooShort.Error.has_value());
    EXPECT_EQ(tooShort.Error->ErrorDetails.count("DisplayName"), 1u);

    Outcome<host::GetLeaderboardResult> tooMany;
    // One more than the 100 entries that the leaderboard test asks for and gets.
    backend->GetLeaderboard({"TotalScore", 0, 101, {}}, tooMany.Ok(), tooMany.Failed());
    Wait(tooMany);
    ASSERT_TRUE(tooMany.Error.has_value());
    EXPECT_EQ(tooMany.Error->ErrorDetails.count("MaxResultsCount"), 1u);

    Outcome<host::LoginResult> unknown;
    // The false forbids creating an account, so an id nobody has used must fail.
    backend->LoginWithCustomID({"ZEMKO", "nobody", false}, unknown.Ok(), unknown.Failed());
    Wait(unknown);
    ASSERT_TRUE(unknown.Error.has_value());
    EXPECT_EQ(unknown.Error->Error, "AccountNotFound");

    Outcome<host::LoginResult> wrongTitle;
    // The request names a title other than the ZEMKO in the backend's settings, and this comes
    // back as an error.
    backend->LoginWithCustomID({"OTHER", "player-one", true}, wrongTitle.Ok(), wrongTitle.Failed());
    Wait(wrongTitle);
    ASSERT_TRUE(wrongTitle.Error.has_value());
    EXPECT_EQ(wrongTitle.Error->Error, "InvalidTitleId");
    EXPECT_EQ(wrongTitle.Error->ErrorCode, 1004);
}

TEST_F(RestBackendTest, EveryRefusalOfTheErrorTableReachesTheErrorHandlerAsAnswered) {
    const char* names[] = {"InvalidParams",          "AccountNotFound",
                           "AccountBanned",          "InvalidTitleId",
                           "UnknownError",           "NameNotAvailable",
                           "NotAuthenticated",       "APINotEnabledForGameClientAccess",
                           "InvalidSessionTicket",   "InternalServerError",
                           "ServiceUnavailable",     "ConcurrentEditError",
                           "InvalidContentType",     "KeyLengthExceeded",
                           "DataLengthExceeded",     "TooManyKeys",
                           "TotalDataSizeExceeded",  "APIClientRequestRateLimitExceeded",
                           "ProfaneDisplayName",     "LeaderboardVersionNotAvailable",
                           "DataUpdateRateExceeded", "APIConcurrentRequestLimitExceeded"};
    // Both settings are run because the flag must make no difference here: the refusal still goes
    // to the error handler, with the same name and codes.
    for (bool reportAsSuccess : {false, true}) {
        Connect(reportAsSuccess);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + (reportAsSuccess ? " reported as success" : ""));
            int code = 0;
            int httpCode = 0;
            // Fills both numbers from the emulator's table, so they need not be repeated here. An
            // unknown name stops the test before anything is compared with zeros.
            ASSERT_TRUE(backend_emulator::BackendEmulator::KnownError(name, code, httpCode));
            // The 1 limits the failure to a single call, so nothing is left over for the next
            // name.
            emulator.Fail("LoginWithAndroidDeviceID", Failure{FailureMode::Refuse, name, 1});
            Outcome<host::LoginResult> login;
            backend->LoginWithAndroidDeviceID({"ZEMKO", "device-2", {}, {}, true}, login.Ok(),
                                              login.Failed());
            Wait(login);
            ASSERT_TRUE(login.Error.has_value());
            EXPECT_EQ(login.Error->Error, name);
            EXPECT_EQ(login.Error->ErrorCode, code);
            EXPECT_EQ(login.Error->HttpCode, httpCode);
            EXPECT_FALSE(login.Error->ErrorMessage.empty());
        }
    }
    // Every login in this test was refused, so no session may exist, whichever way the flag was
    // set.
    EXPECT_FALSE(backend->HasSession());
}

TEST_F(RestBackendTest, ThrottlingAndServerFailuresAreErrorsWithTheirCodes) {
    struct Case {
        FailureMode Mode;
        int HttpCode;
        const char* Error;
    };
    const Case cases[] = {
        {FailureMode::Throttle, 429, "APIClientRequestRateLimitExceeded"},
        {FailureMode::InternalError, 500, "InternalServerError"},
        {FailureMode::Unavailable, 503, "ServiceUnavailable"},
    };
    // With a session in place, the errors below can only be the planned ones and not a refusal for
    // want of a login.
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        // The 7 is set for all three modes, but only the throttled answer may pass it on as
        // RetryAfterSeconds.
        emulator.Fail("GetLeaderboard", Failure{c.Mode, {}, 1, 7});
        Outcome<host::GetLeaderboardResult> board;
        backend->GetLeaderboard({"TotalScore", 0, 10, {}}, board.Ok(), board.Failed());
        Wait(board);
        ASSERT_TRUE(board.Error.has_value());
        EXPECT_EQ(board.Error->HttpCode, c.HttpCode);
        EXPECT_EQ(board.Error->Error, c.Error);
        EXPECT_EQ(board.Error->RetryAfterSeconds,
                  c.Mode == FailureMode::Throttle ? std::optional<int>(7) : std::nullopt);
    }
}

TEST_F(RestBackendTest, AnswersThatAreNotTheBackendsJsonAreErrorsAndNeverQuoteTheAnswer) {
    const FailureMode modes[] = {FailureMode::Garbage, FailureMode::NotJson, FailureMode::WrongTypes};
    for (FailureMode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The star covers any call and -1 sets no limit on how often it fails, so ClearFailures
        // has to run before the LogIn further down can succeed.
        emulator.Fail("*", Failure{mode, {}, -1});
        Outcome<host::LoginResult> login;
        backend->LoginWithCustomID({"ZEMKO", "player-one", true}, login.Ok(), login.Failed());
        Wait(login);
        ASSERT_TRUE(login.Error.has_value());
        EXPECT_EQ(login.Error->Error, "JsonParseError");
        EXPECT_EQ(login.Error->ErrorCode, host::client_errors::kJsonParseError);
        // The garbled answer starts a session ticket: nothing of it may reach a message.
        EXPECT_EQ(login.Error->ErrorMessage.find("0000-"), std::string::npos);
        EXPECT_EQ(login.Error->ErrorMessage.find("<html>"), std::string::npos);
        EXPECT_FALSE(backend->HasSession());
    }
    emulator.ClearFailures();
    LogIn();
    emulator.Fail("GetLeaderboard", Failure{FailureMode::WrongTypes, {}, 1});
    Outcome<host::GetLeaderboardResult> board;
    backend->GetLeaderboard({"TotalScore", 0, 10, {}}, board.Ok(), board.Failed());
    Wait(board);
    ASSERT_TRUE(board.Error.has_value());
    // The message must still say what could not be read, even though it may not quote the answer.
    EXPECT_NE(board.Error->ErrorMessage.find("Leaderboard"), std::string::npos) << board.Error->ErrorMessage;
}

// The client sends the ticket back with player calls as a header, where a CR LF inside it would
// end that header and begin another. Such a ticket has to make the login itself fail, before any
// session is formed from it.
TEST_F(RestBackendTest, ALoginWhoseTicketIsNotPlainPrintableTextFailsAndTheTicketIsNeverSent) {
    struct Case {
        const char* Name;
        std::string Ticket;  // each holds "Tk7", which no message may show
        bool Accepted;
    };
    // The NUL case gives its length of 5, because a string built from the literal alone would stop
    // at the NUL and hold just "Tk7". The one accepted case comes last, so no refused case begins
    // with a session already in place.
    const Case cases[] = {
        {"CR LF and a header after it", "Tk7\r\nX-Injected: yes", false},
        {"a bare LF", "Tk7\nX-Injected: yes", false},
        {"a space", "Tk7 X", false},
        {"a tab", "Tk7\tX", false},
        {"a NUL", std::string("Tk7\0X", 5), false},
        {"a DEL", "Tk7\x7f", false},
        {"a letter outside ASCII", "Tk7\xc3\xa9", false},
        {"longer than any real ticket", "Tk7" + std::string(5000, 'x'), false},
        {"letters, digits and punctuation", "Tk7-AZaz09+/=_.~!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The emulator's count runs on through the cases, so each compares with its own starting
        // value.
        const std::size_t readsBefore = emulator.CountOf("GetUserData");
        // The 2 fills the retry seconds, which play no part here, to reach the ticket field after
        // them.
        emulator.Fail("LoginWithCustomID", Failure{FailureMode::OddTicket, {}, 1, 2, c.Ticket});
        Outcome<host::LoginResult> login;
        backend->LoginWithCustomID({"ZEMKO", "player-one", true}, login.Ok(), login.Failed());
        Wait(login);
        Outcome<host::GetUserDataResult> read;
        // This read fails with the same error name in every case: the client refuses it when there
        // is no session, and the emulator refuses it when the odd ticket was accepted. Only the
        // emulator's count of reads tells the two apart.
        backend->GetUserData({}, read.Ok(), read.Failed());
        Wait(read);
        ASSERT_TRUE(read.Error.has_value());
        EXPECT_EQ(read.Error->Error, "NotAuthenticated");  // the emulator never issued this ticket
        if (c.Accepted) {
            EXPECT_TRUE(login.Result.has_value());
            EXPECT_TRUE(backend->HasSession());
            EXPECT_EQ(emulator.CountOf("GetUserData"), readsBefore + 1);
            continue;
        }
        ASSERT_TRUE(login.Error.has_value());
        EXPECT_EQ(login.Error->Error, "JsonParseError");
        EXPECT_NE(login.Error->ErrorMessage.find("session ticket"), std::string::npos)
            << login.Error->ErrorMessage;
        // The whole report is searched, since the ticket could also slip in through the details
        // and not only through the message.
        EXPECT_EQ(login.Error->Report().find("Tk7"), std::string::npos) << login.Error->Report();
        EXPECT_EQ(login.Error->Report().find("X-Injected"), std::string::npos);
        EXPECT_FALSE(backend->HasSession());
        // No session, so the player call was refused here and never sent.
        EXPECT_EQ(emulator.CountOf("GetUserData"), readsBefore);
        EXPECT_EQ(read.Error->HttpCode, 401);
    }
}

TEST_F(RestBackendTest, AnAnswerThatNeverComesTimesOutAsConnectionTimeout) {
    // No answer arrives, so the HTTP client's 800 ms limit ends the call. The 408 therefore comes
    // from the client's side and not from an answer.
    emulator.Fail("LoginWithCustomID", Failure{FailureMode::NoAnswer, {}, 1});
    Outcome<host::LoginResult> login;
    backend->LoginWithCustomID({"ZEMKO", "player-one", true}, login.Ok(), login.Failed());
    Wait(login);
    ASSERT_TRUE(login.Error.has_value());
    EXPECT_EQ(login.Error->HttpCode, 408);
    EXPECT_EQ(login.Error->Error, "ConnectionTimeout");
    EXPECT_EQ(login.Error->ErrorCode, host::client_errors::kConnectionError);
}

TEST_F(RestBackendTest, AnUnreachableBackendIsAConnectionError) {
    // Stopped only after the fixture has connected, so the backend keeps an address where nothing
    // listens any more.
    emulator.Stop();
    Outcome<host::LoginResult> login;
    backend->LoginWithCustomID({"ZEMKO", "player-one", true}, login.Ok(), login.Failed());
    Wait(login);
    ASSERT_TRUE(login.Error.has_value());
    EXPECT_EQ(login.Error->Error, "ConnectionError");
    // Zero because there was no HTTP answer at all; a timeout is told apart by its 408.
    EXPECT_EQ(login.Error->HttpCode, 0);
}

TEST_F(RestBackendTest, AnExpiredOrUnknownTicketIsRefused) {
    LogIn();
    // The client still holds its ticket and sends it. An expired ticket is answered with
    // InvalidSessionTicket, while a never issued one got NotAuthenticated in the odd ticket test;
    // both are 401.
    emulator.ExpireTickets();
    Outcome<host::GetUserDataResult> expired;
    backend->GetUserData({}, expired.Ok(), expired.Failed());
    Wait(expired);
    ASSERT_TRUE(expired.Error.has_value());
    EXPECT_EQ(expired.Error->Error, "InvalidSessionTicket");
    EXPECT_EQ(expired.Error->HttpCode, 401);
}

TEST_F(RestBackendTest, AnswersAfterTheClientIsGoneAreDropped) {
    Outcome<host::LoginResult> login;
    backend->LoginWithCustomID({"ZEMKO", "player-one", true}, login.Ok(), login.Failed());
    // Destroyed while its request is still under way. The HTTP client lives on and finishes the
    // request, so its callback must cope with the backend being gone.
    backend.reset();
    const auto deadline = std::chrono::steady_clock::now() + 3000ms;
    // PumpUntil cannot be used here because it also pumps the backend, which is now null.
    while (std::chrono::steady_clock::now() < deadline && http.Pending() > 0) {
        http.Pump();
        std::this_thread::sleep_for(2ms);
    }
    // Shows that the request did finish, so the zero below does not merely mean an answer still on
    // its way.
    EXPECT_EQ(http.Pending(), 0u);
    EXPECT_EQ(login.Calls, 0);
}

TEST_F(RestBackendTest, TheBaseAddressTakesTheTitleId) {
    // Only an address is built and nothing is sent. The slash at the end of the base must not
    // double the one before Client.
    platform::RestBackend real(http, {"https://{TitleId}.playfabapi.com/", "AB12", false});
    EXPECT_EQ(real.Url("GetUserData"), "https://AB12.playfabapi.com/Client/GetUserData");
}

// Limits small enough to reach in a test.
class RestBackendLimitsTest : public RestBackendTest {
protected:
    // SmallLimits has to be static: it runs to make the base class's argument, before this
    // object's base is built.
    RestBackendLimitsTest() : RestBackendTest(SmallLimits()) {}
    static backend_emulator::EmulatorOptions SmallLimits() {
        backend_emulator::EmulatorOptions options;
        options.MaxKeyLength = 8;
        options.MaxValueLength = 64;
        options.MaxKeysPerRequest = 2;
        options.MaxTotalDataSize = 100;
        return options;
    }
};

TEST_F(RestBackendLimitsTest, UserDataOverTheLimitsIsRefusedWithTheSizeErrors) {
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Data;
        const char* Error;
        int Code;
    };
    // Each refused case breaks one limit: the key has 11 characters against 8, the value 65
    // against 64, and there are 3 keys against 2. The order matters for the last two: "fits"
    // leaves 60 characters stored under a, and 60 more under b would bring the player to at least
    // 120, over the total of 100.
    const Case cases[] = {
        {"a key too long", {{"GameDataKey", "x"}}, "KeyLengthExceeded", 1145},
        {"a value too long", {{"GameData", std::string(65, 'x')}}, "DataLengthExceeded", 1146},
        {"too many keys", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, "TooManyKeys", 1147},
        {"fits", {{"a", std::string(60, 'x')}}, nullptr, 0},
        {"the player's total too large", {{"b", std::string(60, 'x')}}, "TotalDataSizeExceeded", 1186},
    };
    // One login serves all cases, since the total size is counted for one player across writes.
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Outcome<host::UpdateUserDataResult> write;
        backend->UpdateUserData({c.Data, {}, {}}, write.Ok(), write.Failed());
        Wait(write);
        if (!c.Error) {
            EXPECT_TRUE(write.Result.has_value());
            continue;
        }
        ASSERT_TRUE(write.Error.has_value());
        EXPECT_EQ(write.Error->Error, c.Error);
        EXPECT_EQ(write.Error->ErrorCode, c.Code);
    }
}

// Counts what would have gone out; answers nothing.
class CountingHttp final : public host::Http {
public:
    void Get(const std::string&, host::HttpCallback) override { ++Requests; }
    void PostJson(const std::string&, const host::HttpHeaders&, const std::string&,
                  host::HttpCallback) override {
        ++Requests;
    }
    void Pump() override {}
    int Requests = 0;
};

class LogLines final : public host::LogSink {
public:
    void Write(const host::LogRecord& record) override {
        // The record's text is only borrowed, so it is copied to be readable after Write returns.
        Lines.emplace_back(record.Level, std::string(record.Message));
    }
    std::vector<std::pair<host::LogLevel, std::string>> Lines;
};

TEST(RestBackend, RefusesAnAddressThatWouldSendTheTicketInClearOrElsewhereAndSaysSoOnce) {
    struct Case {
        const char* BaseUrl;
        const char* Refusal;  // nullptr: the address is used
        // Used by the cases that give only an address and a refusal.
        const char* TitleId = "ab12";
    };
    const Case cases[] = {
        {"http://example.com", "refused http://example.com"},
        {"http://{TitleId}.playfabapi.com/", "refused http://ab12.playfabapi.com"},
        {"HTTP://example.com:80", "refused http://example.com"},
        {"ftp://127.0.0.1", "refused ftp://"},
        {"http://127.0.0.1:9", nullptr},
        {"http://localhost:9", nullptr},
        {"https://{TitleId}.playfabapi.com", nullptr},
        // A title id that would move the calls to a host of its own choosing.
        {"https://{TitleId}.playfabapi.com", "refused the title id", "evil.example/x#"},
        {"https://{TitleId}.playfabapi.com", "refused the title id", "ab12@evil.example"},
        {"https://{TitleId}.playfabapi.com", "refused the title id", "evil.example:443?"},
        {"https://backend.example/{TitleId}", "refused the title id", ""},
        {"https://backend.example", nullptr, "not/used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.BaseUrl) + " with the title id \"" + c.TitleId + "\"");
        CountingHttp http;
        LogLines log;
        // http and log are declared before the backend, so they outlive it.
        platform::RestBackend backend(http, {c.BaseUrl, c.TitleId, false, &log});
        Outcome<host::LoginResult> login;
        backend.LoginWithCustomID({"ab12", "player-one", true}, login.Ok(), login.Failed());
        // A second call on the same backend shows that the refusal is logged once and not once per
        // call, while both calls still get their error.
        Outcome<host::UpdateUserDataResult> write;
        backend.UpdateUserData({{{"GameData", "{}"}}, {}, {}}, write.Ok(), write.Failed());
        backend.Pump();
        if (!c.Refusal) {
            EXPECT_EQ(backend.AddressProblem(), "");
            EXPECT_TRUE(log.Lines.empty());
            EXPECT_EQ(http.Requests, 1);  // the login; the write waits for a session
            // The stub drops the callback, so an address that was accepted leaves the login open.
            EXPECT_EQ(login.Calls, 0);
            continue;
        }
        EXPECT_EQ(http.Requests, 0);
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_EQ(log.Lines[0].first, host::LogLevel::Error);
        EXPECT_NE(log.Lines[0].second.find(c.Refusal), std::string::npos) << log.Lines[0].second;
        EXPECT_NE(backend.AddressProblem().find(c.Refusal), std::string::npos) << backend.AddressProblem();
        // The two outcomes have different types but the same type of Error, so pointers to those
        // members fit in one loop.
        for (const auto* error : {&login.Error, &write.Error}) {
            ASSERT_TRUE(error->has_value());
            EXPECT_EQ((*error)->Error, "ConnectionError");
            EXPECT_EQ((*error)->ErrorCode, host::client_errors::kConnectionError);
            EXPECT_NE((*error)->ErrorMessage.find(c.Refusal), std::string::npos) << (*error)->ErrorMessage;
        }
        // Both errors are known to be set, so a sum of 2 means that each call ran one handler,
        // once.
        EXPECT_EQ(login.Calls + write.Calls, 2);
    }
}

}  // namespace
