/*
 * Runs chains of tweens frame by frame and checks when each step moves, when its completion is
 * heard and what ends a run. A chain is built by clearing it and adding steps, then started with
 * the engine's tweens and an owner; completions call methods of that owner, which note their order
 * in a list. Scales and the fill start at 0, so a value still at 0 shows that a step has not
 * begun.
 */
#include "engine/tween_chain.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::LoopType;
using engine::TweenProperty;

// A screen with a chain of its own, as the pause panel and the end screens have.
class Screen final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Screen)
public:
    void Opened() { Heard.push_back("opened"); }
    void Lit() { Heard.push_back("lit"); }
    void Restart() { Heard.push_back("restart"); }
    engine::TweenChain Chain;
    std::vector<std::string> Heard;
};

class TweenChains : public testing_support::EngineFixture {
protected:
    engine::Object& panel_ = engine.CreateObject("Panel");
    engine::Image& fill_ = *panel_.AddComponent<engine::Image>();
    engine::Object& label_ = engine.CreateObject("Label");
    engine::Object& button_ = engine.CreateObject("Button");
    engine::Object& screenObject_ = engine.CreateObject("Screen");
    Screen& screen_ = *screenObject_.AddComponent<Screen>();

    TweenChains() {
        fill_.SetFill(0);
        label_.SetLocalScale(0);
        button_.SetLocalScale(0);
    }
};

TEST_F(TweenChains, EachStepStartsWhenThePreviousCompletesAndItsCompletionRunsFirst) {
    // The steps last 0.25, 0.25 and 0.5 seconds, so they end at 0.25, 0.5 and 1.0, and the runs
    // below stop at or between those times.
    screen_.Chain.Clear()
        .Step(panel_, TweenProperty::FillAmount, 1, 0.25f)
        .Step(label_, TweenProperty::Scale, 1, 0.25f)
        .Then(engine::AnswerTo(screen_, &Screen::Lit))
        .Step(button_, TweenProperty::LocalX, 655, 0.5f)
        .SetEase(engine::Ease::Linear)
        .Then(engine::AnswerTo(screen_, &Screen::Opened));
    screen_.Chain.Start(engine.Tweens(), screen_);
    ASSERT_TRUE(screen_.Chain.Running());

    Run(0.125);
    EXPECT_GT(fill_.Fill(), 0.0f);
    EXPECT_EQ(label_.LocalScale(), 0.0f) << "the second step waits for the first";
    Run(0.125);
    EXPECT_EQ(fill_.Fill(), 1.0f);
    EXPECT_EQ(label_.LocalScale(), 0.0f) << "a step made in a tween step first moves in the next frame";
    Run(0.25);
    EXPECT_EQ(label_.LocalScale(), 1.0f);
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"lit"}));
    EXPECT_EQ(button_.LocalPosition().x, 0.0f);
    Run(0.25);
    EXPECT_FLOAT_EQ(button_.LocalPosition().x, 655 * 0.5f);  // linear, half-way
    EXPECT_TRUE(screen_.Heard.size() == 1u);
    Run(0.25);
    EXPECT_EQ(button_.LocalPosition().x, 655.0f);
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"lit", "opened"}));
    EXPECT_FALSE(screen_.Chain.Running());
}

TEST_F(TweenChains, AStepWithThePreviousStartsTogetherAndTheLoopingOneDoesNotHoldTheChain) {
    engine::Object& ray = engine.CreateObject("Ray");
    // Step opens a group and With joins it. Loops follows the ray's With and shapes that turn
    // alone; with -1 it has no end, so the group is over when the label and button finish.
    screen_.Chain.Clear()
        .Step(panel_, TweenProperty::FillAmount, 1, 0.25f)
        .Step(label_, TweenProperty::Scale, 1, 0.25f)
        .With(ray, TweenProperty::Rotation, engine::Vec3(0, 0, 180), 4)
        .Loops(-1, LoopType::Incremental)
        .With(button_, TweenProperty::Scale, 1, 0.25f)
        .Then(engine::AnswerTo(screen_, &Screen::Lit))
        .Step(panel_, TweenProperty::FillAmount, 0.5f, 0.25f)
        .Then(engine::AnswerTo(screen_, &Screen::Opened));
    screen_.Chain.Start(engine.Tweens(), screen_);
    Run(0.25 + 0.125);
    EXPECT_GT(label_.LocalScale(), 0.0f);
    EXPECT_EQ(label_.LocalScale(), button_.LocalScale()) << "the group moves in step";
    Run(0.125);
    EXPECT_EQ(button_.LocalScale(), 1.0f);
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"lit"})) << "a step's own completion, with its group";
    // The group ended at 0.5 and the last step needs 0.25 more, so 0.875 is past its end.
    Run(0.25 + 0.125);
    EXPECT_EQ(fill_.Fill(), 0.5f) << "the endless turn did not hold the chain";
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"lit", "opened"}));
    EXPECT_EQ(engine.Tweens().ActiveCount(), 1u) << "only the endless turn goes on";
}

