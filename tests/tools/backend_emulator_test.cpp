/*
 * Exercises the backend emulator over HTTP on the loopback address: its answer envelope, error
 * codes, chosen failures, limits, ticket expiry and stored data. Tests on the fixture share one
 * setup, a started emulator with default options, while the plain tests build their own, several
 * with options that set small limits, a clock or a database file. An emulator is started before a
 * client asks for its port. Besides the answers, some tests read the emulator's own records, such
 * as the received calls and issued tickets, to see what it kept.
 */
#include "backend_emulator/backend_emulator.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is recorded here and the test body still runs.
    BackendEmulatorTest() { EXPECT_TRUE(emulator.Start()) << emulator.Error(); }
    // Opens a new client for the call, so no connection state carries over between calls. The
    // result is empty when no HTTP answer came, so callers check it before reading the status or
    // body.
    httplib::Result Post(const std::string& call, const Json& body, const httplib::Headers& headers = {},
                         const std::string& contentType = "application/json") {
        httplib::Client client("127.0.0.1", emulator.Port());
        // A silent emulator fails the test after five seconds instead of holding it up.
        client.set_read_timeout(5, 0);
        return client.Post(("/Client/" + call).c_str(), headers, body.dump(), contentType.c_str());
    }
    // CreateAccount lets an id the emulator has not seen log in. Without an answer the ticket is
    // empty and the failure is already recorded.
    std::string LogIn(const std::string& id = "p1") {
        auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", id}, {"CreateAccount", true}});
        EXPECT_TRUE(r);
        if (!r) return {};
        return Json::parse(r->body)["data"]["SessionTicket"].get<std::string>();
    }

    // A new emulator for each test, so accounts, tickets and chosen failures do not leak from one
    // to the next.
    BackendEmulator emulator;
};

TEST_F(BackendEmulatorTest, AnswersInTheBackendsEnvelope) {
    auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const Json body = Json::parse(r->body);
    // The envelope repeats the HTTP status as a number in its body, next to the data member.
    EXPECT_EQ(body["code"], 200);
    EXPECT_EQ(body["status"], "OK");
    EXPECT_TRUE(body["data"]["SessionTicket"].is_string());
    // The token text sits one level down, in a member with the same name as the object around it.
    EXPECT_TRUE(body["data"]["EntityToken"]["EntityToken"].is_string());
    // The emulator has just started and has no account for p1, so this login creates it.
    EXPECT_EQ(body["data"]["NewlyCreated"], true);
}

TEST_F(BackendEmulatorTest, RefusesOtherContentTypesAndCallsWithoutAValidTicket) {
    // A null Error marks a row that should succeed, for which the error members are not looked at.
    struct Case {
        const char* Name;
        httplib::Headers Headers;
        std::string ContentType;
        int Http;
        const char* Error;
        int Code;
    };
    // A real ticket goes into the form content row too, so that its content type is the one thing
    // wrong with it.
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
    // Both calls lack a ticket and fail for the same reason. The header changes the HTTP status to
    // 200, while the code in the body still says 401, so a client has to read the body.
    auto reported = Post("GetUserData", Json::object(), {{"X-ReportErrorAsSuccess", "true"}});
    ASSERT_TRUE(plain && reported);
    EXPECT_EQ(plain->status, 401);
    EXPECT_EQ(reported->status, 200);
    EXPECT_EQ(Json::parse(reported->body)["code"], 401);
    EXPECT_EQ(Json::parse(reported->body)["error"], "NotAuthenticated");
}

TEST_F(BackendEmulatorTest, ThrottlingCarriesRetryAfter) {
    // The call name * covers any call. The 1 limits the failure to one answer and the 9 is the
    // number of seconds to wait, as the checks below show.
    emulator.Fail("*", {backend_emulator::FailureMode::Throttle, {}, 1, 9});
    auto r = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 429);
    // The wait is given twice, as text in the header and as a number in the body, and the two must
    // agree.
    EXPECT_EQ(r->get_header_value("Retry-After"), "9");
    EXPECT_EQ(Json::parse(r->body)["retryAfterSeconds"], 9);
    auto next =
        Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);  // the failure was for one answer
}

