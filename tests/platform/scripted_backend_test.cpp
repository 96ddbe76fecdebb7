/*
 * Exercises a scripted game backend in which the test decides when and how calls are answered. A
 * call waits until Answer, Fail or AnswerAll settles it, or is settled without that step once
 * AnswerEverything is on, and its handler runs at a later Pump. A login opens the session that
 * player calls act under, so the tests answer and pump it before reading or writing data. The
 * handlers write into locals of the test, which are then compared with the expected outcome.
 */
#include "platform/headless/scripted_backend.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ScriptedBackend;

// Collects outcomes in the order the handlers run, so one comparison checks both what arrived and
// when. The handlers capture this object's address, so it must stay in place until the last pump
// that can run them.
struct Log {
    std::vector<std::string> Lines;
    // Result appears only in the return type and cannot be deduced, so callers spell it out, as in
    // Ok<host::LoginResult>("login").
    template <class Result>
    host::Backend::ResultHandler<Result> Ok(const std::string& name) {
        return host::Backend::ResultHandler<Result>::Unowned(
            [this, name](const Result&) { Lines.push_back(name + " ok"); });
    }
    // Keeps the error's name in the line, for example "read ServiceUnavailable", so a test can
    // tell one failure from another.
    host::Backend::ErrorHandler Failed(const std::string& name) {
        return host::Backend::ErrorHandler::Unowned(
            [this, name](const host::BackendError& e) { Lines.push_back(name + " " + e.Error); });
    }
};

// The title must be the one the backend accepts: the login cases below show another title refused
// with InvalidTitleId.
host::LoginWithAndroidDeviceIDRequest Android(const std::string& device, bool create = true) {
    host::LoginWithAndroidDeviceIDRequest request;
    request.TitleId = "ZEMKO";
    request.AndroidDeviceId = device;
    request.CreateAccount = create;
    return request;
}

TEST(ScriptedBackend, ServesCallsOnlyWhenAnsweredAndPumpedInTheTestsOrder) {
    ScriptedBackend backend;
    // The account exists before the login, which is why NewlyCreated is expected to be false.
    const std::string player = backend.CreatePlayer("AndroidDeviceId", "d1");
    backend.SetUserData(player, "GameData", "old");
    Log log;
    host::LoginResult login;
    backend.LoginWithAndroidDeviceID(Android("d1"),
                                     host::Backend::ResultHandler<host::LoginResult>::Unowned(
                                         [&](const host::LoginResult& r) { login = r; }),
                                     log.Failed("login"));
    ASSERT_TRUE(backend.Answer("LoginWithAndroidDeviceID"));
    backend.Pump();
    EXPECT_EQ(login.PlayFabId, player);
    EXPECT_FALSE(login.NewlyCreated);

    std::string read;
    backend.GetUserData({},
                        host::Backend::ResultHandler<host::GetUserDataResult>::Unowned(
                            [&](const host::GetUserDataResult& r) { read = r.Data->at("GameData").Value; }),
                        log.Failed("read"));
    host::UpdateUserDataRequest write;
    write.Data["GameData"] = "new";
    backend.UpdateUserData(write, log.Ok<host::UpdateUserDataResult>("write"), log.Failed("write"));
    // Both calls are unanswered and listed in the order they were made; Answer can then pick the
    // later one by name.
    EXPECT_EQ(backend.Waiting(), (std::vector<std::string>{"GetUserData", "UpdateUserData"}));

    // The write is served first, so the read sees it.
    ASSERT_TRUE(backend.Answer("UpdateUserData"));
    backend.Pump();
    EXPECT_EQ(backend.UserData(player, "GameData"), "new");
    EXPECT_EQ(backend.DataVersion(player), 2u);
    ASSERT_TRUE(backend.Answer("GetUserData"));
    // Answering settles the call but does not run its handler, so the local is still empty until
    // the pump below.
    EXPECT_EQ(read, "");
    backend.Pump();
    EXPECT_EQ(read, "new");
    EXPECT_EQ(log.Lines, std::vector<std::string>{"write ok"});
    EXPECT_EQ(backend.CountOf("GetUserData"), 1u);
}

