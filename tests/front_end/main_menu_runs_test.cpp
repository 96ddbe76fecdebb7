// Scripted runs through the main menu's settings panel and quit dialog, on a 16:9 window and a 20:9 phone:
// every button the tracks tap must be on the screen and uncovered on both, and a second tap during a
// chain acts once. "PlayerSelection" is an empty stand-in here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main_menu_scene.hpp"
#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectInOrder;

// Counts matches that do not overlap, because the search resumes behind the whole match: "aa" is
// found once in "aaa". `part` must not be empty, as `at` would then never move forward.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Looks through the whole transcript for the messages of a missed tap or a handler's complaint.
// EXPECT does not end the loop, so one run reports each message that was found, by its text.
void ExpectEveryTapLanded(const std::string& text) {
    for (const char* fault :
         {"No active button", "Cannot click the button", "Error: MainMenuHandler", "Error: settingHandler",
          "Error: QuitMenuHandler", "Warning: MainMenuHandler"}) {
        EXPECT_EQ(text.find(fault), std::string::npos) << fault;
    }
}

// Not a gtest fixture itself, so that the parameterised and the plain fixture below can each
// combine it with their own gtest base.
class MenuContent {
protected:
    MenuContent() {
        const fs::path game = GAME_CONTENT_DIR;
        // The game's content is linked instead of copied, except for the scenes folder. With that
        // folder linked too, writing the "PlayerSelection" scene below would land in the game's
        // own content.
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), content_.Dir() / entry.path().filename());
        }
        content_.CopyFromGame("scenes/MainMenu.json");
        content_.Scene("PlayerSelection", R"({"objects": [{"name": "PlayerSelectionScreen"}]})");
    }
    // A destructor's body runs before the members are destroyed, so the game's statics are reset
    // while `content_` still exists.
    ~MenuContent() { testing_support::ResetGameStatics(); }

    std::string Play(const std::string& track, double seconds, host::ScreenSize screen) {
        runner::RunOptions options;
        options.Screen = screen;
        options.ContentDir = content_.Dir();
        options.Scene = "MainMenu";
        options.Seconds = seconds;
        // The track is named by its full path in the game's folder, not looked up through the
        // test's content folder.
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/" + track;
        options.Errors = nullptr;
        return testing_support::RunTranscript(options);
    }

private:
    testing_support::TempContent content_;
};

class MenuRun : public MenuContent, public testing::TestWithParam<host::ScreenSize> {
protected:
    // Hides the three-argument Play of the base and takes the screen from the test's parameter.
    // The call must name MenuContent, since an unqualified Play would find only this two-argument
    // one.
    std::string Play(const std::string& track, double seconds) {
        return MenuContent::Play(track, seconds, GetParam());
    }
};

class MenuRunOn16x9 : public MenuContent, public testing::Test {};

TEST_P(MenuRun, SettingsOpenOnceStoreTheQualityAndGiveTheMenuBack) {
    const std::string text = Play("menu_settings.json", 15);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectEveryTapLanded(text);
    // The second click on SettingBtn stands between the first click's sound and "Banner Big
    // Destroyed", so it falls inside the running chain. After the tap on Quality0 that button is
    // [0, 1, 0, 1] and Quality2 is [1, 1, 1, 1], which shows that the chosen one is tinted and
    // another is not. The QualityLevel of 0 comes last, after the menu is back.
    ExpectInOrder(
        text, {
                  "Track: click \"Canvas/MenuPanel/SettingBtn\"",
                  "Audio: play \"" + front_end_test::ClipOf("CloseButtonClip") + "\"",
                  "Track: click \"Canvas/MenuPanel/SettingBtn\"",
                  "Banner Big Destroyed",
                  "Inspect: Canvas/SettingsPanel: active",
                  "Inspect: Canvas/MenuPanel: inactive",
                  "Track: click \"Canvas/SettingsPanel/Quality/Quality0\"",
                  "Inspect: Canvas/SettingsPanel/Quality/Quality0 [Image]: Sprite \"ui/button_grey.json\", "
                  "OverrideSprite none, Color [0, 1, 0, 1]",
                  "Inspect: Canvas/SettingsPanel/Quality/Quality2 [Image]: Sprite \"ui/button_grey.json\", "
                  "OverrideSprite none, Color [1, 1, 1, 1]",
                  "Track: click \"Canvas/SettingsPanel/Back\"",
                  "big Banner Show Hona Chahia",
                  "Inspect: Canvas/SettingsPanel: inactive",
                  "Inspect: Canvas/MenuPanel: active",
                  "\"QualityLevel\":0,",
              });
    EXPECT_EQ(Count(text, front_end_test::ClipOf("CloseButtonClip")),
              1u);  // the second settings tap did nothing
    EXPECT_EQ(Count(text, front_end_test::ClipOf("GenericButtonClip")), 2u);  // the quality and one close
}

TEST_P(MenuRun, TheQuitDialogsNoGivesTheMenuBackAndYesQuitsWithTheProgressKept) {
    const std::string text = Play("menu_quit.json", 20);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectEveryTapLanded(text);
    // The dialog is opened twice. No has to give the menu back before the second opening can be
    // tapped, and Yes has to log the progress before the run ends with "quit". "GameData" must
    // then appear among the preferences printed after the end.
    ExpectInOrder(text, {
                            "Track: click \"Canvas/MenuPanel/QuitBtn\"",
                            "Inspect: Canvas/QuitPanel: active",
                            "Track: click \"Canvas/QuitPanel/No\"",
                            "Inspect: Canvas/QuitPanel: inactive",
                            "Inspect: Canvas/MenuPanel: active",
                            "Track: click \"Canvas/MenuPanel/QuitBtn\"",
                            "Track: click \"Canvas/QuitPanel/Yes\"",
                            "Info: {\"LevelCompleted\":",
                            ", quit ---",
                            "--- preferences ---",
                            "GameData",
                        });
    EXPECT_EQ(Count(text, "Info: {\"LevelCompleted\":"), 1u);  // one save for two taps on Yes
}

// The sliders are pressed at points of the 16:9 layout (the canvas keeps its width, so on a wider screen
// they sit elsewhere): this run plays on 1920x1080 only.
TEST_F(MenuRunOn16x9, VolumesAndQualitySetInTheMenuAreSavedByYes) {
    const std::string text = Play("menu_volumes_quit.json", 25, {1920, 1080});
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectEveryTapLanded(text);
    // The saved line holds QualityLevel 1, Music 0.5 and Sound 0.25 together, so the values set in
    // the settings panel must have reached the progress before Yes writes it. Each slider press
    // gives its own sound, hence the same line twice.
    ExpectInOrder(text,
                  {
                      "Audio: play \"" + front_end_test::ClipOf("Slider") + "\"",
                      "Audio: play \"" + front_end_test::ClipOf("Slider") + "\"",
                      "Track: click \"Canvas/SettingsPanel/Back\"",
                      "Track: click \"Canvas/QuitPanel/Yes\"",
                      "Info: {\"LevelCompleted\":0,\"TotalCoins\":0,\"QualityLevel\":1,\"PlayerSelected\":0,"
                      "\"Music\":0.5,\"Sound\":0.25,",
                      ", quit ---",
                  });
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuRun,
                         testing::Values(host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}),
                         [](const testing::TestParamInfo<host::ScreenSize>& screen) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and needs them to be unique, so a size becomes "1920x1080" or
                             // "2400x1080".
                             return std::to_string(screen.param.Width) + "x" +
                                    std::to_string(screen.param.Height);
                         });

}  // namespace
