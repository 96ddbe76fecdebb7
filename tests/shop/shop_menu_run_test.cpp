// The shop in the shipped main menu, tapped as a player would: open it, preview, buy with the exact balance,
// buy a second item of the same kind, be refused, wear, and come back to the menu.
#include <string>

#include <gtest/gtest.h>

#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "front_end/main_menu_handler.hpp"
#include "shop/shop_panel_handler.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Plays one whole shop visit through button paths alone, so a step passes only if the scene's own
// button wiring leads there. Every tap is followed by enough frames for animations to settle, and
// checks read labels, visibility, the progress record and the stored preferences.
class ShopMenuRun : public testing_support::GameFixture {
protected:
    // A power of two is exact in binary, so adding up frames brings no rounding drift: half a
    // second is 32 frames.
    static constexpr double kFrame = 1.0 / 64;

    // Returns the record the scene itself works on, so a balance set here before the load is what
    // the shop shows, and later reads see its purchases.
    game::GameData& Progress() {
        std::string error;
        auto data = engine.Assets().Get<game::GameData>("GameData", error);
        if (!data) ADD_FAILURE() << error;
        return *data;
    }
    // Finds inactive objects too, which lets Shown report false for a hidden panel. A wrong path
    // fails the test but still yields an object.
    engine::Object& At(const std::string& path) {
        engine::Object* o = engine.Find(path, true);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObject("missing " + path);
    }
    // Taps the button and lets the frames of `seconds` pass.
    void Tap(const std::string& path, double seconds = 0.5) {
        EXPECT_TRUE(engine.ClickButton(path)) << path;
        Run(seconds, kFrame);
    }
    std::string Label(const std::string& path) { return At(path).GetComponent<engine::Text>()->Value; }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
};

TEST_F(ShopMenuRun, PreviewBuyTheExactBalanceBuyAgainWearAndBack) {
    Progress().TotalCoins = 650;
    ASSERT_TRUE(engine.LoadSceneNow("MainMenu"));
    Run(3, kFrame);  // the menu builds itself up
    Tap("Canvas/MenuPanel/ShopBtn", 5);
    auto* panel = At("Canvas/ShopPanel").GetComponent<game::ShopPanelHandler>();
    ASSERT_EQ(panel->CurrentState(), game::ShopPanelHandler::State::Open);
    EXPECT_TRUE(Shown("ShopView/ShopCam"));
    EXPECT_TRUE(Shown("ShopView/ZemkoPreview"));
    EXPECT_EQ(Label("Canvas/ShopPanel/PlayerBalance/Amount"), "650");

    const std::string caps = "Canvas/ShopPanel/CapsPanel/Items/Item";
    Tap("Canvas/ShopPanel/Capsbtn");
    Tap(caps + "2");
    EXPECT_TRUE(Shown("ShopView/ZemkoPreview/ZemkoCaps/Cap2"));
    EXPECT_EQ(Label("Canvas/ShopPanel/PricePanel/Price"), "400");
    Tap("Canvas/ShopPanel/PurchaseBtn");
    EXPECT_EQ(Label("Canvas/ShopPanel/PlayerBalance/Amount"), "250");
    Tap(caps + "1");  // costs 250: the exact balance
    Tap("Canvas/ShopPanel/PurchaseBtn");
    EXPECT_EQ(Label("Canvas/ShopPanel/PlayerBalance/Amount"), "0");
    Tap(caps + "0");
    Tap("Canvas/ShopPanel/PurchaseBtn");  // 100 coins short: refused
    // Owned flags by item: 2 and 1 were paid for (650 - 400 - 250 = 0), and the refused item 0
    // stays 0.
    EXPECT_EQ(Progress().Caps, (std::vector<int>{0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(host.Audio.Played("sounds/error.wav"), 1u);
    EXPECT_EQ(host.Prefs().GetInt("PlayerCaps", 0), 1);
    // The trailing comma pins the saved balance to exactly 0; an unsaved record gives an empty
    // string and fails.
    EXPECT_NE(host.Prefs().GetString("GameData", "").find("\"TotalCoins\":0,"), std::string::npos);

    Tap(caps + "1");
    EXPECT_TRUE(Shown("Canvas/ShopPanel/SelectBtn"));
    Tap("Canvas/ShopPanel/SelectBtn", 5);
    // Worn flags, unlike the owned ones above: cap 2 is owned yet 0 here, since only one cap is
    // worn.
    EXPECT_EQ(game::GameManager::instance->Caps, (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Progress().CapSelected, 1);
    EXPECT_EQ(Progress().TotalCoins, 0);
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    EXPECT_FALSE(Shown("ShopView/ZemkoPreview"));
    EXPECT_TRUE(Shown("MainCam"));
    EXPECT_EQ(At("Canvas/MenuPanel/PlayBtn").LocalScale(), 1);
    EXPECT_EQ(host.Log.Count("ShopSystem:"), 0u);
    EXPECT_EQ(host.Log.Count("ShopPanelHandler:"), 0u);
}

}  // namespace
