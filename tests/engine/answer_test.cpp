#include "engine/answer.hpp"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "host/backend.hpp"
#include "host/device.hpp"
#include "host/handler.hpp"
#include "host/http.hpp"
#include "platform/common/rest_backend.hpp"
#include "platform/headless/scripted_backend.hpp"
#include "platform/headless/scripted_http.hpp"
#include "support/engine_fixture.hpp"

namespace {

// A behaviour waiting on answers, as the cloud save and the remote configuration do.
class Asker final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Asker)
public:
    void OnDone() { Heard.push_back("done"); }
    void OnResponse(const host::HttpResponse& response) {
        Heard.push_back("status " + std::to_string(response.Status));
    }
    void OnKeyed(const std::string& key, int attempt, const host::HttpResponse& response) {
        Heard.push_back(key + " #" + std::to_string(attempt) + ": " + response.Body);
    }
    std::vector<std::string> Heard;
};

class Answers : public testing_support::EngineFixture {
protected:
    engine::Object& object_ = engine.CreateObject("Asker");
    Asker& asker_ = *object_.AddComponent<Asker>();
};

host::HttpResponse Response(long status, std::string body = {}) {
    host::HttpResponse r;
    r.Status = status;
    r.Body = std::move(body);
    return r;
}

TEST_F(Answers, ReachTheOperationWithBoundValuesFirstAndTheAnswerLast) {
    // As a host service keeps it: a handler made from the answer.
    const host::HttpCallback plain = engine::AnswerTo(asker_, &Asker::OnResponse);
    const host::HttpCallback keyed = engine::AnswerTo(asker_, &Asker::OnKeyed, std::string("GameData"), 2);
    const host::HttpCallback lambda = engine::AnswerTo(
        asker_, [](Asker& a, const host::HttpResponse& r) { a.Heard.push_back("lambda " + r.Body); });
    plain(Response(404));
    keyed(Response(200, "{}"));
    lambda(Response(200, "body"));
    EXPECT_EQ(asker_.Heard, (std::vector<std::string>{"status 404", "GameData #2: {}", "lambda body"}));
}

TEST_F(Answers, ThatComeAfterTheOwnerIsDestroyedAreDropped) {
    int reachedAfterDestruction = 0;
    const host::HttpCallback late = engine::AnswerTo(
        asker_, [&reachedAfterDestruction](Asker&, const host::HttpResponse&) { ++reachedAfterDestruction; });
    const auto done = engine::AnswerTo(asker_, &Asker::OnDone);
    EXPECT_TRUE(done.OwnerAlive());
    engine.Destroy(object_);
    Frame();  // the destruction happens at the end of the frame
    EXPECT_FALSE(done.OwnerAlive());
    late(Response(200));  // the memory of Asker is gone: a dangling call would be caught by the sanitizers
    done();
    EXPECT_EQ(reachedAfterDestruction, 0);
}

TEST_F(Answers, ATweenCompletionForABehaviourOnAnotherObjectIsDroppedWithThatBehaviour) {
    // The panel that slides outlives the behaviour that slid it (a scene's controller unloaded while a
    // run-wide panel moves): the completion must not reach the controller.
    engine::Object& panel = engine.CreateObject("Panel");
    engine.Tweens().LocalMoveX(panel, 655, 0.25f).OnComplete(engine::AnswerTo(asker_, &Asker::OnDone));
    auto* survivor = engine.CreateObject("Survivor").AddComponent<Asker>();
    engine.Tweens().LocalMoveX(panel, 655, 0.25f).OnComplete(engine::AnswerTo(*survivor, &Asker::OnDone));
    engine.Destroy(object_);
    Run(0.5);
    EXPECT_EQ(panel.LocalPosition().x, 655.0f) << "the tween itself runs to its end";
    EXPECT_EQ(survivor->Heard, (std::vector<std::string>{"done"}));
}

TEST_F(Answers, ATweenCompletionRunsOnceWhileItsOwnerLives) {
    engine::Object& panel = engine.CreateObject("Panel");
    engine.Tweens().LocalMoveX(panel, 1700, 0.5f).OnComplete(engine::AnswerTo(asker_, &Asker::OnDone));
    Run(0.375);
    EXPECT_TRUE(asker_.Heard.empty());
    Run(0.25);
    EXPECT_EQ(asker_.Heard, (std::vector<std::string>{"done"}));
    Run(1);
    EXPECT_EQ(asker_.Heard.size(), 1u);
}

// What the host services take. Only an answer that guards its owner converts; everything else must say by
// name that it needs no guard (Handler::Unowned), so a forgotten guard is a compile error, not a crash later.
using PageAnswer = decltype(engine::AnswerTo(std::declval<Asker&>(), &Asker::OnResponse));
using DoneAnswer = decltype(engine::AnswerTo(std::declval<Asker&>(), &Asker::OnDone));
using PlainLambda = decltype([](const host::HttpResponse&) {});
using PlainFunction = std::function<void(const host::HttpResponse&)>;
using FunctionPointer = void (*)(const host::HttpResponse&);
// A lambda that holds a guarded answer is still a lambda: whatever else it captures is not guarded.
using LambdaAroundAnAnswer = decltype([](PageAnswer answer) {
    return [answer](const host::HttpResponse& r) { answer(r); };
}(std::declval<PageAnswer>()));

