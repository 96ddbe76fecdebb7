/*
 * Checks the easing curves and the tween manager by running frames in simulated time and comparing
 * object properties with values worked out by hand. The curve tests call Evaluate directly; the
 * others start tweens through a manager, advance frames, then read positions, scales, angles and
 * fills back. A tween takes its start value from the object, first moves in the frame after its
 * creation, and writes its exact end value before its completion callback runs. Durations and run
 * lengths are sums of binary fractions, so a leg ends exactly on a frame where a test needs it to.
 */
#include "engine/tween.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Vec3;

// Angles are compared the short way round: 359.99 is near 0.
void ExpectAngleNear(float actual, float expected, float tolerance = 0.01f) {
    // Wrapping the difference removes whole turns: 340 against -20 differs by 360, which wraps to
    // 0. The message prints both raw angles, since the wrapped difference alone would not tell
    // what was read.
    EXPECT_NEAR(engine::WrapAngle180(actual - expected), 0.0f, tolerance) << actual << " vs " << expected;
}

// GoogleTest builds a new fixture for each test, so no object or tween passes from one test to the
// next. The inherited engine object shares its name with the namespace; in front of a double colon
// C++ looks up only namespaces, types and templates, so engine::Object still means the namespace.
class TweenManagerTest : public testing_support::EngineFixture {
protected:
    // These references are bound after the base class is built, so the inherited engine already
    // exists when they call it.
    engine::TweenManager& tweens_ = engine.Tweens();
    engine::Object& mover_ = engine.CreateObject("Mover");
};

TEST(TweenEase, CurvesPassTheirFixedPoints) {
    struct Case {
        Ease Curve;
        float T;
        float Expected;
    };
    // The OutFlash rows fit 1 - (1 - t)^2 * |cos(2 pi t)|: at 0.5 that is 1 - 0.25 = 0.75, while
    // at 0.25 and 0.75 the cosine is zero and the curve touches 1 before its end. InOutQuad at
    // 0.75 is 1 - 2 * 0.25^2 = 0.875.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::Linear, 0.75f, 0.75f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InQuad, 0.25f, 0.0625f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutFlash, 0.25f, 1.0f},
        {Ease::OutFlash, 0.5f, 0.75f},
        {Ease::OutFlash, 0.75f, 1.0f},
        // 1 - (7/8)^2 * cos(pi/4)
        {Ease::OutFlash, 0.125f, 1 - 0.765625f * 0.70710678f},
        // Outside 0..1 the curves hold their ends.
        {Ease::Linear, -0.5f, 0.0f},
        {Ease::OutQuad, 1.5f, 1.0f},
    };
    for (const Case& c : cases) {
        // The enum value is used as an index into the name table, which works only while the table
        // lists the curves in enum order from zero.
        SCOPED_TRACE(std::string(engine::EnumNames<Ease>::Values[static_cast<int>(c.Curve)].second) + " at " +
                     std::to_string(c.T));
        EXPECT_NEAR(engine::Evaluate(c.Curve, c.T), c.Expected, 1e-5f);
    }
}

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (const auto& [curve, name] : engine::EnumNames<Ease>::Values) {
        SCOPED_TRACE(name);
        // Compared without a tolerance, because a curve that lands just beside 0 or 1 through
        // rounding would pass the 1e-5 check used for the fixed points.
        EXPECT_EQ(engine::Evaluate(curve, 0), 0.0f);
        EXPECT_EQ(engine::Evaluate(curve, 1), 1.0f);
    }
}

TEST_F(TweenManagerTest, EachEaseShapesTheLegAndSetsTheEndExactly) {
    for (const auto& [curve, name] : engine::EnumNames<Ease>::Values) {
        SCOPED_TRACE(name);
        // The previous curve left x at 0.7 and a tween starts from the current value, so x has to
        // go back to 0. The 5 in y would show a stray write to another axis.
        mover_.SetLocalPosition({0, 5, 0});
        engine::TweenHandle h = tweens_.LocalMoveX(mover_, 0.7f, 1).SetEase(curve);
        Run(0.5);
        EXPECT_NEAR(mover_.LocalPosition().x, 0.7f * engine::Evaluate(curve, 0.5f), 1e-5f);
        Run(0.375);
        EXPECT_NEAR(mover_.LocalPosition().x, 0.7f * engine::Evaluate(curve, 0.875f), 1e-5f);
        EXPECT_TRUE(h.IsActive());
        // The three runs add up to exactly 1 s, so the tween ends in this frame and the target
        // itself must be read back.
        Run(0.125);
        EXPECT_EQ(mover_.LocalPosition().x, 0.7f);
        EXPECT_EQ(mover_.LocalPosition().y, 5.0f);  // LocalX leaves the other axes alone
        EXPECT_FALSE(h.IsActive());
    }
}

