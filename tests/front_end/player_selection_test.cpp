// The character selection: the opening chain with the stored hero at its fifth step, picks stored at once,
// Next and Back after the panel has shut with their ads, and what a bad index or a double tap does.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "level_selection_scenes.hpp"

namespace {

using front_end_test::SelectionScenes;

// Compared with the notes in the ad host's journal. Noted counts the matches, and NoteAt gives the
// position of a match in the journal, or the journal's size when there is none.
constexpr const char* kInterstitialShown = "show interstitial";
constexpr const char* kBannerGone = "banner \"test-banner\" destroyed";
constexpr const char* kBigBannerGone = "banner \"test-big-banner\" destroyed";

class PlayerSelectionTest : public SelectionScenes {
protected:
    // Looked up afresh at each call, as tests load the scene more than once. It is dereferenced
    // unchecked, so call it only while the PlayerSelection scene is the loaded one.
    game::PlayerSelection& Screen() { return *At("PlayerSelection").GetComponent<game::PlayerSelection>(); }
    // Which heroes and highlights show, as "Zemko,glow0" and so on.
    std::string Heroes() {
        std::string shown;
        // The order of this table fixes the order in the result. A hero shown with the other one's
        // highlight would read "Zemko,glow1", so one comparison checks what shows and what is
        // hidden.
        const char* parts[][2] = {{"Heroes/Zemko", "Zemko"},
                                  {"Canvas/ZemkoPlayer/Glow", "glow0"},
                                  {"Heroes/Tavik", "Tavik"},
                                  {"Canvas/TavikPlayer/Glow", "glow1"}};
        for (const auto& part : parts) {
            if (Shown(part[0])) shown += std::string(shown.empty() ? "" : ",") + part[1];
        }
        return shown;
    }
    // Loads the scene and plays its opening to the end.
    void Open() {
        // The stored hero comes into play during the opening, so a test sets Progress() before
        // calling this.
        Load("PlayerSelection");
        Play(2);
    }
};

TEST_F(PlayerSelectionTest, TheStoredHeroAndItsHighlightShowOnceNextHasPoppedIn) {
    Progress().PlayerSelected = 1;
    engine.SetTimeScale(0);  // left paused by a level
    Load("PlayerSelection");
    Step();
    // The scene itself must put the time scale back to 1; otherwise a level left paused would
    // freeze what follows.
    EXPECT_EQ(engine.GetTime().TimeScale, 1);
    EXPECT_EQ(Manager().PlayerSelected, 1);
    EXPECT_TRUE(Shown("Canvas/TransPanel"));
    EXPECT_EQ(Played(kTransition), 1u);
    // Until Next has popped in, the heroes keep their layout state (hidden).
    ASSERT_TRUE(PlayUntil(
        [&] {
            // Returning before the check leaves out the frame in which Next reaches full size,
            // since the hero appears in that same step.
            if (ScaleOf("Canvas/NextBtn") >= 1) return true;
            EXPECT_EQ(Heroes(), "") << "at t=" << engine.GetTime().UnscaledTime;
            return false;
        },
        3));
    EXPECT_EQ(ScaleOf("Canvas/NextBtn"), 1);
    EXPECT_EQ(Heroes(), "Tavik,glow1");
    EXPECT_FALSE(Shown("Canvas/TransPanel"));
    EXPECT_EQ(FillOf("Canvas/Fg"), 1);
    EXPECT_EQ(ScaleOf("Canvas/ZemkoPlayer"), 1);
    EXPECT_EQ(ScaleOf("Canvas/TavikPlayer"), 1);
    // Back is the step after Next: still growing at this moment, and at full size within the next
    // 0.3 s.
    EXPECT_LT(ScaleOf("Canvas/Back"), 1);
    Play(0.3);
    EXPECT_EQ(ScaleOf("Canvas/Back"), 1);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(PlayerSelectionTest, AHeroPickedDuringTheOpeningIsTheOneShownAtItsEnd) {
    Load("PlayerSelection");
    // Still inside the opening, before its hero step. That step must show the current pick and not
    // put back the hero stored at load; 0.7 + 1.5 s takes the test past the end.
    Play(0.7);
    Screen().SelectPlayer(1);
    EXPECT_EQ(Heroes(), "Tavik,glow1");
    Play(1.5);
    EXPECT_EQ(Heroes(), "Tavik,glow1");
}

TEST_F(PlayerSelectionTest, APickIsStoredAtOnceAndShowsOnlyThatHero) {
    Open();
    const std::size_t clicks = Played(kClick);
    ASSERT_TRUE(Click("Canvas/TavikPlayer"));
    EXPECT_EQ(Heroes(), "Tavik,glow1");
    // The manager carries the pick into the next scene and the record keeps it, so both must
    // change on the tap, without waiting for Next.
    EXPECT_EQ(Manager().PlayerSelected, 1);
    EXPECT_EQ(Progress().PlayerSelected, 1);
    ASSERT_TRUE(Click("Canvas/ZemkoPlayer"));
    EXPECT_EQ(Heroes(), "Zemko,glow0");
    EXPECT_EQ(Manager().PlayerSelected, 0);
    EXPECT_EQ(Progress().PlayerSelected, 0);
    EXPECT_EQ(Played(kClick) - clicks, 2u);
}

TEST_F(PlayerSelectionTest, NextGoesOnOnceThePanelHasShutWithAnInterstitialOnlyUnderSelectionAd) {
    // Both passes share one engine and one journal. The second starts from the level selection
    // that the first ended in, so the counts are taken anew in each pass and compared as
    // differences.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "SelectionAd on" : "SelectionAd off");
        Progress().SelectionAd = on;
        Open();
        // Kept from before the scene change, to show below that the same object survives it and
        // not just an equal value.
        game::GameManager* manager = &Manager();
        ASSERT_TRUE(Click("Canvas/TavikPlayer"));
        const std::size_t shows = Noted(kInterstitialShown);
        const std::size_t plays = Played(kPlayClick);
        ASSERT_TRUE(Click("Canvas/NextBtn"));
        EXPECT_EQ(Played(kPlayClick) - plays, 1u);
        EXPECT_TRUE(Shown("Canvas/TransPanel"));
        // Stops two frames short of the panel's time. The window of four frames below then places
        // the scene change within two frames either side of kPanel.
        Play(kPanel - 2 * kFrame);
        EXPECT_EQ(Scene(), "PlayerSelection") << "the panel has not shut yet";
        EXPECT_EQ(Noted(kInterstitialShown), shows);
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "LevelSelection"; }, 4 * kFrame));
        EXPECT_EQ(Noted(kInterstitialShown) - shows, on ? 1u : 0u);
        // The level selection's run-wide copies gave way: the same manager carries the pick.
        EXPECT_EQ(game::GameManager::instance.Get(), manager);
        EXPECT_EQ(Manager().PlayerSelected, 1);
        Play(4);  // the interstitial closes
    }
}