// Chooses the failures over HTTP instead of calling Fail directly, as a client outside this
// process would.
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
    // Lifts the refusal, so the login that follows must succeed however long the rule would have
    // lasted.
    ASSERT_TRUE(client.Post("/Admin/Clear", "", "application/json"));
    auto fine =
        Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200);
    // Each body has one wrong name, first the mode and then the call, so both names must be
    // checked before a rule is accepted.
    for (const char* wrong :
         {R"({"Call": "*", "Mode": "Explode"})", R"({"Call": "Nonsense", "Mode": "Refuse"})"}) {
        SCOPED_TRACE(wrong);
        auto bad = client.Post("/Admin/Fail", wrong, "application/json");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400);
    }
    ASSERT_TRUE(client.Post("/Admin/Fail",
                            R"({"Call": "LoginWithCustomID", "Mode": "OddTicket", "Ticket": "a b"})",
                            "application/json"));
    // The chosen ticket has to come back unchanged, with its space, so clients can be tried with
    // unusual tickets.
    auto odd = Post("LoginWithCustomID", {{"TitleId", "ZEMKO"}, {"CustomId", "p1"}, {"CreateAccount", true}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(Json::parse(odd->body)["data"]["SessionTicket"], "a b");
}

TEST_F(BackendEmulatorTest, ABodyNestedTooDeeplyIsNotRead) {
    struct Case {
        int Depth;
        int Http;
    };
    // The limit lies between the first two rows: 64 levels, the login object and 63 arrays, are
    // accepted and 65 are refused. The last row goes far beyond it.
    const Case cases[] = {{64, 200}, {65, 400}, {5000, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Depth);
        // The login object is one level; the member "Extra" nests the rest.
        const std::string extra = std::string(c.Depth - 1, '[') + std::string(c.Depth - 1, ']');
        const std::string body =
            R"({"TitleId": "ZEMKO", "CustomId": "p1", "CreateAccount": true, "Extra": )" + extra + "}";
        httplib::Client client("127.0.0.1", emulator.Port());
        auto r = client.Post("/Client/LoginWithCustomID", body, "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.Http);
        if (c.Http != 200) {
            EXPECT_EQ(Json::parse(r->body)["error"], "InvalidParams");
        }
    }
    // Refused calls are recorded as well, in order of arrival, but with a null body because theirs
    // was not read.
    const auto received = emulator.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_TRUE(received[0].Body.is_object());
    EXPECT_TRUE(received[1].Body.is_null());
    EXPECT_TRUE(received[2].Body.is_null());
}

// A login body padded with spaces to exactly `bytes`.
std::string LoginOfSize(std::size_t bytes, const std::string& id = "p1") {
    // Spaces after the closing brace are valid JSON whitespace, so padding changes the size of the
    // body and not its meaning. A size below the natural length, such as 0, gives the unpadded
    // body.
    std::string body = R"({"TitleId": "ZEMKO", "CustomId": ")" + id + R"(", "CreateAccount": true})";
    if (body.size() < bytes) body.append(bytes - body.size(), ' ');
    return body;
}

TEST(BackendEmulator, ABodyOverTheLimitIsAnswered413UnkeptAndServingGoesOn) {
    // 65536 bytes, small enough that bodies on both sides of the limit are quick to send.
    constexpr std::size_t kLimit = 64 * 1024;
    EmulatorOptions options;
    options.MaxRequestBytes = kLimit;
    BackendEmulator emulator(options);
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    // Sends `bytes` in pieces of 4 KiB with no announced length.
    const auto chunked = [](httplib::Client& client, const std::string& method, const std::string& path,
                            std::size_t bytes) {
        const std::string body = LoginOfSize(bytes);
        auto provider = [body](std::size_t offset, httplib::DataSink& sink) {
            // The client calls this repeatedly with the offset reached so far. A body of 65536
            // bytes goes out as 16 pieces of 4096, and the call after them finds nothing left and
            // ends the body with done.
            if (offset < body.size()) {
                sink.write(body.data() + offset, std::min<std::size_t>(4096, body.size() - offset));
            } else {
                sink.done();
            }
            return true;
        };
        // Any method name other than PUT is sent as POST.
        return method == "PUT" ? client.Put(path.c_str(), provider, "application/json")
                               : client.Post(path.c_str(), provider, "application/json");
    };
    struct Case {
        const char* Name;
        std::function<httplib::Result(httplib::Client&)> Send;
        int Http;
    };
    // The limit itself is allowed: 65536 bytes get 200 and 65537 get 413. The size is judged
    // whether or not the path is served, so a body of 16 times the limit gets 413 even at
    // /Nowhere, while a small PUT to an unserved route gets 404.
    const Case cases[] = {
        {"an announced length at the limit",
         [](httplib::Client& c) {
             return c.Post("/Client/LoginWithCustomID", LoginOfSize(kLimit), "application/json");
         },
         200},
        {"an announced length over the limit",
         [](httplib::Client& c) {
             return c.Post("/Client/LoginWithCustomID", LoginOfSize(kLimit + 1), "application/json");
         },
         413},
        {"an announced length far over the limit",
         [](httplib::Client& c) {
             return c.Post("/Client/LoginWithCustomID", LoginOfSize(16 * kLimit), "application/json");
         },
         413},
        {"chunks up to the limit",
         [&](httplib::Client& c) { return chunked(c, "POST", "/Client/LoginWithCustomID", kLimit); }, 200},
        {"chunks over the limit",
         [&](httplib::Client& c) { return chunked(c, "POST", "/Client/LoginWithCustomID", 16 * kLimit); },
         413},
        {"chunks over the limit to the admin endpoint",
         [&](httplib::Client& c) { return chunked(c, "POST", "/Admin/Fail", 16 * kLimit); }, 413},
        {"chunks over the limit to no endpoint",
         [&](httplib::Client& c) { return chunked(c, "POST", "/Nowhere", 16 * kLimit); }, 413},
        {"chunks to no endpoint with PUT",
         [&](httplib::Client& c) { return chunked(c, "PUT", "/Client/GetUserData", 100); }, 404},
        {"chunks over the limit with PUT",
         [&](httplib::Client& c) { return chunked(c, "PUT", "/Client/GetUserData", 16 * kLimit); }, 413},
    };
    // The nine rows are each followed by one plain login. With the two rows that fit and are
    // logins themselves, that makes the 11 logins counted at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        httplib::Client client("127.0.0.1", emulator.Port());
        client.set_read_timeout(5, 0);
        // Sending is bounded as well as reading, since a large upload could stall if the other
        // side stopped taking it.
        client.set_write_timeout(5, 0);
        auto r = c.Send(client);
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.Http);
        if (c.Http == 413) {
            const Json body = Json::parse(r->body, nullptr, false);
            EXPECT_EQ(body["code"], 413);
            EXPECT_EQ(body["error"], "DataLengthExceeded");
            EXPECT_EQ(body["errorCode"], 1146);
        }
        // Still serving.
        httplib::Client next("127.0.0.1", emulator.Port());
        auto login = next.Post("/Client/LoginWithCustomID", LoginOfSize(0), "application/json");
        ASSERT_TRUE(login);
        EXPECT_EQ(login->status, 200);
    }
    // Only the bodies within the limit were taken as calls: the two that fit and the logins after each case.
    EXPECT_EQ(emulator.CountOf("LoginWithCustomID"), 2u + std::size(cases));
    for (const auto& call : emulator.Received()) EXPECT_LE(call.Body.dump().size(), kLimit);
}