TEST_F(TweenManagerTest, DefaultEaseIsOutQuad) {
    tweens_.Scale(mover_, 5, 1);
    Run(0.5);
    // OutQuad gives 0.75 at half time, so the scale has gone from 1 to 4; a linear default would
    // read 3.
    EXPECT_FLOAT_EQ(mover_.LocalScale(), 1 + 4 * 0.75f);
}

TEST_F(TweenManagerTest, EachPropertyGoesFromItsCurrentValueToTheEnd) {
    engine::Object& parent = engine.CreateObject("Parent");
    // A turned parent makes local and world angles differ, so a tween that mixed up the two would
    // miss its expected values: local 20 is world 50 here.
    parent.SetLocalEulerAngles({0, 0, 30});
    engine::Object& child = engine.CreateObject("Child", &parent);
    auto* image = child.AddComponent<engine::Image>();

    // Prepare has to run before Make, because the tween starts from the value it finds. Read
    // returns a single number, so LocalMove is followed by its z alone.
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        std::function<engine::TweenHandle()> Make;
        std::function<float()> Read;
        float Start, Middle, End;
    };
    // The cases share one child, so each sets up the property it animates. Rotate has to stay
    // last: the check after the loop reads the local angle that it leaves behind.
    const Case cases[] = {
        {"LocalMove",
         [&] {
             child.SetLocalPosition({1, 2, 3});
         },
         [&] {
             return tweens_.LocalMove(child, {3, 2, -1}, 1);
         },
         [&] { return child.LocalPosition().z; }, 3, 1, -1},
        {"LocalMoveX",
         [&] {
             child.SetLocalPosition({2, 0, 0});
         },
         [&] { return tweens_.LocalMoveX(child, 6, 1); }, [&] { return child.LocalPosition().x; }, 2, 4, 6},
        {"Scale", [&] { child.SetLocalScale(2); }, [&] { return tweens_.Scale(child, 0, 1); },
         [&] { return child.LocalScale(); }, 2, 1, 0},
        {"Fill", [&] { image->SetFill(0.25f); }, [&] { return tweens_.Fill(*image, 0.75f, 1); },
         [&] { return image->Fill(); }, 0.25f, 0.5f, 0.75f},
        {"LocalRotate",
         [&] {
             child.SetLocalEulerAngles({0, 0, 20});
         },
         [&] {
             return tweens_.LocalRotate(child, {0, 0, 80}, 1);
         },
         [&] { return child.LocalEulerAngles().z; }, 20, 50, 80},
        // World rotation under a parent turned by 30: the child's world angle goes 50 -> 110.
        {"Rotate",
         [&] {
             child.SetLocalEulerAngles({0, 0, 20});
         },
         [&] {
             return tweens_.Rotate(child, {0, 0, 110}, 1);
         },
         [&] { return child.EulerAngles().z; }, 50, 80, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        engine::TweenHandle h = c.Make().SetEase(Ease::Linear);
        // Read before a frame has run: making a tween must not move the object by itself.
        EXPECT_NEAR(c.Read(), c.Start, 0.01f);
        Run(0.5);
        EXPECT_NEAR(c.Read(), c.Middle, 0.01f);
        Run(0.5);
        EXPECT_NEAR(c.Read(), c.End, 0.01f);
        EXPECT_FALSE(h.IsActive());
    }
    // The world tween turned the child within its parent: 110 - 30.
    ExpectAngleNear(child.LocalEulerAngles().z, 80);
}

// Makes one tween in its first Update.
class TweensInUpdate final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(TweensInUpdate)
public:
    void Update() override {
        // A negative frame number means that no tween was made yet. Without this guard each Update
        // would add another tween.
        if (MadeInFrame >= 0) return;
        MadeInFrame = GetTime().FrameCount;
        Tweens().LocalMoveX(Owner(), 8, 1).SetEase(Ease::Linear);
    }
    std::int64_t MadeInFrame = -1;
};

