#include "engine/answer.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "host/http.hpp"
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
    // As a host service keeps it: a std::function of the answer.
    const std::function<void(const host::HttpResponse&)> plain = engine::AnswerTo(asker_, &Asker::OnResponse);
    const std::function<void(const host::HttpResponse&)> keyed =
        engine::AnswerTo(asker_, &Asker::OnKeyed, std::string("GameData"), 2);
    const std::function<void(const host::HttpResponse&)> lambda = engine::AnswerTo(
        asker_, [](Asker& a, const host::HttpResponse& r) { a.Heard.push_back("lambda " + r.Body); });
    plain(Response(404));
    keyed(Response(200, "{}"));
    lambda(Response(200, "body"));
    EXPECT_EQ(asker_.Heard, (std::vector<std::string>{"status 404", "GameData #2: {}", "lambda body"}));
}

TEST_F(Answers, ThatComeAfterTheOwnerIsDestroyedAreDropped) {
    int reachedAfterDestruction = 0;
    const std::function<void(const host::HttpResponse&)> late = engine::AnswerTo(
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

}  // namespace