TEST(BackendEmulator, TheRequestLogKeepsTheLatestCallsWithinItsBounds) {
    // Two bounds work together, a number of calls and a number of bytes. A row sets one of them
    // high enough to play no part, so that the other decides what is kept.
    struct Case {
        const char* Name;
        std::size_t MaxCalls;
        std::size_t MaxBytes;
        std::size_t BodyBytes;
        std::vector<std::string> Kept;  // the custom ids of the calls kept, oldest first
    };
    // Five logins, p0 to p4, are sent per row. A count of 3 keeps the last three. With 1000 bytes
    // and bodies of 400, two take 800 and a third would make 1200, so p3 and p4 stay. A single
    // body of 400 does not fit into 300, so the log ends up empty.
    const Case cases[] = {
        {"a count of three", 3, 1 << 20, 0, {"p2", "p3", "p4"}},
        {"a thousand bytes", 100, 1000, 400, {"p3", "p4"}},
        {"a call larger than the log keeps nothing", 100, 300, 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EmulatorOptions options;
        options.MaxReceivedCalls = c.MaxCalls;
        options.MaxReceivedBytes = c.MaxBytes;
        BackendEmulator emulator(options);
        ASSERT_TRUE(emulator.Start()) << emulator.Error();
        httplib::Client client("127.0.0.1", emulator.Port());
        for (int i = 0; i < 5; ++i) {
            auto r = client.Post("/Client/LoginWithCustomID",
                                 LoginOfSize(c.BodyBytes, "p" + std::to_string(i)), "application/json");
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
        }
        std::vector<std::string> kept;
        for (const auto& call : emulator.Received()) kept.push_back(call.Body.value("CustomId", "?"));
        EXPECT_EQ(kept, c.Kept);
        // The count of calls is kept apart from the log, so it still says 5 after older entries
        // have been dropped.
        EXPECT_EQ(emulator.CountOf("LoginWithCustomID"), 5u);
    }
}

// The emulator's clock, moved by hand.
struct HandClock {
    // Atomic because the test moves the clock while the emulator may read it from a serving
    // thread. It starts at a fixed 438000 hours after the epoch, so the results do not depend on
    // the real time.
    std::atomic<std::chrono::system_clock::rep> Ticks{
        std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)).time_since_epoch().count()};
    std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(Ticks.load()));
    }
    // Converts seconds into the clock's own ticks, whose length differs between standard
    // libraries.
    void Advance(std::chrono::seconds by) { Ticks += std::chrono::system_clock::duration(by).count(); }
};