TEST_F(TweenManagerTest, AdvancesFirstInTheFrameAfterItWasMade) {
    // The test does not assume in which frame a new component gets its first Update; it ticks
    // until a frame number has been recorded.
    auto* maker = mover_.AddComponent<TweensInUpdate>();
    while (maker->MadeInFrame < 0) engine.Tick(kStep);
    EXPECT_EQ(mover_.LocalPosition().x, 0.0f);  // made in this frame's Update, before the tween step
    engine.Tick(kStep);
    // One step covers 1 of 8 units in a 1 s tween, so kStep is 0.125 s. Had the tween also
    // advanced in the frame that made it, x would be 2.
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 1.0f);
}

TEST_F(TweenManagerTest, LoopsPlayEachLegTheirWay) {
    struct Case {
        LoopType Loop;
        // x at these times of a 0 -> 4 linear tween of 1 s per leg, three legs.
        float At0875, At1125, At1875, At2125, AtEnd;
    };
    // At 1.125 s the second leg is an eighth done: Restart is at 0.5 again, Yoyo has come down
    // from 4 to 3.5, and Incremental has gone on from 4 to 4.5. The third leg of Yoyo runs
    // forward, so it ends at 4, while Incremental ends at 3 * 4 = 12.
    const Case cases[] = {
        {LoopType::Restart, 3.5f, 0.5f, 3.5f, 0.5f, 4},
        {LoopType::Yoyo, 3.5f, 3.5f, 0.5f, 0.5f, 4},
        {LoopType::Incremental, 3.5f, 4.5f, 7.5f, 8.5f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumNames<LoopType>::Values[static_cast<int>(c.Loop)].second);
        // The loop before this one left x at 4 or 12, which would otherwise become the new start
        // value.
        mover_.SetLocalPosition({0, 0, 0});
        engine::TweenHandle h = tweens_.LocalMoveX(mover_, 4, 1).SetEase(Ease::Linear).SetLoops(3, c.Loop);
        Run(0.875);
        EXPECT_FLOAT_EQ(mover_.LocalPosition().x, c.At0875);
        Run(0.25);
        EXPECT_FLOAT_EQ(mover_.LocalPosition().x, c.At1125);
        Run(0.75);
        EXPECT_FLOAT_EQ(mover_.LocalPosition().x, c.At1875);
        Run(0.25);
        EXPECT_FLOAT_EQ(mover_.LocalPosition().x, c.At2125);
        // This brings the total to 2.875 s, still inside the third leg; the last eighth of a
        // second ends it.
        Run(0.75);
        EXPECT_TRUE(h.IsActive());
        Run(0.125);
        EXPECT_EQ(mover_.LocalPosition().x, c.AtEnd);
        EXPECT_FALSE(h.IsActive());
    }
}

TEST_F(TweenManagerTest, YoyoPlaysTheBackwardLegTimeReversed) {
    engine::TweenHandle h =
        tweens_.LocalMoveX(mover_, 4, 1).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo);
    // If InQuad were applied afresh to the way back, x would be 4 * (1 - 0.25^2) = 3.75 at this
    // point.
    Run(1.25);
    // A quarter into the way back is the forward curve at three quarters: 4 * 0.75^2.
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 2.25f);
    // At 1.875 s an eighth of the way back is left, which is the forward curve at 0.125.
    Run(0.625);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 4 * 0.125f * 0.125f);
    Run(0.125);
    EXPECT_EQ(mover_.LocalPosition().x, 0.0f);  // an even number of legs ends where it began
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenManagerTest, LeftoverTimeOfALegCarriesIntoTheNext) {
    engine::TweenHandle h =
        tweens_.LocalMoveX(mover_, 4, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
    // Three ticks make 0.9375 s, or 3.75 of 4. The tick length does not divide the leg, so the
    // fourth tick runs over its end.
    for (int i = 0; i < 3; ++i) engine.Tick(0.3125);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 3.75f);
    // Dropping the leftover 0.25 s at the end of the leg would leave x at 0 instead of 1.
    engine.Tick(0.3125);  // 1.25 s: a quarter into the second leg
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 1.0f);
    Run(100);
    EXPECT_TRUE(h.IsActive());  // forever
}

