/*
 * Checks that a frame begins by handing over the answers waiting in the host's services, ahead of
 * the behaviours' callbacks. Scripted HTTP and backend services are given requests and answers
 * first; one Tick then has to deliver them, and a second must deliver nothing more. The other test
 * plugs a service in after the engine is made, so the engine has to look at the current list when
 * it ticks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "platform/headless/scripted_backend.hpp"
#include "platform/headless/scripted_http.hpp"

namespace {

std::vector<std::string>* journal = nullptr;

class Starter final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Starter)
public:
    // Writes without a null check, so the journal must be set before the first Tick.
    void Start() override { journal->push_back("Start"); }
};

}  // namespace

// The host's answers reach the game at the start of the frame, before any Start or Update, and every
// service on the list is pumped without the engine naming it.
TEST(EngineHostPumps, AnswersOfEveryPumpedServiceArriveAtTheStartOfTheFrame) {
    std::vector<std::string> lines;
    journal = &lines;
    platform::ScriptedHttp http;
    platform::ScriptedBackend backend;
    host::Services services;
    services.Http = &http;
    services.Backend = &backend;
    {
        // The inner block ends the engine before the services and lines that it and the callbacks
        // refer to.
        engine::Engine engine(services, {});
        http.Get("https://config.example/ads.json",
                 host::HttpCallback::Unowned([&lines](const host::HttpResponse& r) {
                     lines.push_back("http " + std::to_string(r.Status));
                 }));
        backend.AnswerEverything(true);
        backend.LoginWithCustomID(
            {}, host::Backend::ResultHandler<host::LoginResult>::Unowned([&lines](const host::LoginResult&) {
                lines.push_back("backend login");
            }),
            host::Backend::ErrorHandler::Unowned(
                [&lines](const host::BackendError& e) { lines.push_back("backend error " + e.Error); }));
        ASSERT_TRUE(http.Answer("", platform::ScriptedHttp::Ok("{}")));
        engine.CreateObject("Starter").AddComponent<Starter>();

        engine.Tick(0.125);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "http 200");
        // Only the prefix is compared, so a login and a backend error both pass: the test is about
        // when the answer arrives, not what it says.
        EXPECT_EQ(lines[1].rfind("backend", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], "Start");
        lines.clear();
        engine.Tick(0.125);
        EXPECT_TRUE(lines.empty()) << "each answer once";
    }
    journal = nullptr;
}

TEST(EngineHostPumps, AServicePluggedInAfterTheEngineIsMadeIsPumpedToo) {
    engine::Engine engine({}, {});
    platform::ScriptedHttp http;
    engine.Services().Http = &http;
    int answers = 0;
    http.Get("https://config.example/ads.json",
             host::HttpCallback::Unowned([&answers](const host::HttpResponse&) { ++answers; }));
    http.Serve("", platform::ScriptedHttp::Ok("{}"));
    engine.Tick(0.125);
    EXPECT_EQ(answers, 1);
}