TEST(ScriptedBackend, APlayerCallBeforeAnyLoginFailsOnTheNextPumpWithoutReachingTheBackend) {
    ScriptedBackend backend;
    Log log;
    host::UpdateUserDataRequest write;
    write.Data["GameData"] = "{}";
    // With no session the call is refused at once instead of joining the waiting list, yet the
    // error still comes through Pump, so the handler never runs inside the call itself.
    backend.UpdateUserData(write, log.Ok<host::UpdateUserDataResult>("write"), log.Failed("write"));
    EXPECT_TRUE(backend.Waiting().empty());
    EXPECT_TRUE(log.Lines.empty());
    backend.Pump();
    EXPECT_EQ(log.Lines, std::vector<std::string>{"write NotAuthenticated"});
    EXPECT_TRUE(backend.Received().empty());
}

TEST(ScriptedBackend, LoginsCreateFindOrRefuseAccounts) {
    struct Case {
        const char* Name;
        host::LoginWithAndroidDeviceIDRequest Request;
        bool Existing;
        // Either "created" or "found", set by the result handler, or the name of the expected
        // error.
        std::string Outcome;
    };
    // Paired with an existing account for d1, so the wrong title is the sole reason for the
    // refusal.
    host::LoginWithAndroidDeviceIDRequest wrongTitle = Android("d1");
    wrongTitle.TitleId = "OTHER";
    const Case cases[] = {
        {"a new device", Android("d1"), false, "created"},
        {"a known device", Android("d1"), true, "found"},
        {"an unknown device without creating", Android("d1", false), false, "AccountNotFound"},
        {"another title", wrongTitle, true, "InvalidTitleId"},
        {"no device id", Android(""), false, "InvalidParams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh backend per case keeps accounts from leaking: the first case creates d1, while
        // the third needs d1 to be unknown.
        ScriptedBackend backend;
        if (c.Existing) backend.CreatePlayer("AndroidDeviceId", "d1");
        backend.AnswerEverything(true);
        // Stays empty if neither handler runs, which matches no expected outcome and so fails the
        // case.
        std::string outcome;
        backend.LoginWithAndroidDeviceID(
            c.Request,
            host::Backend::ResultHandler<host::LoginResult>::Unowned(
                [&](const host::LoginResult& r) { outcome = r.NewlyCreated ? "created" : "found"; }),
            host::Backend::ErrorHandler::Unowned([&](const host::BackendError& e) { outcome = e.Error; }));
        backend.Pump();
        EXPECT_EQ(outcome, c.Outcome);
        EXPECT_EQ(backend.HasSession(), c.Outcome == "created" || c.Outcome == "found");
    }
}

TEST(ScriptedBackend, FailuresChosenByTheTestReachTheErrorHandler) {
    ScriptedBackend backend;
    backend.CreatePlayer("AndroidDeviceId", "d1");
    backend.AnswerEverything(true);
    Log log;
    backend.LoginWithAndroidDeviceID(Android("d1"), log.Ok<host::LoginResult>("login"), log.Failed("login"));
    backend.Pump();
    // Switched off after the login so that the read stays waiting and Fail has a call to settle.
    backend.AnswerEverything(false);
    backend.GetUserData({}, log.Ok<host::GetUserDataResult>("read"), log.Failed("read"));
    ASSERT_TRUE(backend.Fail("GetUserData", ScriptedBackend::Error("GetUserData", "ServiceUnavailable")));
    // Set before the leaderboard call is made. The AnswerAll below does not turn this failure, or
    // the one already given to the read, into a success.
    backend.FailEvery("GetLeaderboard", ScriptedBackend::Error("GetLeaderboard", "InternalServerError"));
    host::GetLeaderboardRequest board;
    board.StatisticName = "TotalScore";
    backend.GetLeaderboard(board, log.Ok<host::GetLeaderboardResult>("board"), log.Failed("board"));
    backend.AnswerAll();
    backend.Pump();
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"login ok", "read ServiceUnavailable", "board InternalServerError"}));
    // The two names are enough to fill in the rest: the error name gives the HTTP status and
    // numeric code, the call name gives the endpoint path.
    const host::BackendError error = ScriptedBackend::Error("GetUserData", "ServiceUnavailable");
    EXPECT_EQ(error.HttpCode, 503);
    EXPECT_EQ(error.ErrorCode, 1123);
    EXPECT_EQ(error.ApiEndpoint, "/Client/GetUserData");
}