TEST_F(TweenManagerTest, RotationsTurnTheShortWayAboutEachAxis) {
    struct Case {
        float From, To, AtQuarter;
    };
    // The turn is the difference wrapped to half a circle: 90 to 300 is +210, hence -150, and a
    // quarter of that gives 90 - 37.5 = 52.5. From 0 to 180 both ways are equally long, and the
    // row settles on the positive one by expecting 45, not 315.
    const Case cases[] = {{350, 10, 355}, {10, 350, 5}, {0, 180, 45}, {90, 300, 52.5f}, {300, 90, 337.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " -> " + std::to_string(c.To));
        mover_.SetLocalEulerAngles({0, c.From, 0});
        tweens_.LocalRotate(mover_, {0, c.To, 0}, 1).SetEase(Ease::Linear);
        Run(0.25);
        ExpectAngleNear(mover_.LocalEulerAngles().y, c.AtQuarter);
        Run(0.75);
        ExpectAngleNear(mover_.LocalEulerAngles().y, c.To);
    }
}

TEST_F(TweenManagerTest, IncrementalNeedleKeepsTurningTheSameWay) {
    // The needle turns 9 degrees a second, so 19.875 s makes 178.875. Each leg has to add the same
    // +180; choosing a short way anew at the half turn could send it back.
    tweens_.LocalRotate(mover_, {0, 0, 180}, 20).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    Run(19.875);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 178.875f);
    Run(0.125);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 180);
    Run(0.125);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 181.125f);  // on past 180, not back
    // The total is now 39.875 s, or 358.875 degrees. The second leg then ends on a full turn,
    // which reads as 0, and the third goes on from there.
    Run(19.75);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 358.875f);
    Run(0.125);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 0);
    Run(0.125);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 1.125f);
}

TEST_F(TweenManagerTest, RotationStepIsFromEulerOfTheEasedAngles) {
    mover_.SetLocalEulerAngles({10, 20, 30});
    // Turns of +90, -80 (the short way to 300) and +170.
    tweens_.LocalRotate(mover_, {100, 300, 200}, 1).SetEase(Ease::Linear);
    Run(0.5);
    // Half of each turn is added to its own axis: 10 + 45, 20 - 40 and 30 + 85. A slerp between
    // the two end rotations would in general pass through a different one.
    const engine::Quat expected = engine::FromEuler({55, -20, 115});
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped; 1 means equal rotations.
    EXPECT_NEAR(std::abs(glm::dot(mover_.LocalRotation(), expected)), 1.0f, 1e-6f);
}

TEST_F(TweenManagerTest, NeedleWoundUpForAThousandLegsStaysOnTrack) {
    tweens_.LocalRotate(mover_, {0, 0, 180}, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    // This is 1000 s, so 1000 legs of 180 degrees: 180000 degrees or 500 whole turns, which reads
    // as 0. A float of that size has steps of 1/64 degree, coarser than the default tolerance of
    // 0.01, and 0.05 leaves room for that.
    for (int i = 0; i < 4000; ++i) engine.Tick(0.25);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 0, 0.05f);
    engine.Tick(0.25);
    ExpectAngleNear(mover_.LocalEulerAngles().z, 45, 0.05f);
}

TEST_F(TweenManagerTest, TimeScaleZeroFreezesScaledTweensButNotRealTimeOnes) {
    engine::Object& clock = engine.CreateObject("PauseMenuClock");
    tweens_.LocalMoveX(mover_, 4, 1).SetEase(Ease::Linear);
    tweens_.LocalMoveX(clock, 4, 1).SetEase(Ease::Linear).SetRealTime();
    Run(0.25);
    engine.SetTimeScale(0);
    // Frames go on while the time scale is zero. The real-time tween moves from 1 to 3 in this
    // half second and the scaled one stays at 1.
    Run(0.5);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(clock.LocalPosition().x, 3.0f);
    engine.SetTimeScale(1);
    // The scaled tween resumes where it stopped and reaches 0.5 s of its own time; the pause is
    // not made up for.
    Run(0.25);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 2.0f);
    EXPECT_EQ(clock.LocalPosition().x, 4.0f);
}

