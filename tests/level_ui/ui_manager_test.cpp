#include "level_ui/ui_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

namespace {

constexpr const char* kTimeOut = "Level Failed///////////////";

// A level of the test's own: the game manager, the UI manager, the timer and a level flow with one level
// (a cinematic of 6 s, slides of 0.5 s) that shows the timer once play begins; the tests may also switch
// the timer on by hand, at once.
constexpr std::string_view kLevel = R"(
  {"name": "Cinematic", "active": false},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UIManager"}]},
  {"name": "GameplayHandler", "components": [{"type": "GameplayHandler", "fields": {
    "GameLevels": [{"Cinematics": "Cinematic", "CinematicLength": 6, "Time": 120}],
    "TransPanel": "TransPanel", "TransPanelTime": 0.5, "Gametimer": "GameTimer"}}]})";

class UIManagerTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    UIManagerTest() : GameFixture(content.Dir()) {
        namespace level = testing_support::level_scene;
        content.CopyFromGame("data/GameData.json");
        content.Scene("Level",
                      level::Scene({level::kGameManager, level::kTimer, level::kTransPanel, kLevel}));
    }
    void SetUp() override { Load(); }
    void Load() {
        ASSERT_TRUE(engine.LoadSceneNow("Level"));
        ui = game::UIManager::instance.Get();
        ASSERT_NE(ui, nullptr);
        timerObject = engine.Find("GameTimer", true);
        ASSERT_NE(timerObject, nullptr);
        timer = timerObject->GetComponent<game::GameTimer>();
        ASSERT_NE(timer, nullptr);
    }
    void StartLevel(float seconds) {
        game::GameplayHandler::instance->GameLevels[0].Time = seconds;
        timerObject->SetActive(true);
        Frame();
    }
    // Runs until the countdown has timed out once more; false when it does not within `limit` seconds.
    bool RunToTimeOut(double limit) {
        const std::size_t before = host.Log.Count(kTimeOut);
        for (double t = 0; t < limit && host.Log.Count(kTimeOut) == before; t += kStep) Frame();
        return host.Log.Count(kTimeOut) > before;
    }
    std::string Label() const { return timer->TimerUI->Value; }

    game::UIManager* ui = nullptr;
    engine::Object* timerObject = nullptr;
    game::GameTimer* timer = nullptr;
};

TEST_F(UIManagerTest, ATimeRewardResumesTheCountAtHalfTheLevelTime) {
    struct Case {
        float LevelTime;
        const char* Shown;     // at once, as a plain number
        const char* NextTick;  // in the timer's own form
    };
    for (const Case c : {Case{120, "60", "00:59"}, Case{4, "2", "00:01"}, Case{3, "1.5", "00:00"}}) {
        SCOPED_TRACE(c.LevelTime);
        Load();
        StartLevel(c.LevelTime);
        ASSERT_TRUE(RunToTimeOut(200));
        Run(3.0);
        ASSERT_EQ(Label(), "00:00") << "nothing ticks until the reward";

        game::UIManager::OnTimeReward.Invoke();
        EXPECT_EQ(timer->finalcountdown, c.LevelTime / 2);
        EXPECT_EQ(Label(), c.Shown);
        EXPECT_FALSE(timer->ClockTick);
        Frame();
        EXPECT_EQ(Label(), c.NextTick);
        EXPECT_TRUE(RunToTimeOut(200)) << "the offer comes again when the extra time runs out";
    }
}

TEST_F(UIManagerTest, WinningHidesTheTimerAndTheCountStops) {
    game::GameplayHandler::instance->GameLevels[0].Time = 3;
    // The level flow shows the timer after the opening slide, the cinematic, the closing slide and a second.
    Run(0.625 + 6.0 + 0.5 + 1.0);
    ASSERT_TRUE(timerObject->ActiveInHierarchy());
    Frame();
    ASSERT_EQ(Label(), "00:02");
    ui->OnLevelSuccess();
    Run(10.0);
    EXPECT_FALSE(timerObject->ActiveInHierarchy());
    EXPECT_EQ(Label(), "00:02");
    EXPECT_FALSE(Logged(kTimeOut));
}

}  // namespace