TEST_F(PlayerSelectionTest, BackAsksForTheInterstitialUnderMenuAdThenHidesBothBanners) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "MenuAd on" : "MenuAd off");
        Progress().MenuAd = on;
        Open();
        Ads().showBannerAd();
        Ads().ShowBigBannerAd();
        Play(1);
        const std::size_t clicks = Played(kClick);
        // The search for notes starts here, so that those left by the first pass are not taken for
        // this one's.
        const std::size_t from = host.Ads.Journal().size();
        ASSERT_TRUE(Click("Canvas/Back"));
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "MainMenu"; }, kPanel + 4 * kFrame));
        EXPECT_EQ(Played(kClick) - clicks, 2u) << "on the tap and again once the panel has shut";
        const std::size_t shown = NoteAt(kInterstitialShown, from);
        const std::size_t banner = NoteAt(kBannerGone, from);
        const std::size_t big = NoteAt(kBigBannerGone, from);
        // NoteAt gives the journal's size for a missing note. Without these two checks a banner
        // that was never destroyed would still pass as coming after the interstitial.
        ASSERT_LT(banner, host.Ads.Journal().size());
        ASSERT_LT(big, host.Ads.Journal().size());
        if (on) {
            EXPECT_LT(shown, banner);
            EXPECT_LT(shown, big);
        } else {
            // The size as a position means that no interstitial was noted since the tap.
            EXPECT_EQ(shown, host.Ads.Journal().size());
        }
        Play(4);
    }
}

