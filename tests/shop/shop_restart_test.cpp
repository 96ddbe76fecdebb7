// What the shop changed is there in the next run on the same device: the balance, what is owned and what is
// worn, after a purchase and the quit dialog's save, and after a kill right after a purchase.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "front_end/main_menu_handler.hpp"
#include "game/register_game.hpp"
#include "host/null_services.hpp"
#include "platform/headless/headless_host.hpp"
#include "shop/shop_panel_handler.hpp"
#include "shop/shop_system.hpp"
#include "shop_scene.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

constexpr double kFrame = 1.0 / 64;

// One run of the game on the host's preferences: an engine of its own, the menu scene loaded.
class GameRun {
public:
    GameRun(platform::HeadlessHost& host, const testing_support::TempContent& content)
        : engine_(host.Services(), engine::EngineConfig{.ContentDir = content.Dir()}) {
        testing_support::ResetGameStatics();
        game::RegisterGame(engine_.Classes());
        EXPECT_TRUE(engine_.LoadSceneNow("MainMenu"));
        Play(1);
    }
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) engine_.Tick(kFrame);
    }
    game::GameData& Progress() { return *game::GameManager::instance->GData; }
    game::MainMenuHandler& Menu() { return *game::MainMenuHandler::Instance.Get(); }
    game::ShopSystem& Shop() { return *game::ShopSystem::Instance.Get(); }
    void OpenShop() {
        Menu().OnClickShop();
        Play(3);
        ASSERT_NE(game::ShopSystem::Instance.Get(), nullptr);
    }
    // Buys a cap and, when asked, wears it.
    void BuyCap(int item, bool wear) {
        Menu().OnClickCaps();
        Play(0.5);
        Shop().SelectCaps(item);
        EXPECT_TRUE(engine_.ClickButton("Canvas/ShopPanel/PurchaseBtn"));
        if (wear) {
            EXPECT_TRUE(engine_.ClickButton("Canvas/ShopPanel/SelectBtn"));
        }
        Play(2);
    }
    bool Locked(int cap) {
        return engine_.Find("Canvas/ShopPanel/CapsPanel/Items/Item" + std::to_string(cap), true)
            ->Child(0)
            ->ActiveSelf();
    }
    engine::Engine& Engine() { return engine_; }

private:
    engine::Engine engine_;
};

class ShopRestart : public ::testing::Test {
protected:
    ShopRestart() {
        shop_test::LinkGameContent(content_);
        shop_test::WriteMenuScene(content_);
    }
    ~ShopRestart() override { testing_support::ResetGameStatics(); }
    testing_support::TempContent content_;
    testing_support::TempContent prefs_;
};

TEST_F(ShopRestart, ABoughtAndWornCapIsBackAfterTheQuitDialog) {
    {
        platform::HeadlessHost host(prefs_.Dir());
        GameRun first(host, content_);
        first.Progress().TotalCoins = 650;
        first.OpenShop();
        first.BuyCap(2, /*wear=*/true);
        ASSERT_EQ(game::GameManager::instance->Caps, (std::vector<int>{0, 0, 1, 0, 0, 0}));
        first.Menu().OnClickYes();  // saves, flushes and quits
    }
    platform::HeadlessHost host(prefs_.Dir());
    GameRun second(host, content_);
    EXPECT_EQ(game::GameManager::instance->Caps, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(second.Progress().CapSelected, 2);
    EXPECT_EQ(second.Progress().TotalCoins, 250);
    EXPECT_EQ(second.Progress().Caps, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    second.OpenShop();
    EXPECT_FALSE(second.Locked(2));
    EXPECT_TRUE(second.Locked(1));
    EXPECT_EQ(second.Engine()
                  .Find("Canvas/ShopPanel/PlayerBalance/Amount", true)
                  ->GetComponent<engine::Text>()
                  ->Value,
              "250");
}

TEST_F(ShopRestart, AKillRightAfterAPurchaseKeepsWhatWasBoughtAndWhatWasWornBefore) {
    {
        platform::HeadlessHost host(prefs_.Dir());
        host::MemoryPreferences elsewhere;
        GameRun first(host, content_);
        first.Progress().TotalCoins = 650;
        first.OpenShop();
        first.BuyCap(1, /*wear=*/true);  // 250, worn: saved with the next purchase
        first.OpenShop();
        first.BuyCap(2, /*wear=*/false);  // 400: saved, then the game is killed
        // A kill: the engine's last flush goes elsewhere, and the store keeps only what was flushed.
        first.Engine().Services().Prefs = &elsewhere;
    }
    platform::HeadlessHost host(prefs_.Dir());
    GameRun second(host, content_);
    EXPECT_EQ(second.Progress().TotalCoins, 0);
    EXPECT_EQ(second.Progress().Caps, (std::vector<int>{0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(game::GameManager::instance->Caps, (std::vector<int>{0, 1, 0, 0, 0, 0}));
}

}  // namespace