TEST_F(TweenManagerTest, CompletionRunsOnceAfterTheEndValueIsSet) {
    int calls = 0;
    float seen = -1;
    // The position is read inside the callback, so the 4 checked below shows that the end value
    // was written before the call and not merely in the same step.
    tweens_.LocalMoveX(mover_, 4, 0.5f).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        ++calls;
        seen = mover_.LocalPosition().x;
    }));
    Run(0.375);
    EXPECT_EQ(calls, 0);
    Run(0.125);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 4.0f);
    // Running on for a second would expose a callback that fires again after the end.
    Run(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tweens_.ActiveCount(), 0u);
}

TEST_F(TweenManagerTest, CompletionCanChainTheNextTweenWhichStartsNextFrame) {
    tweens_.LocalMoveX(mover_, 4, 0.5f)
        .SetEase(Ease::Linear)
        .OnComplete(engine::AnswerTo(
            mover_, [this](engine::Object&) { tweens_.LocalMoveX(mover_, 0, 0.5f).SetEase(Ease::Linear); }));
    Run(0.5);
    EXPECT_EQ(mover_.LocalPosition().x, 4.0f);
    // The one active tween is the follow-up; the tween that has just completed no longer counts.
    EXPECT_EQ(tweens_.ActiveCount(), 1u);
    Run(0.125);
    // An eighth of a second is a quarter of the 0.5 s leg from 4 to 0. The follow-up starts at 4
    // because the end value was set before it was made.
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 3.0f);
    Run(0.375);
    EXPECT_EQ(mover_.LocalPosition().x, 0.0f);
    EXPECT_EQ(tweens_.ActiveCount(), 0u);
}

TEST_F(TweenManagerTest, TwoTweensEndingInOneStepCompleteInOrderAndTheFollowUpWaits) {
    std::vector<std::string> order;
    tweens_.LocalMoveX(mover_, 4, 0.5f).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        order.push_back("move");
    }));
    tweens_.Scale(mover_, 3, 0.5f).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        order.push_back("scale");
        // This tween is added while the manager is still completing others, so adding must not
        // upset that step. The innermost lambda refers to the local vector itself, not to the
        // callback around it, and so stays valid once that callback is gone.
        tweens_.LocalMoveX(mover_, 0, 0.5f)
            .SetEase(Ease::Linear)
            .OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) { order.push_back("back"); }));
    }));
    Run(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"move", "scale"}));
    EXPECT_EQ(mover_.LocalPosition().x, 4.0f);  // the follow-up was made in this step: it waits a frame
    Run(0.125);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 3.0f);
    Run(0.375);
    EXPECT_EQ(order, (std::vector<std::string>{"move", "scale", "back"}));
}

TEST_F(TweenManagerTest, CompletionMayKillTweensOfItsObjectInTheSameStep) {
    int scaleCompleted = 0;
    int killed = -1;
    // The handle is stored first because the callback captures this variable by reference and uses
    // it during the run.
    engine::TweenHandle move = tweens_.LocalMoveX(mover_, 4, 0.5f);
    move.OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        move.Kill();  // already ended: inert
        killed = tweens_.Kill(mover_);
    }));
    // Later in the walk than the completing tween, ending in the same step.
    tweens_.Scale(mover_, 3, 0.5f).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        ++scaleCompleted;
    }));
    tweens_.LocalRotate(mover_, {0, 90, 0}, 2);
    Run(0.5);
    // The scale and rotation tweens make two; the completing one has already ended and is not
    // counted. The scale tween was due in this very step, but it is killed before its turn and so
    // does not complete.
    EXPECT_EQ(killed, 2);
    EXPECT_EQ(scaleCompleted, 0);
    EXPECT_EQ(tweens_.ActiveCount(), 0u);
    EXPECT_EQ(mover_.LocalPosition().x, 4.0f);
}

TEST_F(TweenManagerTest, EndedHandleStaysInertWhenItsSlotIsReused) {
    engine::TweenHandle first = tweens_.LocalMoveX(mover_, 4, 0.25f);
    // An empty handle that the completion callback fills, so the new tween is made just as the
    // first one gives up its place.
    engine::TweenHandle second;
    first.OnComplete(engine::AnswerTo(
        mover_, [&](engine::Object&) { second = tweens_.Scale(mover_, 2, 1).SetEase(Ease::Linear); }));
    Run(0.25);
    ASSERT_TRUE(second.IsActive());
    EXPECT_FALSE(first.IsActive());
    // Calls on an ended handle do nothing but still return a handle to chain on. If they reached
    // the new tween it would be killed; InQuad alone would put the scale at 1.25 below instead of
    // 1.5.
    first.SetLoops(-1).SetEase(Ease::InQuad).Kill();  // must not reach the new tween
    EXPECT_TRUE(second.IsActive());
    Run(0.5);
    EXPECT_FLOAT_EQ(mover_.LocalScale(), 1.5f);
}