TEST(ScriptedBackend, TheLeaderboardRanksByScoreWithTheProfileAskedFor) {
    ScriptedBackend backend;
    backend.AnswerEverything(true);
    // Each login moves the session to another device's player, so the score sent next is recorded
    // for that player. Devices a and c share 50 to force a tie.
    for (const auto& [device, score] : {std::pair{"a", 50}, std::pair{"b", 900}, std::pair{"c", 50}}) {
        backend.LoginWithAndroidDeviceID(Android(device), nullptr, nullptr);
        backend.Pump();
        host::UpdatePlayerStatisticsRequest stat;
        stat.Statistics.push_back({"TotalScore", score, 0u});
        backend.UpdatePlayerStatistics(stat, nullptr, nullptr);
        backend.Pump();
    }
    host::GetLeaderboardRequest request;
    request.StatisticName = "TotalScore";
    request.MaxResultsCount = 100;
    request.ProfileConstraints = host::PlayerProfileViewConstraints{false, true};
    host::GetLeaderboardResult board;
    backend.GetLeaderboard(request,
                           host::Backend::ResultHandler<host::GetLeaderboardResult>::Unowned(
                               [&](const host::GetLeaderboardResult& r) { board = r; }),
                           nullptr);
    backend.Pump();
    ASSERT_TRUE(board.Leaderboard.has_value());
    ASSERT_EQ(board.Leaderboard->size(), 3u);
    const auto& entries = *board.Leaderboard;
    EXPECT_EQ(entries[0].StatValue, 900);
    EXPECT_EQ(entries[1].PlayFabId, backend.PlayerOf("AndroidDeviceId", "a"));  // a tie goes to the first
    // Positions count from zero and tied players do not share one: scores 900, 50, 50 take 0, 1
    // and 2.
    EXPECT_EQ(entries[2].Position, 2);
    EXPECT_EQ(entries[0].Profile->Origination, "AndroidDevice");

    // The board still holds three entries here, so the checks below pass only if a new, empty list
    // replaces them; an unknown statistic is not an error.
    request.StatisticName = "Nobody";
    backend.GetLeaderboard(request,
                           host::Backend::ResultHandler<host::GetLeaderboardResult>::Unowned(
                               [&](const host::GetLeaderboardResult& r) { board = r; }),
                           nullptr);
    backend.Pump();
    ASSERT_TRUE(board.Leaderboard.has_value());
    EXPECT_TRUE(board.Leaderboard->empty());
}

TEST(ScriptedBackend, ARestartDropsTheRunsCallsAndSessionButKeepsTheData) {
    ScriptedBackend backend;
    backend.AnswerEverything(true);
    Log log;
    backend.LoginWithAndroidDeviceID(Android("d1"), log.Ok<host::LoginResult>("login"), nullptr);
    backend.Pump();
    const std::string player = backend.PlayerOf("AndroidDeviceId", "d1").value_or("");
    backend.SetUserData(player, "GameData", "kept");
    // Leaves the read unanswered, so a call is pending when the restart happens.
    backend.AnswerEverything(false);
    backend.GetUserData({}, log.Ok<host::GetUserDataResult>("read"), nullptr);
    backend.Restart();
    // Had the read survived the restart, these two steps would deliver it and add "read ok" to the
    // log.
    backend.AnswerAll();
    backend.Pump();
    EXPECT_EQ(log.Lines, std::vector<std::string>{"login ok"});
    EXPECT_FALSE(backend.HasSession());
    EXPECT_EQ(backend.UserData(player, "GameData"), "kept");
}

}  // namespace
