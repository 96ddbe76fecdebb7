// The settings panel: its opening and closing on real time (over a paused game too), the quality buttons'
// tints, the quality applied in the level but only stored in the menu, the volumes, and double taps.
#include <string>

#include <gtest/gtest.h>

#include "main_menu_scene.hpp"

namespace {

using front_end_test::MainMenuScene;

// The tint of the chosen quality button, and below it that of the others. They are compared
// exactly, so a tint still fading would not match.
const engine::Color kGreen{0, 1, 0, 1};
const engine::Color kWhite{1, 1, 1, 1};

class SettingHandlerTest : public MainMenuScene {
protected:
    static constexpr const char* kPanel = "Screens/SettingsPanel";
    // The level's panel opened as the pause panel's options button does, over the frozen game.
    void OpenInLevel() {
        Load("Gameplay");
        // One frame at normal speed before the freeze. It is the 1/64 s of scaled time that the
        // first test still reads at its end.
        Step();
        engine.SetTimeScale(0);
        // The panel is switched on before it is told to open, and the tests that open it again
        // keep to the same order.
        At(kPanel).SetActive(true);
        Settings(kPanel).OnsettingOpen();
    }
    engine::Color Tint(int i) {
        return ImageOf(std::string(kPanel) + "/Quality/Quality" + std::to_string(i)).Color;
    }
    float ButtonScale(int i) { return ScaleOf(std::string(kPanel) + "/Quality/Quality" + std::to_string(i)); }
};

TEST_F(SettingHandlerTest, OverThePausedGameItOpensFullyButtonByButtonWithTheChosenLevelGreen) {
    // The record is filled before the panel opens, since the sliders and the tints take their
    // values from it.
    Progress().QualityLevel = 1;
    Progress().Music = 0.4f;
    Progress().Sound = 0.6f;
    OpenInLevel();
    // The sliders show the record; showing it plays nothing.
    EXPECT_FLOAT_EQ(At(std::string(kPanel) + "/Music/MusicSlider").GetComponent<engine::Slider>()->Value(),
                    0.4f);
    EXPECT_FLOAT_EQ(At(std::string(kPanel) + "/Sound/SoundSlider").GetComponent<engine::Slider>()->Value(),
                    0.6f);
    // Setting a slider to the stored volume must not count as the player moving it, which does
    // play this sound.
    EXPECT_EQ(Played(kSlider), 0u);
    const std::size_t interstitials = Interstitials();
    // The background fills first, then the rows grow, with the quality row last; so when that row
    // is full, the ones before it are too.
    ASSERT_TRUE(PlayUntil([&] { return FillOf(std::string(kPanel) + "/FG") == 1; }, 0.4));
    EXPECT_LT(ScaleOf(std::string(kPanel) + "/Back"), 1);
    ASSERT_TRUE(PlayUntil([&] { return ScaleOf(std::string(kPanel) + "/Quality") == 1; }, 0.9));
    for (const char* row : {"Back", "Sound", "Music"}) {
        EXPECT_EQ(ScaleOf(std::string(kPanel) + "/" + row), 1) << row;
    }
    // The buttons come one by one, 0.2 s apart, each tinted once it has appeared.
    double shown[3] = {0, 0, 0};
    ASSERT_TRUE(PlayUntil(
        [&] {
            // Real time, because the scaled clock stands still at time scale 0.
            const double now = engine.GetTime().UnscaledTime;
            for (int i = 0; i < 3; ++i) {
                // Zero stands for "not yet at full size". The time is noted before the tint is
                // checked, so a button may turn green in the very frame it becomes full, but no
                // earlier.
                if (shown[i] == 0 && ButtonScale(i) == 1) shown[i] = now;
                if (shown[i] == 0) {
                    EXPECT_NE(Tint(i), kGreen) << i << " at " << now;
                }
            }
            return Settings(kPanel).CurrentState() == game::settingHandler::State::Open;
        },
        1));
    // Each moment is known only to the frame, so the gap of 0.2 s may be off by two and a half
    // frames, about 0.04 s.
    EXPECT_NEAR(shown[1] - shown[0], 0.2, 2.5 / 64);
    EXPECT_NEAR(shown[2] - shown[1], 0.2, 2.5 / 64);
    EXPECT_EQ(Tint(0), kWhite);
    EXPECT_EQ(Tint(1), kGreen);
    EXPECT_EQ(Tint(2), kWhite);
    EXPECT_EQ(Interstitials() - interstitials, 1u);  // MenuAd is on, in the level too
    EXPECT_EQ(engine.GetTime().TimeScale, 0);
    EXPECT_EQ(engine.GetTime().Time, 1.0 / 64);  // nothing scaled moved
}

TEST_F(SettingHandlerTest, ALevelWithNoButtonLeavesThemAllWhiteAndNoButtonsEndsTheOpeningAtOnce) {
    // The buttons are numbered 0 to 2, so 7 matches none of them.
    Progress().QualityLevel = 7;
    OpenInLevel();
    Play(2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Tint(i), kWhite) << i;

    Settings(kPanel).OnsettingClose();
    Play(2.5);
    // Cleared only after the closing has run out, so that the next opening starts with an empty
    // list.
    Settings(kPanel).QualityBtns.clear();
    At(kPanel).SetActive(true);
    const std::size_t interstitials = Interstitials();
    Settings(kPanel).OnsettingOpen();
    const double opened = engine.GetTime().UnscaledTime;
    ASSERT_TRUE(
        PlayUntil([&] { return Settings(kPanel).CurrentState() == game::settingHandler::State::Open; }, 1.3));
    // The window is 1.1 s give or take about 0.09 s. Three buttons coming 0.2 s apart would add at
    // least 0.4 s and miss it, as well as the limit of 1.3 s above.
    EXPECT_NEAR(engine.GetTime().UnscaledTime - opened, 1.1, 6.0 / 64);  // right after the quality row
    EXPECT_EQ(Interstitials() - interstitials, 1u);
}

TEST_F(SettingHandlerTest, AQualityPressIsAppliedAtOnceInTheLevelAndOnlyStoredInTheMenu) {
    struct Case {
        const char* Scene;
        const char* Panel;
        int EngineAfter;
    };
    // Both cases start at level 2 and press 0: the engine goes to 0 in the level and stays at 2 in
    // the menu, while the record becomes 0 in both.
    const Case cases[] = {{"Gameplay", "Screens/SettingsPanel", 0}, {"MainMenu", "Canvas/SettingsPanel", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scene);
        Progress().QualityLevel = 2;
        Load(c.Scene);
        Step();
        // Set after the load, so the starting level is known whatever the scene did with it.
        engine.SetQualityLevel(2);
        At(c.Panel).SetActive(true);
        Settings(c.Panel).OnsettingOpen();
        Play(2);
        const std::size_t clicks = Played(kClick);
        Settings(c.Panel).SetQuality(0);
        EXPECT_EQ(Played(kClick) - clicks, 1u);
        EXPECT_EQ(Progress().QualityLevel, 0);
        EXPECT_EQ(engine.QualityLevel(), c.EngineAfter);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ImageOf(std::string(c.Panel) + "/Quality/Quality" + std::to_string(i)).Color,
                      i == 0 ? kGreen : kWhite)
                << i;
        }
    }
}

