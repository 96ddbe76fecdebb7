#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "level_ui/level_end_fixture.hpp"

// Escape on a keyboard, and a gamepad's Start bound to it, pause and resume as the pause and Resume
// buttons do, and only where those buttons could be tapped.
namespace {

using level_ui_test::LevelEndTest;

constexpr const char* kPause = "Screens/PausePanel";
constexpr const char* kOpening = "Opening Pause Panel";

class PauseKeyTest : public LevelEndTest {
protected:
    // Escape is down for one frame, as a host samples a key pressed and let go between two frames.
    void PressEscape() {
        host.Input.Press(host::KeyCode::Escape);
        host.Input.BeginFrame();
        Step();
        host.Input.Release(host::KeyCode::Escape);
        host.Input.BeginFrame();
    }
    std::size_t Openings() const { return host.Log.Count(kOpening); }
};

TEST_F(PauseKeyTest, EscapeOpensThePauseDuringPlayAndResumesOnceResumeHasPoppedIn) {
    StartPlay();
    PressEscape();
    EXPECT_EQ(TimeScale(), 0);
    EXPECT_TRUE(Shown(kPause));
    EXPECT_FALSE(Shown("Canvas/Hud/PauseBtn"));
    EXPECT_EQ(Openings(), 1u);

    Play(0.1);
    PressEscape();  // Resume has not popped in yet: a tap could not press it either
    Play(1.5);
    EXPECT_EQ(TimeScale(), 0) << "still paused";
    EXPECT_TRUE(Shown(kPause));

    PressEscape();
    Play(1.5);
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_FALSE(Shown(kPause));
    EXPECT_TRUE(Shown("Canvas/Hud/PauseBtn"));
    EXPECT_TRUE(Controls().Enabled());

    PressEscape();  // and again: the pause button is back
    EXPECT_EQ(TimeScale(), 0);
    EXPECT_EQ(Openings(), 2u);
}

TEST_F(PauseKeyTest, EscapeDoesNothingOverTheEndScreensTheOfferOrTheSettings) {
    struct Case {
        const char* Name;
        std::function<void()> Before;
        float TimeScaleAfter;
        bool PauseShown;
    };
    const Case cases[] = {
        {"the complete screen",
         [this] {
             ui->OnLevelSuccess();
             Play(0.5);
         },
         1, false},
        {"the last life lost",
         [this] {
             game::UIManager::OnlevelFailed.Invoke();
             Play(0.5);
         },
         1, false},
        {"the fail screen",
         [this] {
             game::UIManager::OnlevelFailed.Invoke();
             Play(3.5);
         },
         1, false},
        {"the time-out offer",
         [this] {
             game::UIManager::OnRewardPanelPopUp.Invoke();
             Play(1.5);
         },
         0, false},
        {"the settings over the pause",
         [this] {
             ui->OnClickPause();
             Play(1.5);
             ASSERT_TRUE(engine.ClickButton(std::string(kPause) + "/Option"));
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Load();
        StartPlay();
        c.Before();
        const std::size_t before = Openings();
        PressEscape();
        Play(1.5);
        EXPECT_EQ(Openings(), before) << "no pause opened";
        EXPECT_EQ(TimeScale(), c.TimeScaleAfter);
        EXPECT_EQ(Shown(kPause), c.PauseShown);
    }
}

}  // namespace
