/*
 * Checks the level timer's count, label, needle and time-out by loading a small scene and running
 * it frame by frame. A test sets the level's time, switches the timer object on and lets frames
 * pass; the timer takes the time on its first frame, then alternates between a tick and a wait of
 * one second. Because the next tick needs a frame of its own to start, each tick lasts a second
 * plus one frame, and the expected times are built on that. A probe listening to the UI manager's
 * event counts the time-outs.
 */
#include "gameplay/game_timer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

namespace {

// Has to match the logged line exactly: if the two drifted apart, the tests that expect no
// time-out in the log would pass without checking anything.
constexpr const char* kTimeOut = "Level Failed///////////////";

// Counts the time-outs that reach the UI manager's event.
class TimeOutProbe final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(TimeOutProbe)
public:
    // The listener is added as the component wakes, which SetUp brings about before any test
    // switches the timer on, so no time-out can be missed.
    void Awake() override { game::UIManager::OnRewardPanelPopUp.AddListener(*this, &TimeOutProbe::Heard); }
    void Heard() { ++Count; }
    int Count = 0;
};

// A level flow laid out disabled, so it never shows the timer by itself, with one level of 120 s.
constexpr std::string_view kLevelFlow = R"({"name": "Level", "components": [{"type": "GameplayHandler",
  "enabled": false, "fields": {"GameLevels": [{"Time": 120}], "Gametimer": "GameTimer"}}]})";

// A level of the test's own: the game manager, the level flow above and the timer, switched on by hand.
class GameTimerTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    // Bases are built in the order they are listed, so `content` exists by the time its directory
    // is handed to GameFixture. The files written here are in place before SetUp loads the scene.
    GameTimerTest() : GameFixture(content.Dir()) {
        namespace level = testing_support::level_scene;
        content.CopyFromGame("data/GameData.json");
        content.Scene("TimedLevel", level::Scene({level::kGameManager, level::kTimer, kLevelFlow}));
    }
    void SetUp() override {
        ASSERT_TRUE(engine.LoadSceneNow("TimedLevel"));
        probe = engine.CreateObject("Probe").AddComponent<TimeOutProbe>();
        timerObject = engine.Find("GameTimer", true);
        ASSERT_NE(timerObject, nullptr);
        timer = timerObject->GetComponent<game::GameTimer>();
        ASSERT_NE(timer, nullptr);
        // The tests write level times and the mission through these two instances, so SetUp stops
        // here if the scene did not create them.
        ASSERT_NE(game::GameplayHandler::instance.Get(), nullptr);
        ASSERT_NE(game::GameManager::instance.Get(), nullptr);
    }
    // Shows the timer for a level of `seconds`; its first frame is the next one.
    void StartLevel(float seconds) {
        // The time must be written before the object is switched on, or at least before its next
        // frame, because the timer copies it on its first frame.
        game::GameplayHandler::instance->GameLevels[0].Time = seconds;
        timerObject->SetActive(true);
    }
    std::string Label() const { return timer->TimerUI->Value; }
    engine::Quat NeedleRotation() const { return timer->Needle->Rotation(); }
    // Runs frame by frame until the label reads `text`; false when it does not within `limit` seconds.
    bool RunUntilLabel(const std::string& text, double limit) {
        // Looks at the label before each frame, so a label that already matches costs no time. The
        // check after the loop covers the last frame run.
        for (double t = 0; t < limit; t += kStep) {
            if (Label() == text) return true;
            Frame();
        }
        return Label() == text;
    }

    TimeOutProbe* probe = nullptr;
    engine::Object* timerObject = nullptr;
    game::GameTimer* timer = nullptr;
};

// Same rotation, whichever sign the quaternion has.
testing::AssertionResult SameRotation(engine::Quat actual, engine::Vec3 expectedEuler) {
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product. That is the cosine of half the angle between the two, so the limit allows a
    // difference of about 0.16 degrees.
    if (std::abs(glm::dot(actual, engine::FromEuler(expectedEuler))) > 1 - 1e-6f) {
        return testing::AssertionSuccess();
    }
    const engine::Vec3 e = engine::ToEuler(actual);
    return testing::AssertionFailure()
           << "turned to (" << e.x << ", " << e.y << ", " << e.z << "), expected (" << expectedEuler.x << ", "
           << expectedEuler.y << ", " << expectedEuler.z << ")";
}