TEST_F(SettingHandlerTest, TheSlidersWriteTheRecordAndTheSoundManagersChannels) {
    OpenInLevel();
    Play(2);
    auto* music = At(std::string(kPanel) + "/Music/MusicSlider").GetComponent<engine::Slider>();
    auto* sound = At(std::string(kPanel) + "/Sound/SoundSlider").GetComponent<engine::Slider>();
    // A changed value goes three ways: into the record, to the sound manager's source and out as
    // one slider sound. The total of 2 below also shows that the opening played none.
    music->SetValue(0.25f);
    EXPECT_FLOAT_EQ(Progress().Music, 0.25f);
    EXPECT_FLOAT_EQ(Sound()._BGAudioSource->Volume(), 0.25f);
    sound->SetValue(0.75f);
    EXPECT_FLOAT_EQ(Progress().Sound, 0.75f);
    EXPECT_FLOAT_EQ(Sound()._FGAudioSource->Volume(), 0.75f);
    EXPECT_EQ(Played(kSlider), 2u);
}

TEST_F(SettingHandlerTest, ClosingInTheLevelOnlyHidesThePanelOnceForADoubleTap) {
    OpenInLevel();
    Play(2);
    const std::size_t clicks = Played(kClick);
    const std::size_t banners = Logged(kBigBanner);
    ASSERT_TRUE(Click(std::string(kPanel) + "/Back"));
    // The second tap, called directly while the first is closing the panel. The single click sound
    // below shows that it was dropped.
    Settings(kPanel).OnsettingClose();
    EXPECT_EQ(Played(kClick) - clicks, 1u);
    ASSERT_TRUE(PlayUntil([&] { return ButtonScale(2) == 0; }, 0.7));  // the three buttons first
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ButtonScale(i), 0) << i;
    // The row holding the buttons starts to shrink only after they have gone.
    EXPECT_EQ(ScaleOf(std::string(kPanel) + "/Quality"), 1);
    ASSERT_TRUE(PlayUntil([&] { return !Shown(kPanel); }, 1.3));
    EXPECT_EQ(FillOf(std::string(kPanel) + "/FG"), 0);
    // There is no menu to bring back here, so the banner that goes with it must not be asked for.
    EXPECT_EQ(Logged(kBigBanner), banners);
    EXPECT_EQ(Settings(kPanel).CurrentState(), game::settingHandler::State::Closed);
    // It opens again from the pause panel.
    At(kPanel).SetActive(true);
    Settings(kPanel).OnsettingOpen();
    Play(2);
    EXPECT_EQ(Settings(kPanel).CurrentState(), game::settingHandler::State::Open);
}