static_assert(std::is_convertible_v<PageAnswer, host::HttpCallback>);
static_assert(std::is_convertible_v<DoneAnswer, host::Handler<void()>>);
static_assert(!std::is_constructible_v<host::HttpCallback, PlainLambda>);
static_assert(!std::is_convertible_v<PlainLambda, host::HttpCallback>);
static_assert(!std::is_constructible_v<host::HttpCallback, PlainFunction>);
static_assert(!std::is_convertible_v<PlainFunction, host::HttpCallback>);
static_assert(!std::is_constructible_v<host::HttpCallback, FunctionPointer>);
static_assert(!std::is_convertible_v<FunctionPointer, host::HttpCallback>);
static_assert(!std::is_constructible_v<host::HttpCallback, LambdaAroundAnAnswer>);
// A handler of another answer is not this one.
static_assert(!std::is_constructible_v<host::HttpCallback, host::Handler<void(bool)>>);
// Said by name, anything that takes the answer is accepted.
static_assert(std::is_same_v<decltype(host::HttpCallback::Unowned(PlainLambda{})), host::HttpCallback>);

// The same, at the services' own entry points.
template <class F>
concept HttpGetTakes = requires(host::Http& http, F done) {
    http.Get(std::string(), done);
};
template <class F>
concept HttpPostTakes = requires(host::Http& http, F done) {
    http.PostJson(std::string(), host::HttpHeaders(), std::string(), done);
};
template <class Ok, class Failed>
concept BackendTakes = requires(host::Backend& backend, Ok ok, Failed failed) {
    backend.GetUserData(host::GetUserDataRequest(), ok, failed);
};
template <class F>
concept DeviceTakes = requires(host::Device& device, F done) {
    device.Authenticate(done);
};

using DataAnswer =
    decltype(engine::AnswerTo(std::declval<Asker&>(), [](Asker&, const host::GetUserDataResult&) {}));
using ErrorAnswer =
    decltype(engine::AnswerTo(std::declval<Asker&>(), [](Asker&, const host::BackendError&) {}));
using SignInAnswer = decltype(engine::AnswerTo(std::declval<Asker&>(), [](Asker&, bool) {}));
using PlainDataLambda = decltype([](const host::GetUserDataResult&) {});
using PlainErrorLambda = decltype([](const host::BackendError&) {});
using PlainSignInLambda = decltype([](bool) {});

static_assert(HttpGetTakes<PageAnswer> && HttpPostTakes<PageAnswer>);
static_assert(!HttpGetTakes<PlainLambda> && !HttpPostTakes<PlainLambda>);
static_assert(!HttpGetTakes<PlainFunction> && !HttpGetTakes<FunctionPointer>);
static_assert(HttpGetTakes<host::HttpCallback>, "what Unowned made goes through");
static_assert(BackendTakes<DataAnswer, ErrorAnswer>);
static_assert(!BackendTakes<PlainDataLambda, ErrorAnswer>, "a guarded failure does not excuse the result");
static_assert(!BackendTakes<DataAnswer, PlainErrorLambda>, "nor a guarded result the failure");
static_assert(!BackendTakes<std::function<void(const host::GetUserDataResult&)>,
                            std::function<void(const host::BackendError&)>>);
static_assert(BackendTakes<DataAnswer, std::nullptr_t>, "no failure handler at all says so with nullptr");
static_assert(DeviceTakes<SignInAnswer>);
static_assert(!DeviceTakes<PlainSignInLambda> && !DeviceTakes<std::function<void(bool)>>);
static_assert(!DeviceTakes<void (*)(bool)>);

TEST(Handler, AnEmptyOneIsFalseAndCallingItDoesNothing) {
    for (const host::Handler<void(int)>& empty :
         {host::Handler<void(int)>(), host::Handler<void(int)>(nullptr)}) {
        EXPECT_FALSE(empty);
        EXPECT_NO_THROW(empty(3));
    }
    int heard = 0;
    const auto unowned = host::Handler<void(int)>::Unowned([&heard](int n) { heard += n; });
    EXPECT_TRUE(unowned);
    unowned(3);
    const host::Handler<void(int)> copy = unowned;
    copy(4);
    EXPECT_EQ(heard, 7);
}