TEST(GameTimerFormat, ShowsFlooredMinutesAndSecondsInTwoDigitsEach) {
    struct Case {
        float Seconds;
        const char* Text;
    };
    // Fractions are cut off and not rounded, so 59.5 stays below the minute. Minutes run on past
    // 59 without hours, and a count below zero, which an uneven time can reach, shows as zero and
    // not as a negative time.
    for (const Case c : {Case{119, "01:59"}, Case{7, "00:07"}, Case{0, "00:00"}, Case{60, "01:00"},
                         Case{59.5f, "00:59"}, Case{22.5f, "00:22"}, Case{0.5f, "00:00"}, Case{3599, "59:59"},
                         Case{6000, "100:00"}, Case{-0.5f, "00:00"}}) {
        SCOPED_TRACE(c.Seconds);
        EXPECT_EQ(game::GameTimer::FormatTime(c.Seconds), c.Text);
    }
}

TEST_F(GameTimerTest, TheFirstTickShowsOnTheFirstFrame) {
    StartLevel(120);
    EXPECT_EQ(game::GameTimer::instance.Get(), timer) << "set when its object is created";
    EXPECT_EQ(timer->finalcountdown, 180) << "the level's time comes on the first frame";
    // The first frame both takes the level's 120 seconds and spends the first tick, so the label
    // never shows 02:00.
    Frame();
    EXPECT_EQ(Label(), "01:59");
    EXPECT_EQ(timer->finalcountdown, 119);
    EXPECT_TRUE(timer->ClockTick);
}

TEST_F(GameTimerTest, EachTickTakesOneSecondPlusTheFrameThatStartsTheNext) {
    StartLevel(120);
    Frame();
    // Uses up the wait that the first tick started. ClockTick is true while a wait is running and
    // false once the next tick may begin.
    Run(1.0);
    EXPECT_EQ(Label(), "01:59") << "the wait is over but the next tick starts next frame";
    EXPECT_FALSE(timer->ClockTick);
    Frame();
    EXPECT_EQ(Label(), "01:58");
    EXPECT_TRUE(timer->ClockTick);
}

TEST_F(GameTimerTest, TimesOutOneSecondAfterZeroShows) {
    StartLevel(120);
    Frame();
    // Taken after the first tick, at 119, so what is measured is the 119 ticks down to zero.
    const double started = engine.GetTime().Time;
    ASSERT_TRUE(RunUntilLabel("00:00", 200));
    // 119 more ticks, each one second and one frame long.
    EXPECT_DOUBLE_EQ(engine.GetTime().Time - started, 119 * (1 + kStep));
    // Stops one frame short of the last second, so the single frame below pins down exactly when
    // the time-out comes.
    Run(1.0 - kStep);
    EXPECT_EQ(probe->Count, 0) << "just before the second is over";
    EXPECT_FALSE(Logged(kTimeOut));
    Frame();
    EXPECT_EQ(probe->Count, 1);
    EXPECT_EQ(host.Log.Count(kTimeOut), 1u);
    EXPECT_EQ(timer->finalcountdown, 0);
    EXPECT_TRUE(timer->ClockTick) << "the ticking stops until someone clears it";

    // ClockTick was left true, so no new tick can start and the time-out is not repeated.
    Run(10.0);
    EXPECT_EQ(probe->Count, 1);
    EXPECT_EQ(Label(), "00:00");
}

TEST_F(GameTimerTest, ACountThatIsNotWholeStillTimesOut) {
    StartLevel(2);
    Frame();
    // The first frame took the count to 1. A second and a frame later it is 0, and one more second
    // brings the time-out.
    Run(1.0 + kStep + 1.0);
    ASSERT_EQ(probe->Count, 1);

    // What a time reward of half a 3-second level writes.
    timer->finalcountdown = 1.5f;
    // Clearing the flag is what sets the stopped timer going again. The count then runs 1.5, 0.5,
    // -0.5 and never equals zero, so a time-out that waited for exactly zero would not come.
    timer->ClockTick = false;
    Frame();
    EXPECT_EQ(timer->finalcountdown, 0.5f);
    EXPECT_EQ(Label(), "00:00");
    Run(1.0 + kStep);
    EXPECT_EQ(timer->finalcountdown, -0.5f) << "the tick that takes it below zero";
    Run(1.0 - kStep);
    EXPECT_EQ(probe->Count, 1);
    Frame();
    EXPECT_EQ(probe->Count, 2);
    EXPECT_EQ(timer->finalcountdown, 0) << "set to zero at the time-out";
    EXPECT_EQ(host.Log.Count(kTimeOut), 2u);
}