TEST_F(SettingHandlerTest, ClosingInTheMenuBringsTheMenuBackWithTheBigBanner) {
    Open();
    ASSERT_TRUE(Click("Canvas/MenuPanel/SettingBtn"));
    // The menu is taken apart before the panel shows, so that time has to pass first.
    Play(kTakenApart + 0.1);
    ASSERT_TRUE(Shown("Canvas/SettingsPanel"));
    Play(2);
    const std::size_t banners = Logged(kBigBanner);
    ASSERT_TRUE(Click("Canvas/SettingsPanel/Back"));
    ASSERT_TRUE(PlayUntil([&] { return !Shown("Canvas/SettingsPanel"); }, 2));
    // By the time the panel is hidden the menu is already on its way back, so the player is not
    // left with an empty screen.
    EXPECT_TRUE(Shown("Canvas/MenuPanel"));
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    EXPECT_EQ(Logged(kBigBanner) - banners, 1u);
    Play(kBuilt);
    EXPECT_EQ(MenuState(), "built");
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(SettingHandlerTest, HiddenHalfWayItOpensAgainAndClosingWhileOpeningTurnsRound) {
    OpenInLevel();
    Play(0.5);
    At(kPanel).SetActive(false);  // the level left with the panel opening
    At(kPanel).SetActive(true);
    // The first opening was cut off half way. The panel must start again from there and not take
    // this call for a second tap.
    Settings(kPanel).OnsettingOpen();
    EXPECT_EQ(Settings(kPanel).CurrentState(), game::settingHandler::State::Opening);
    Play(0.5);
    Settings(kPanel).OnsettingClose();
    EXPECT_EQ(Settings(kPanel).CurrentState(), game::settingHandler::State::Closing);
    Play(2.5);
    EXPECT_FALSE(Shown(kPanel));
    // Back was caught part of the way through the opening and must still end at zero, ready for
    // the next one.
    EXPECT_EQ(ScaleOf(std::string(kPanel) + "/Back"), 0);
    EXPECT_EQ(Settings(kPanel).CurrentState(), game::settingHandler::State::Closed);
}

}  // namespace
