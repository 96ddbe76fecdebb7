#include "backend_emulator/backend_emulator.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/engine_fixture.hpp"

namespace {

using backend_emulator::BackendEmulator;
using backend_emulator::EmulatorOptions;
using Json = nlohmann::json;

// Raw HTTP against the emulator, as any client would send it.
class BackendEmulatorTest : public ::testing::Test {
protected:
    BackendEmulatorTest() { EXPECT_TRUE(emulator.Start()) << emulator.Error(); }
    httplib::Result Post(const std::string& call, const Json& body, const httplib::Headers& headers = {},
                         const std::string& contentType = "application/json") {
        httplib::Client client("127.0.0.1", emulator.Port());
        client.set_read_timeout(5, 0);
        return client.Post(("/Client/" + call).c_str(), headers, body.dump(), contentType.c_str());
    }
    std::string LogIn(const std::string& id = "p1") {
        auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", id}, {"CreateAccount", true}});
        EXPECT_TRUE(r);
        if (!r) return {};
        return Json::parse(r->body)["data"]["SessionTicket"].get<std::string>();
    }

    BackendEmulator emulator;
};

TEST_F(BackendEmulatorTest, AnswersInTheBackendsEnvelope) {
    auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const Json body = Json::parse(r->body);
    EXPECT_EQ(body["code"], 200);
    EXPECT_EQ(body["status"], "OK");
    EXPECT_TRUE(body["data"]["SessionTicket"].is_string());
    EXPECT_TRUE(body["data"]["EntityToken"]["EntityToken"].is_string());
    EXPECT_EQ(body["data"]["NewlyCreated"], true);
}

TEST_F(BackendEmulatorTest, RefusesOtherContentTypesAndCallsWithoutAValidTicket) {
    struct Case {
        const char* Name;
        httplib::Headers Headers;
        std::string ContentType;
        int Http;
        const char* Error;
        int Code;
    };
    const std::string ticket = LogIn();
    const Case cases[] = {
        {"form content",
         {{"X-Authorization", ticket}},
         "application/x-www-form-urlencoded",
         400,
         "InvalidContentType",
         1144},
        {"no ticket", {}, "application/json", 401, "NotAuthenticated", 1074},
        {"an unknown ticket",
         {{"X-Authorization", "nobody-123"}},
         "application/json",
         401,
         "NotAuthenticated",
         1074},
        {"a valid ticket", {{"X-Authorization", ticket}}, "application/json", 200, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto r = Post("GetUserData", Json::object(), c.Headers, c.ContentType);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.Http);
        const Json body = Json::parse(r->body);
        EXPECT_EQ(body["code"], c.Http);
        if (c.Error) {
            EXPECT_EQ(body["error"], c.Error);
            EXPECT_EQ(body["errorCode"], c.Code);
            EXPECT_TRUE(body["errorMessage"].is_string());
        }
    }
}

TEST_F(BackendEmulatorTest, ReportsErrorsAsSuccessWhenAsked) {
    auto plain = Post("GetUserData", Json::object());
    auto reported = Post("GetUserData", Json::object(), {{"X-ReportErrorAsSuccess", "true"}});
    ASSERT_TRUE(plain && reported);
    EXPECT_EQ(plain->status, 401);
    EXPECT_EQ(reported->status, 200);
    EXPECT_EQ(Json::parse(reported->body)["code"], 401);
    EXPECT_EQ(Json::parse(reported->body)["error"], "NotAuthenticated");
}

TEST_F(BackendEmulatorTest, ThrottlingCarriesRetryAfter) {
    emulator.Fail("*", {backend_emulator::FailureMode::Throttle, {}, 1, 9});
    auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(r->get_header_value("Retry-After"), "9");
    EXPECT_EQ(Json::parse(r->body)["retryAfterSeconds"], 9);
    auto next =
        Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);  // the failure was for one answer
}

TEST_F(BackendEmulatorTest, FailuresCanBeChosenOverItsAdminEndpoint) {
    httplib::Client client("127.0.0.1", emulator.Port());
    auto set = client.Post("/Admin/Fail",
                           R"({"Call": "LoginWithCustomID", "Mode": "Refuse", "Error": "AccountBanned"})",
                           "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    auto refused =
        Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(Json::parse(refused->body)["error"], "AccountBanned");
    ASSERT_TRUE(client.Post("/Admin/Clear", "", "application/json"));
    auto fine =
        Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200);
    auto bad = client.Post("/Admin/Fail", R"({"Call": "*", "Mode": "Explode"})", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

TEST(BackendEmulator, KeepsItsAccountsAndDataInItsDatabaseFile) {
    testing_support::TempContent folder;
    EmulatorOptions options;
    options.Database = folder.Dir() / "backend.db";
    std::string player;
    {
        BackendEmulator first(options);
        ASSERT_TRUE(first.Start()) << first.Error();
        player = first.CreatePlayer("CustomId", "kept");
        first.SetUserData(player, "GameData", "{\"TotalCoins\": 5}");
    }
    BackendEmulator second(options);
    ASSERT_TRUE(second.Start()) << second.Error();
    EXPECT_EQ(second.PlayerOf("CustomId", "kept"), player);
    EXPECT_EQ(second.UserData(player, "GameData"), "{\"TotalCoins\": 5}");
    EXPECT_EQ(second.DataVersion(player), 1u);
}

TEST(BackendEmulator, TwoEmulatorsServeOnTheirOwnFreePorts) {
    BackendEmulator a;
    BackendEmulator b;
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    EXPECT_NE(a.Port(), b.Port());
    EXPECT_GT(a.Port(), 0);
    a.Stop();
    b.Stop();
}

}  // namespace
