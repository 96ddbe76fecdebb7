/*
 * Exercises a scripted HTTP client whose requests wait until the test supplies a response by
 * address. Answer settles one waiting request, Serve sets a standing response for an address, and
 * Pump runs the callbacks of settled requests. Callbacks append to a shared list, so its order
 * shows the order of delivery.
 */
#include "platform/headless/scripted_http.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ScriptedHttp;

// Records which answers arrived, in order.
struct Answers {
    std::vector<std::string> Got;
    // Writes name, status, then the body or, after a colon, the network error: "two:201second" or
    // "one:0:refused".
    host::HttpCallback For(const std::string& name) {
        return host::HttpCallback::Unowned([this, name](const host::HttpResponse& r) {
            Got.push_back(name + ":" + std::to_string(r.Status) + (r.NetworkError ? ":" + r.Error : r.Body));
        });
    }
};

TEST(ScriptedHttp, AnswersArriveOnlyOnPumpInTheOrderTheTestGaveThem) {
    ScriptedHttp http;
    Answers answers;
    http.Get("https://a.test/1", answers.For("one"));
    http.PostJson("https://a.test/2", {{"Content-Type", "application/json"}}, "{}", answers.For("two"));
    // Repeats the first address: the single answer given to it below goes to the older request,
    // leaving this one waiting.
    http.Get("https://a.test/1", answers.For("three"));
    EXPECT_EQ(http.Waiting(), 3u);

    EXPECT_TRUE(http.Answer("https://a.test/2", ScriptedHttp::Ok("second", 201)));
    EXPECT_TRUE(http.Answer("https://a.test/1", ScriptedHttp::NetworkFailure("refused")));
    EXPECT_FALSE(http.Answer("https://a.test/9", ScriptedHttp::Ok("")));
    EXPECT_TRUE(answers.Got.empty()) << "nothing before the pump";
    http.Pump();
    EXPECT_EQ(answers.Got, (std::vector<std::string>{"two:201second", "one:0:refused"}));
    EXPECT_EQ(http.Waiting(), 1u);

    ASSERT_EQ(http.Requests().size(), 3u);
    EXPECT_EQ(http.Requests()[1].Method, "POST");
    EXPECT_EQ(http.Requests()[1].Body, "{}");
    EXPECT_EQ(http.Requests()[1].Headers.at(0).second, "application/json");
    // Ids count from zero in the order of the requests, so the third has 2.
    EXPECT_EQ(http.Requests()[2].Id, 2u);
}

TEST(ScriptedHttp, ARequestMadeByACallbackWaitsForTheNextPump) {
    ScriptedHttp http;
    http.Serve("", ScriptedHttp::Ok("any"));
    Answers answers;
    http.Get("https://a.test/first", host::HttpCallback::Unowned([&](const host::HttpResponse&) {
                 answers.Got.push_back("first");
                 // Made while Pump is running. The standing answer settles it at once, but it is
                 // held as undelivered until the next pump.
                 http.Get("https://a.test/second", answers.For("second"));
             }));
    http.Pump();
    EXPECT_EQ(answers.Got, std::vector<std::string>{"first"});
    EXPECT_EQ(http.Undelivered(), 1u);
    http.Pump();
    EXPECT_EQ(answers.Got, (std::vector<std::string>{"first", "second:200any"}));
}

TEST(ScriptedHttp, AStandingAnswerServesWaitingAndLaterRequestsAndCanBeReplaced) {
    ScriptedHttp http;
    Answers answers;
    http.Get("https://a.test/config", answers.For("early"));
    http.Get("https://a.test/other", answers.For("other"));
    http.Serve("https://a.test/config", ScriptedHttp::Ok("v1"));
    http.Pump();
    // The early request already received v1, so the replacement shows only in the later one.
    http.Serve("https://a.test/config", ScriptedHttp::Ok("v2"));
    http.Get("https://a.test/config", answers.For("late"));
    http.Pump();
    EXPECT_EQ(answers.Got, (std::vector<std::string>{"early:200v1", "late:200v2"}));
    EXPECT_EQ(http.Waiting(), 1u) << "another address is not served";
}

}  // namespace