TEST_F(TweenChains, AStepWhoseObjectIsGoneIsPassedOver) {
    engine::Object& gone = engine.CreateObject("Gone");
    engine::Object& noImage = engine.CreateObject("NoImage");
    screen_.Chain.Clear()
        .Step(gone, TweenProperty::Scale, 1, 0.25f)
        .Step(noImage, TweenProperty::FillAmount, 1, 0.25f)
        .Step(label_, TweenProperty::Scale, 1, 0.25f)
        .Then(engine::AnswerTo(screen_, &Screen::Opened));
    // Destroyed after the chain was built, so the step holds a target that no longer exists when
    // the run begins.
    engine.Destroy(gone);
    Frame();
    screen_.Chain.Start(engine.Tweens(), screen_);
    // Just the label's own duration: the two steps that can't be made take no time. Waiting for
    // them would put its end at 0.75.
    Run(0.25);
    EXPECT_EQ(label_.LocalScale(), 1.0f);
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"opened"}));
}

TEST_F(TweenChains, StopsWhenItsOwnerIsDestroyedThoughItsObjectsLive) {
    screen_.Chain.Clear()
        .Step(panel_, TweenProperty::FillAmount, 1, 0.5f)
        .Step(label_, TweenProperty::Scale, 1, 0.25f);
    screen_.Chain.Start(engine.Tweens(), screen_);
    Run(0.125);
    engine.Destroy(screenObject_);
    Frame();  // gone at the end of this frame, before the first step completes
    // Long enough for the 0.375 left of the first step and the whole second one, had it started.
    Run(1);
    EXPECT_EQ(fill_.Fill(), 1.0f) << "the step under way runs to its end";
    EXPECT_EQ(label_.LocalScale(), 0.0f) << "nothing after it starts";
}

TEST_F(TweenChains, RealTimeStepsRunThroughAPause) {
    engine.SetTimeScale(0);
    screen_.Chain.Clear()
        .Step(label_, TweenProperty::Scale, 1, 0.25f)
        .Step(button_, TweenProperty::Scale, 1, 0.25f);
    screen_.Chain.Start(engine.Tweens(), screen_, /*realTime=*/true);
    // Two steps of 0.25 plus one frame to spare, all with the time scale at 0.
    Run(0.625);
    EXPECT_EQ(button_.LocalScale(), 1.0f);

    // Back to 0, since the first run left it at 1 and a frozen step could not be told from a
    // finished one.
    label_.SetLocalScale(0);
    screen_.Chain.Start(engine.Tweens(), screen_);  // scaled time: frozen
    Run(1);
    EXPECT_EQ(label_.LocalScale(), 0.0f);
}

TEST_F(TweenChains, RestartedFromACompletionTheOldRunNoLongerAdvances) {
    // Resume pressed while the opening runs: the closing chain takes over the same objects.
    screen_.Chain.Clear()
        .Step(label_, TweenProperty::Scale, 1, 0.25f)
        .Step(button_, TweenProperty::Scale, 1, 0.25f)
        .Then(engine::AnswerTo(screen_, &Screen::Opened));
    screen_.Chain.Start(engine.Tweens(), screen_);
    Run(0.125);
    // The label is half-way through its time. The old run's next step was due at 0.25, and
    // clearing and starting anew must keep it from beginning.
    screen_.Chain.Clear()
        .Step(panel_, TweenProperty::FillAmount, 1, 0.5f)
        .Then(engine::AnswerTo(screen_, &Screen::Restart));
    screen_.Chain.Start(engine.Tweens(), screen_);
    Run(1);
    EXPECT_EQ(button_.LocalScale(), 0.0f) << "the first run's next step never started";
    EXPECT_EQ(screen_.Heard, (std::vector<std::string>{"restart"}));
}

}  // namespace