// With both durations at one hour, a ticket is live for an hour, known but expired for the next,
// and then forgotten. The error name tells the last two apart: InvalidSessionTicket for a known,
// expired ticket and NotAuthenticated for one the emulator no longer has.
TEST(BackendEmulator, TicketsAreForgottenLongAfterTheyExpireAndTheOldestGoWhenTooMany) {
    HandClock clock;
    EmulatorOptions options;
    options.TicketLifetime = std::chrono::hours(1);
    options.ExpiredTicketsKept = std::chrono::hours(1);
    options.MaxTickets = 3;
    // Captures the clock by reference, so it is declared before the emulator and destroyed after
    // it.
    options.Clock = [&clock] { return clock.Now(); };
    BackendEmulator emulator(options);
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    httplib::Client client("127.0.0.1", emulator.Port());
    // An empty ticket stands for a login that got no answer.
    const auto logIn = [&](const std::string& id) {
        auto r = client.Post("/Client/LoginWithCustomID", LoginOfSize(0, id), "application/json");
        return r ? Json::parse(r->body)["data"]["SessionTicket"].get<std::string>() : std::string();
    };
    // The answer to a player call with `ticket`: its error name, or "OK".
    const auto use = [&](const std::string& ticket) {
        auto r = client.Post("/Client/GetUserData", {{"X-Authorization", ticket}}, "{}", "application/json");
        if (!r) return std::string("no answer");
        const Json body = Json::parse(r->body);
        return body["code"] == 200 ? std::string("OK") : body["error"].get<std::string>();
    };

    const std::string first = logIn("p1");
    EXPECT_EQ(use(first), "OK");
    // Moves to exactly the lifetime, which pins the edge: a ticket aged one full hour has already
    // expired.
    clock.Advance(std::chrono::hours(1));
    EXPECT_EQ(use(first), "InvalidSessionTicket");
    const std::string second = logIn("p2");  // the first has not been expired for long: kept
    EXPECT_EQ(use(first), "InvalidSessionTicket");
    // Two hours in, the first ticket has been expired for an hour, and the second, issued at one
    // hour, has just expired.
    clock.Advance(std::chrono::hours(1));
    const std::string third = logIn("p3");  // an hour after it expired: forgotten
    EXPECT_EQ(use(first), "NotAuthenticated");
    EXPECT_EQ(use(second), "InvalidSessionTicket");
    EXPECT_EQ(use(third), "OK");
    // The expired second ticket and the live third one remain; expired tickets still count while
    // they are kept.
    EXPECT_EQ(emulator.IssuedTickets().size(), 2u);

    // Three at most: a fourth and a fifth login push out the oldest, live or not.
    const std::string fourth = logIn("p4");
    // After p4 the emulator holds second, third and fourth, which is the limit of three, so this
    // login drops second.
    const std::string fifth = logIn("p5");
    EXPECT_EQ(emulator.IssuedTickets().size(), 3u);
    // This ticket was answered as expired a moment ago and is now unknown, which shows it was
    // removed to make room.
    EXPECT_EQ(use(second), "NotAuthenticated");
    for (const std::string& live : {third, fourth, fifth}) EXPECT_EQ(use(live), "OK");
}

TEST(BackendEmulator, KeepsItsAccountsAndDataInItsDatabaseFile) {
    // Declared first, so the folder is removed after both emulators that use the database file are
    // gone.
    testing_support::TempContent folder;
    EmulatorOptions options;
    options.Database = folder.Dir() / "backend.db";
    std::string player;
    {
        // The inner scope ends the first emulator before the second opens the same file, so what
        // the second finds must have come from the file.
        BackendEmulator first(options);
        ASSERT_TRUE(first.Start()) << first.Error();
        player = first.CreatePlayer("CustomId", "kept");
        first.SetUserData(player, "GameData", "{\"TotalCoins\": 5}");
    }
    BackendEmulator second(options);
    ASSERT_TRUE(second.Start()) << second.Error();
    // The same player id must come back, since the stored data is looked up by it.
    EXPECT_EQ(second.PlayerOf("CustomId", "kept"), player);
    EXPECT_EQ(second.UserData(player, "GameData"), "{\"TotalCoins\": 5}");
    // One SetUserData call made version 1, and opening the file again must neither reset nor raise
    // it.
    EXPECT_EQ(second.DataVersion(player), 1u);
}

TEST(BackendEmulator, TwoEmulatorsServeOnTheirOwnFreePorts) {
    BackendEmulator a;
    BackendEmulator b;
    ASSERT_TRUE(a.Start());
    // Both run at the same time, as a port given up by one could rightly be handed to the other.
    ASSERT_TRUE(b.Start());
    EXPECT_NE(a.Port(), b.Port());
    EXPECT_GT(a.Port(), 0);
    a.Stop();
    b.Stop();
}

}  // namespace