TEST_F(GameTimerTest, StandsStillWhileTheTimeScaleIsZero) {
    StartLevel(120);
    Frame();
    Run(5.0);
    engine.SetTimeScale(0);
    const std::string label = Label();
    const float count = timer->finalcountdown;
    const engine::Quat needle = NeedleRotation();
    // Frames go on during this minute, only with no game time passing. Nothing may move at all, so
    // the comparisons below are exact.
    Run(60.0);
    EXPECT_EQ(Label(), label);
    EXPECT_EQ(timer->finalcountdown, count);
    EXPECT_EQ(NeedleRotation(), needle);

    engine.SetTimeScale(1);
    Run(3.0);
    EXPECT_LT(timer->finalcountdown, count) << "it goes on once the game resumes";
    EXPECT_NE(NeedleRotation(), needle);
}

TEST_F(GameTimerTest, ALevelTimeOfZeroNeverTicks) {
    StartLevel(0);
    const std::string label = Label();
    // Nothing counts down to zero here, so there is no time-out either: the label keeps its
    // laid-out text and the probe hears nothing.
    Run(10.0);
    EXPECT_EQ(timer->finalcountdown, 0);
    EXPECT_FALSE(timer->ClockTick);
    EXPECT_EQ(Label(), label);
    EXPECT_EQ(probe->Count, 0);
    EXPECT_FALSE(Logged(kTimeOut));
}

TEST_F(GameTimerTest, TimesTheLevelBeingPlayed) {
    // Refers to the vector and not to one of its elements, so it stays valid when push_back moves
    // the storage.
    auto& levels = game::GameplayHandler::instance->GameLevels;
    levels.push_back(levels[0]);
    levels[0].Time = 120;
    levels[1].Time = 30;
    // Set before the timer is switched on, since its first frame uses the mission as the index of
    // the level whose time it takes.
    game::GameManager::instance->Mission = 1;
    timerObject->SetActive(true);
    Frame();
    EXPECT_EQ(Label(), "00:29");
    // 29 more ticks of a second and a frame each, then the last second: level 1's 30 s, not level 0's 120.
    Run(29 * (1 + kStep) + 1.0 - kStep);
    EXPECT_EQ(probe->Count, 0);
    Frame();
    EXPECT_EQ(probe->Count, 1);
}

TEST_F(GameTimerTest, ALevelMissingFromTheLayoutIsLoggedAndNeverTicks) {
    // The layout has a single level, so index 7 is out of range and must be caught before the list
    // is read.
    game::GameManager::instance->Mission = 7;
    timerObject->SetActive(true);
    Frame();
    EXPECT_TRUE(Logged("GameTimer: no level 7 to take the time of"));
    EXPECT_EQ(Label(), "--:--") << "no tick on the first frame";
    EXPECT_FALSE(timer->ClockTick);
    // Longer than the laid-out level and longer than the 180 the timer holds before its first
    // frame, so a count started from either would have timed out by now.
    Run(200.0);
    EXPECT_EQ(Label(), "--:--") << "as laid out";
    EXPECT_FALSE(timer->ClockTick);
    EXPECT_EQ(timer->finalcountdown, 0) << "nothing left to count down";
    EXPECT_EQ(probe->Count, 0) << "no time-out for a level the layout never timed";
    EXPECT_FALSE(Logged(kTimeOut));
}

TEST_F(GameTimerTest, TheNeedleTurnsHalfARoundEveryTwentySeconds) {
    StartLevel(120);
    Frame();  // the tween is made here and first moves on the next frame
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 0}));
    // Each half turn takes 20 seconds and slows towards its end. Halfway through, OutQuad gives 1
    // - 0.5 * 0.5 = 0.75, so the needle is already at 135 degrees.
    Run(10.0);
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 180 * engine::Evaluate(engine::Ease::OutQuad, 0.5f)}));
    Run(10.0);
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 180}));
    // The second half turn starts from 180 with the same easing, so its middle is at 180 + 135 =
    // 315.
    Run(10.0);
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 180 + 135}));
    Run(10.0);
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 0})) << "a full turn in 40 seconds";
    Run(20.0);
    EXPECT_TRUE(SameRotation(NeedleRotation(), {0, 0, 180})) << "and it keeps going";
}

TEST_F(GameTimerTest, HidingTheTimerStopsTheCount) {
    StartLevel(120);
    Frame();
    Run(2.0);
    const float count = timer->finalcountdown;
    const std::string label = Label();
    timerObject->SetActive(false);
    // Longer than the whole level, so a count that went on while hidden would have reached its
    // time-out.
    Run(200.0);
    EXPECT_EQ(timer->finalcountdown, count);
    EXPECT_EQ(Label(), label);
    EXPECT_EQ(probe->Count, 0);
}

}  // namespace