TEST_F(TweenManagerTest, KillObjectStopsItsTweensWithoutCompletingThem) {
    engine::Object& other = engine.CreateObject("Other");
    auto* bar = mover_.AddComponent<engine::Image>();
    int completions = 0;
    tweens_.LocalMoveX(mover_, 4, 1)
        .SetEase(Ease::Linear)
        .OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) { ++completions; }));
    tweens_.Fill(*bar, 0, 1).SetEase(Ease::Linear).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
        ++completions;
    }));
    tweens_.LocalMoveX(other, 4, 1).SetEase(Ease::Linear);
    Run(0.5);
    // The fill tween works on a component but counts as a tween of the object that owns it, hence
    // 2. The second Kill at the end finds nothing left and returns 0.
    EXPECT_EQ(tweens_.Kill(mover_), 2);
    // Long enough for both killed tweens to have completed had they lived on, while the other
    // object's tween does reach its end.
    Run(1);
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 2.0f);  // left where it was
    EXPECT_FLOAT_EQ(bar->Fill(), 0.5f);
    EXPECT_EQ(other.LocalPosition().x, 4.0f);
    EXPECT_EQ(tweens_.Kill(mover_), 0);
}

TEST_F(TweenManagerTest, TweensOfADestroyedObjectStopSilently) {
    engine::Object& bar = engine.CreateObject("Bar");
    auto* image = bar.AddComponent<engine::Image>();
    int completions = 0;
    engine::TweenHandle move =
        tweens_.LocalMoveX(mover_, 4, 0.5f).OnComplete(engine::AnswerTo(mover_, [&](engine::Object&) {
            ++completions;
        }));
    engine::TweenHandle fill =
        tweens_.Fill(*image, 0, 0.5f).OnComplete(engine::AnswerTo(bar, [&](engine::Object&) {
            ++completions;
        }));
    Run(0.25);
    // Both tweens are halfway, and the next run goes past their planned end. From here on the test
    // reads handles, the counter, the manager and the log, but not the destroyed objects.
    engine.Destroy(mover_);
    engine.Destroy(bar);
    Run(0.5);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fill.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens_.ActiveCount(), 0u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(TweenManagerTest, SteppingAgainInTheSameFrameDoesNotAdvance) {
    engine::Time time;
    // A separate manager with a clock set by hand, so the test decides when the frame number
    // changes. Later writes to the clock reach the manager, so the clock is declared first and
    // outlives it.
    engine::TweenManager tweens(time);
    tweens.LocalMoveX(mover_, 4, 1).SetEase(Ease::Linear);
    time.DeltaTime = time.UnscaledDeltaTime = 0.25f;
    time.FrameCount = 1;
    tweens.Step();
    // The frame number is unchanged, so this call adds nothing; a second advance would put x at 2.
    tweens.Step();
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 1.0f);
    time.FrameCount = 2;
    tweens.Step();
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 2.0f);
}

TEST_F(TweenManagerTest, KillAllDropsEverythingAndTheManagerKeepsWorking) {
    // Many tweens may run on the same property of one object; none replaces an earlier one by
    // being made.
    for (int i = 0; i < 100; ++i) tweens_.Scale(mover_, 2, 1);
    tweens_.KillAll();
    EXPECT_EQ(tweens_.ActiveCount(), 0u);
    engine::TweenHandle h = tweens_.LocalMoveX(mover_, 4, 0.5f).SetEase(Ease::Linear);
    Run(0.25);
    EXPECT_FLOAT_EQ(mover_.LocalPosition().x, 2.0f);
    // The scale is still 1 because its tweens were dropped before a frame could advance them.
    EXPECT_EQ(mover_.LocalScale(), 1.0f);
    EXPECT_TRUE(h.IsActive());
}

}  // namespace
