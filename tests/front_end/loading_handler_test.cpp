/*
 * Drives the loading screen through scenes written into the test's own content folder and checks
 * how load progress becomes bar fill, a load that succeeds and a load whose target is absent. The
 * fixture's constructor writes the menu and loading scenes; a test then decides whether a
 * "Gameplay" scene exists before it loads "Loading" and steps frames. A probe on the bar appends
 * its fill to a static list, which the success test reads once the scene has changed.
 */
#include "front_end/loading_handler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

namespace {

namespace scene = testing_support::level_scene;

// Notes the bar's fill at the end of every frame, after the routines and before the scene change.
class BarProbe final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(BarProbe)
public:
    void LateUpdate() override { Seen.push_back(Owner().GetComponent<engine::Image>()->FillAmount); }
    // Static, so the samples do not depend on the probe's instance and can still be read after
    // "Gameplay" has replaced "Loading". The fixture clears the list before each test.
    static inline std::vector<float> Seen;
};

// The loading screen with the run-wide objects it calls, on its way to a small gameplay scene.
class LoadingHandlerTest : public testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    // ContentHolder is the first base, so `content` is already constructed when GameFixture is
    // given its folder.
    LoadingHandlerTest() : GameFixture(content.Dir()) {
        engine.Classes().Add<BarProbe>();
        BarProbe::Seen.clear();
        content.CopyFromGame("data/GameData.json");
        content.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
        // The bar is laid out at 0.7, so a first sample of 0 can only come from a reset.
        content.Scene("Loading", scene::Scene({scene::kGameManager, R"({"name": "MonetizationManager",
            "components": [{"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]})",
                                               R"({"name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "LoadingHandler", "fields": {"_silder": "Canvas/Bar"}}], "children": [
            {"name": "Bar", "components": [{"type": "Image", "fields": {"FillAmount": 0.7}}, {"type": "BarProbe"}]}]})"}));
    }
};

TEST_F(LoadingHandlerTest, TheBarIsTheLoadProgressOverNineTenthsWithinZeroAndOne) {
    struct Case {
        float Progress, Fill;
    };
    // For example 0.45 / 0.9 = 0.5, while 1 / 0.9 = 1.11 and -0.1 / 0.9 = -0.11 lie outside the
    // range and are held at 1 and 0.
    for (const Case& c : {Case{0, 0}, Case{0.3f, 1.0f / 3}, Case{0.45f, 0.5f}, Case{0.9f, 1}, Case{1, 1},
                          Case{-0.1f, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.Progress);
        EXPECT_FLOAT_EQ(game::LoadingHandler::BarFill(c.Progress), c.Fill);
    }
}

TEST_F(LoadingHandlerTest, GameplayLoadsInTheBackgroundWhileTheBarGrowsToFullAndBothBannersStand) {
    content.Scene("Gameplay", R"({"objects": [{"name": "Level"}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));
    Frame();
    // Both banners are asked for on the first frame, the big one first.
    std::vector<std::string> asked;
    for (const auto& l : host.Log.Lines()) {
        if (l.Message.find("Banner Show") != std::string::npos) asked.push_back(l.Message);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{" big Banner Show Hona Chahia", "Banner Show Hona Chahia"}));
    // Ten frames are the cap: a load that never ends fails the checks below instead of hanging the
    // test.
    for (int frame = 0; frame < 10 && engine.ActiveSceneName() == "Loading"; ++frame) Frame();
    const std::vector<float>& fills = BarProbe::Seen;
    EXPECT_EQ(engine.ActiveSceneName(), "Gameplay");
    EXPECT_NE(engine.Find("Level"), nullptr);
    ASSERT_GE(fills.size(), 3u);
    EXPECT_EQ(fills.front(), 0) << "the laid-out fill is reset";
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "the bar only grows";
    EXPECT_FLOAT_EQ(fills.back(), 1) << "full while the loaded scene is activated";
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(LoadingHandlerTest, AGameplaySceneThatCannotLoadTakesThePlayerBackToTheMenu) {
    ASSERT_TRUE(engine.LoadSceneNow("Loading"));  // no "Gameplay" in this content
    Run(1);
    EXPECT_EQ(engine.ActiveSceneName(), "MainMenu");
    EXPECT_TRUE(Logged("Scene 'Gameplay' couldn't be loaded"));
    EXPECT_TRUE(Logged("LoadingHandler: \"Gameplay\" could not be loaded; back to \"MainMenu\""));
}

}  // namespace
