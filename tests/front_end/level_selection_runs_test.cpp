// Scripted runs through the character and level selections, on a 16:9 window and a 20:9 phone: every
// button the tracks tap must be on the screen and uncovered on both. The runs play in a content folder
// whose "MainMenu" and "Loading" are empty, so that where a run leaves to shows as the scene it ends in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectInOrder;

// No tap of the track missed its button, and the two screens logged no error of their own.
void ExpectEveryTapLanded(const std::string& text) {
    // Each entry is matched as a plain substring of the whole transcript, and the one that is
    // found is named in the failure. The check is by absence, so it would also pass on a run in
    // which nothing was tapped; the ordered list that follows it in each test proves that the taps
    // took place.
    for (const char* fault : {"No active button", "Cannot click the button", "Error: PlayerSelection",
                              "Error: LevelHandler", "Warning: PlayerSelection", "Warning: LevelHandler"}) {
        EXPECT_EQ(text.find(fault), std::string::npos) << fault;
    }
}

class SelectionRun : public testing::TestWithParam<host::ScreenSize> {
protected:
    // The "scenes" folder is left out of the links because the two empty scenes are written below:
    // through a link they would land in the shipped content. The temporary folder gets a real one
    // with four scenes.
    void SetUp() override {
        const fs::path game = GAME_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), content_.Dir() / entry.path().filename());
        }
        for (const char* scene : {"PlayerSelection", "LevelSelection"})
            content_.CopyFromGame(std::string("scenes/") + scene + ".json");
        content_.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
        content_.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
    }
    // The game's statics outlive a test within the same process, so they are reset here, while the
    // content folder still exists: members are destroyed after TearDown.
    void TearDown() override { testing_support::ResetGameStatics(); }

    // Plays one track from the given scene at the parameter's screen size and returns the
    // transcript, the sole thing the tests look at. The seconds must outlast the track, or its
    // last lines will be missing.
    std::string Play(const char* scene, const std::string& track, double seconds) {
        runner::RunOptions options;
        options.Screen = GetParam();
        options.ContentDir = content_.Dir();
        options.Scene = scene;
        options.Seconds = seconds;
        options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/" + track;
        options.Errors = nullptr;
        return testing_support::RunTranscript(options);
    }

private:
    testing_support::TempContent content_;
};

// The choice on the first screen has to survive two scene changes: the second hero has index 1,
// and "PlayerSelected 1" is expected after level 0 is tapped. Level 1 still shows its lock and
// video button at that point.
TEST_P(SelectionRun, TheSecondHeroThenLevelZeroThroughLoading) {
    const std::string text = Play("PlayerSelection", "select_hero_and_level.json", 8);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectEveryTapLanded(text);
    ExpectInOrder(text, {
                            "Track: click \"Canvas/TavikPlayer\"",
                            "Inspect: Heroes/Tavik: active",
                            "Inspect: Canvas/TavikPlayer/Glow: active",
                            "Track: click \"Canvas/NextBtn\"",
                            "Audio: play \"sounds/play_button.wav\"",
                            "Info: aaaaaaaaaaa",
                            "Inspect: Canvas/Levels/Level1/Lock: active",
                            "Inspect: Canvas/Levels/Level1/Video: active",
                            "Track: click \"Canvas/Levels/Level0\"",
                            "Mission 0",
                            "PlayerSelected 1",
                            "scene \"Loading\" ---",
                        });
    // Looks for the quoted key of the saved document, which the log line "PlayerSelected 1" above
    // cannot satisfy.
    EXPECT_NE(text.find("\"PlayerSelected\":1"), std::string::npos) << "the pick is in the record";
}

// Starts at the level selection. The video raises LevelCompleted to 1, which removes the lock of
// level 1 and moves the video button on to level 2; then the tap on level 1 must give "Mission 1".
TEST_P(SelectionRun, AWatchedVideoOpensLevelOneWhichIsThenChosen) {
    const std::string text = Play("LevelSelection", "select_unlock.json", 9.5);
    SCOPED_TRACE("--- transcript ---\n" + text);
    ExpectEveryTapLanded(text);
    ExpectInOrder(text, {
                            "Track: click \"Canvas/Levels/Level1/Video\"",
                            "Info: Watching Ad",
                            "Ads: watched rewarded \"Rewarded_Android\"",
                            "Info: {\"LevelCompleted\":1,",
                            "Inspect: Canvas/Levels/Level1/Lock: inactive",
                            "Inspect: Canvas/Levels/Level2/Video: active",
                            "Track: click \"Canvas/Levels/Level1\"",
                            "Mission 1",
                            "scene \"Loading\" ---",
                        });
}

INSTANTIATE_TEST_SUITE_P(Screens, SelectionRun,
                         testing::Values(host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}),
                         [](const testing::TestParamInfo<host::ScreenSize>& screen) {
                             // A test name may hold just letters, digits and underscores, so the
                             // size is joined by an x, as in 1920x1080.
                             return std::to_string(screen.param.Width) + "x" +
                                    std::to_string(screen.param.Height);
                         });

}  // namespace