TEST_F(PlayerSelectionTest, AHeroIndexWithNoHeroIsLoggedAndAHeroStaysChosen) {
    struct Case {
        const char* Name;
        int Stored;
        int Pressed;  // -100: none
        int Chosen;
        const char* Heroes;
    };
    const Case cases[] = {
        {"stored 5", 5, -100, 0, "Zemko,glow0"},
        {"stored -1", -1, -100, 0, "Zemko,glow0"},
        {"pressed 2 after hero 1", 1, 2, 1, "Tavik,glow1"},
        {"pressed -1 after hero 1", 1, -1, 1, "Tavik,glow1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Progress().PlayerSelected = c.Stored;
        // A manager left from an earlier pass lives on with its own copy of the pick, so setting
        // the record alone would not reach it.
        if (game::GameManager* live = game::GameManager::instance.Get()) live->PlayerSelected = c.Stored;
        const std::size_t errors = Errors();
        Open();
        // -1 is itself a tested index, so "no press" needs a value outside the cases.
        if (c.Pressed != -100) {
            ASSERT_TRUE(Screen().CallOperation("SelectPlayer", c.Pressed));
        }
        // One error per case, from one source: with 5 stored, the opening logs it and falls back
        // to hero 0; with 1 stored and 2 pressed, the opening is silent, the press logs it and
        // hero 1 stays.
        EXPECT_EQ(Errors() - errors, 1u);
        EXPECT_EQ(Manager().PlayerSelected, c.Chosen);
        EXPECT_EQ(Progress().PlayerSelected, c.Chosen);
        EXPECT_EQ(Heroes(), c.Heroes);
        // The game goes on with a hero that exists.
        ASSERT_TRUE(Click("Canvas/NextBtn"));
        ASSERT_TRUE(PlayUntil([&] { return Scene() == "LevelSelection"; }, 1));
        EXPECT_EQ(Manager().PlayerSelected, c.Chosen);
        Play(4);
    }
}

TEST_F(PlayerSelectionTest, TapsWhileThePanelShutsActOnce) {
    Progress().SelectionAd = true;
    Open();
    const std::size_t plays = Played(kPlayClick), clicks = Played(kClick), slides = Played(kTransition);
    const std::size_t shows = Noted(kInterstitialShown);
    ASSERT_TRUE(Click("Canvas/NextBtn"));
    Click("Canvas/NextBtn");  // the same frame: a finger's double tap
    Step();
    // Called by name and not through the button, so the screen itself has to turn the request down
    // while the panel shuts.
    ASSERT_TRUE(Screen().CallOperation("Home"));
    Play(0.2);
    ASSERT_TRUE(Screen().CallOperation("Next"));
    ASSERT_TRUE(PlayUntil([&] { return Scene() != "PlayerSelection"; }, 1));
    EXPECT_EQ(Scene(), "LevelSelection");
    EXPECT_EQ(Played(kPlayClick) - plays, 1u);
    // Back plays this sound on its tap, so none at all shows that Home was ignored.
    EXPECT_EQ(Played(kClick) - clicks, 0u);
    EXPECT_EQ(Played(kTransition) - slides, 2u) << "the shut and the level selection's opening";
    Play(0.5);
    EXPECT_EQ(Noted(kInterstitialShown) - shows, 1u);
    // Looked at again half a second later, in case the ignored Home still brought up the main
    // menu.
    EXPECT_EQ(Scene(), "LevelSelection");
}

TEST_F(PlayerSelectionTest, ASceneThatCannotLoadLeavesTheSelectionOpenAndPlayable) {
    // Leaves Back with no scene to go to, while the level selection can still be loaded.
    std::filesystem::remove(content.Dir() / "scenes/MainMenu.json");
    Open();
    ASSERT_TRUE(Click("Canvas/Back"));
    Play(kPanel + 0.1);
    EXPECT_EQ(Scene(), "PlayerSelection");
    EXPECT_EQ(Logged("PlayerSelection: the scene did not change; the character selection stays"), 1u);
    // The panel needs its time once more, now to open.
    Play(kPanel + 0.1);
    EXPECT_FALSE(Shown("Canvas/TransPanel")) << "opened again";
    ASSERT_TRUE(Click("Canvas/TavikPlayer"));
    // The screen ignores taps while it is leaving. After the failed change that must be lifted, or
    // this press would do nothing.
    ASSERT_TRUE(Click("Canvas/NextBtn"));
    ASSERT_TRUE(PlayUntil([&] { return Scene() == "LevelSelection"; }, 1));
    EXPECT_EQ(Manager().PlayerSelected, 1);
}

}  // namespace