// Asks each service that answers later, as the cloud save and the remote configuration do, and notes every
// answer in a journal that outlives it. A caller told to leave destroys its object in the frame it asked,
// as a scene unloaded right after a request would.
class Caller final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Caller)
public:
    std::vector<std::string>* Journal = nullptr;
    bool AskNow = false;
    bool LeaveAfterAsking = false;

    void Update() override {
        if (!AskNow) return;
        AskNow = false;
        host::Services& services = Services();
        services.Http->Get("https://config.example/" + Owner().Name,
                           engine::AnswerTo(*this, &Caller::OnPage));
        host::LoginWithCustomIDRequest login;
        login.TitleId = "ZEMKO";
        login.CustomId = Owner().Name;
        login.CreateAccount = true;
        services.Backend->LoginWithCustomID(
            login, engine::AnswerTo(*this, &Caller::OnLogin),
            engine::AnswerTo(*this, &Caller::OnFailure, std::string("login")));
        // Made before any login was answered: refused by the client on its next pump, without waiting.
        services.Backend->GetUserData({}, engine::AnswerTo(*this, &Caller::OnData),
                                      engine::AnswerTo(*this, &Caller::OnFailure, std::string("data")));
        services.Device->Authenticate(engine::AnswerTo(*this, &Caller::OnSignIn));
        if (LeaveAfterAsking) GetEngine().Destroy(Owner());
    }
    void OnPage(const host::HttpResponse& r) { Note("page " + std::to_string(r.Status)); }
    void OnLogin(const host::LoginResult& r) {
        Note(std::string("login ") + (r.NewlyCreated ? "new" : "known"));
    }
    void OnData(const host::GetUserDataResult&) { Note("data"); }
    void OnFailure(const std::string& call, const host::BackendError& e) { Note(call + " " + e.Error); }
    void OnSignIn(bool ok) { Note(ok ? "signed in" : "not signed in"); }

private:
    void Note(const std::string& what) { Journal->push_back(Owner().Name + ": " + what); }
};

class LateAnswers : public testing_support::EngineFixture {
protected:
    LateAnswers() {
        engine.Services().Http = &http;
        engine.Services().Backend = &backend;
        host.Device.HoldAuthentication(true);
        host.Device.SetAuthenticationResult(true);
    }
    Caller& Make(const std::string& name, bool leaves) {
        Caller& caller = *engine.CreateObject(name).AddComponent<Caller>();
        caller.Journal = &journal;
        caller.AskNow = true;
        caller.LeaveAfterAsking = leaves;
        return caller;
    }

    platform::ScriptedHttp http;
    platform::ScriptedBackend backend;
    std::vector<std::string> journal;
};

TEST_F(LateAnswers, ForABehaviourDestroyedBeforeTheyArePumpedRunNothingOfIt) {
    Make("Gone", true);
    Make("Live", false);
    Frame();  // both ask; Gone is destroyed at the end of this frame
    ASSERT_EQ(http.Waiting(), 2u);
    ASSERT_EQ(backend.Waiting().size(), 2u);
    ASSERT_EQ(host.Device.WaitingAuthentications(), 2u);
    EXPECT_TRUE(journal.empty()) << "nothing answers inside the frame that asked";

    http.Serve("", platform::ScriptedHttp::Ok("{}"));
    EXPECT_EQ(backend.AnswerAll(), 2u);
    host.Device.AnswerAuthentication();  // the platform's sign-in answers as it likes, here at once
    Frame();                             // the pumps deliver every answer at the start of the frame
    EXPECT_EQ(http.Undelivered(), 0u);
    EXPECT_EQ(backend.CountOf("LoginWithCustomID"), 2u) << "both logins were served, so both were answered";
    EXPECT_THAT(journal, testing::UnorderedElementsAre("Live: signed in", "Live: page 200", "Live: login new",
                                                       "Live: data NotAuthenticated"));
    Frame();
    EXPECT_EQ(journal.size(), 4u) << "each answer once";
}

TEST_F(LateAnswers, RelayedThroughTheBackendClientAreDroppedWithTheirOwnerToo) {
    // The REST client answers through the HTTP service: the game's answer rides inside the client's own.
    platform::RestBackendSettings settings;
    settings.BaseUrl = "https://{TitleId}.example.test";
    settings.TitleId = "ZEMKO";
    platform::RestBackend rest(http, settings);
    engine.Services().Backend = &rest;
    Make("Gone", true);
    Make("Live", false);
    Frame();
    // Two pages and two logins wait; the data reads were refused by the client before any login.
    ASSERT_EQ(http.Waiting(), 4u);

    http.Serve("https://ZEMKO.example.test/Client/LoginWithCustomID",
               platform::ScriptedHttp::Ok(
                   R"({"code": 200, "status": "OK", "data": {"PlayFabId": "P1", "SessionTicket": "T-1",)"
                   R"( "NewlyCreated": true, "EntityToken": {"EntityToken": "E-1",)"
                   R"( "Entity": {"Id": "E1", "Type": "title_player_account"}}}})"));
    http.Serve("", platform::ScriptedHttp::Ok("{}"));
    host.Device.AnswerAuthentication();
    Frame();
    EXPECT_EQ(http.Undelivered(), 0u);
    EXPECT_TRUE(rest.HasSession()) << "the logins were answered and read";
    EXPECT_THAT(journal, testing::UnorderedElementsAre("Live: signed in", "Live: page 200", "Live: login new",
                                                       "Live: data NotAuthenticated"));
}

}  // namespace
