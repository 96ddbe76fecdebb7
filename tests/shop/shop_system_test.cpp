// The shop on the selected hero: previews, purchases with the balance checked, wearing, and what mismatched
// item lists, a stored index out of range and double taps do.
#include <climits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shop_scene.hpp"

namespace {

using shop_test::ShopScene;

class ShopSystemTest : public ShopScene {};

// The store as a kill would leave it: only what was written before the last flush.
class DurablePrefs final : public host::Preferences {
public:
    explicit DurablePrefs(host::Preferences& inner) : inner_(inner) {}
    int GetInt(std::string_view key, int fallback) const override { return inner_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void SetInt(std::string_view key, int value) override {
        pending_.emplace(key);
        inner_.SetInt(key, value);
    }
    void SetString(std::string_view key, std::string_view value) override {
        pending_.emplace(key);
        inner_.SetString(key, value);
    }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    bool Flush() override {
        Durable.insert(pending_.begin(), pending_.end());
        pending_.clear();
        return inner_.Flush();
    }
    std::set<std::string, std::less<>> Durable;

private:
    host::Preferences& inner_;
    std::set<std::string, std::less<>> pending_;
};

TEST_F(ShopSystemTest, APurchaseKeepsItsPreferenceWithTheSaveSoAKillAfterItLosesNothing) {
    DurablePrefs prefs(host.Prefs());
    host::Preferences* const kept = engine.Services().Prefs;
    engine.Services().Prefs = &prefs;
    // The engine flushes its store when it goes, after this test's locals.
    struct Restore {
        engine::Engine& Engine;
        host::Preferences* Prefs;
        ~Restore() { Engine.Services().Prefs = Prefs; }
    } restore{engine, kept};
    Progress().TotalCoins = 100;
    OpenShop();
    OpenTab(true);
    Shop().SelectGlasse(0);
    prefs.Durable.clear();
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(prefs.Durable, (std::set<std::string, std::less<>>{"GameData", "PlayerGlasses"}));
}

TEST_F(ShopSystemTest, APreviewDressesTheSelectedHeroAndChangesNothingKept) {
    Progress().PlayerSelected = 1;
    Progress().TotalCoins = 1000;
    OpenShop();
    EXPECT_TRUE(Shown("ShopView/TavikPreview"));
    EXPECT_FALSE(Shown("ShopView/ZemkoPreview"));
    EXPECT_EQ(Label("Canvas/ShopPanel/PlayerBalance/Amount"), "1000");
    OpenTab(true);
    const std::size_t saves = Saves();

    Shop().SelectGlasse(2);
    EXPECT_EQ(Worn("TavikPreview"), "Glasses2");
    EXPECT_EQ(Marks(kGlasses), "..x...");
    EXPECT_EQ(Controls(), "buy,price");
    EXPECT_EQ(Label("Canvas/ShopPanel/PricePanel/Price"), "400");
    EXPECT_EQ(Shop().CurrentItem, 2);
    // A second preview takes the first one's place, on the model and on the buttons.
    Shop().SelectGlasse(4);
    EXPECT_EQ(Worn("TavikPreview"), "Glasses4");
    EXPECT_EQ(Marks(kGlasses), "....x.");
    EXPECT_EQ(Played(kClick), 3u);  // the tab, two previews

    Leave();
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    EXPECT_FALSE(Shown("ShopView/TavikPreview"));
    EXPECT_TRUE(Shown("MainCam"));
    EXPECT_FALSE(Shown("ShopView/ShopCam"));
    // The model keeps what was tried on; nothing that is kept has changed.
    EXPECT_EQ(Worn("TavikPreview"), "Glasses4");
    EXPECT_EQ(Progress().TotalCoins, 1000);
    EXPECT_EQ(Progress().Glasses, std::vector<int>(6, 0));
    EXPECT_EQ(Progress().GlassesSelected, 0);
    EXPECT_EQ(Manager().Glasses, std::vector<int>(6, 0));
    EXPECT_EQ(Saves(), saves);
    EXPECT_EQ(Pref("PlayerGlasses"), 0);
    EXPECT_EQ(Logged("ShopSystem:"), 0u);
}

struct PurchaseCase {
    const char* Name;
    int Balance;
    int Item;  // of the caps; prices 100, 250, 400, 600, 900, 1500
    int BalanceAfter;
    bool Bought;
};

class ShopPurchaseTest : public ShopScene, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(ShopPurchaseTest, BuysOnlyWhatTheBalanceCovers) {
    const PurchaseCase& c = GetParam();
    Progress().TotalCoins = c.Balance;
    OpenShop();
    OpenTab(false);
    Shop().SelectCaps(c.Item);
    ASSERT_EQ(Controls(), "buy,price");
    const std::size_t saves = Saves();

    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(Progress().TotalCoins, c.BalanceAfter);
    EXPECT_EQ(Progress().Caps[static_cast<std::size_t>(c.Item)], c.Bought ? 1 : 0);
    EXPECT_EQ(Label("Canvas/ShopPanel/PlayerBalance/Amount"), std::to_string(c.BalanceAfter));
    EXPECT_EQ(Played(kBought), c.Bought ? 1u : 0u);
    EXPECT_EQ(Played(kRefused), c.Bought ? 0u : 1u);
    EXPECT_EQ(Pref("PlayerCaps"), c.Bought ? 1 : 0);
    EXPECT_EQ(Pref("PlayerGlasses"), 0);
    EXPECT_EQ(Saves(), saves + (c.Bought ? 1u : 0u));
    std::string locks = "xxxxxx";
    if (c.Bought) locks[static_cast<std::size_t>(c.Item)] = '.';
    EXPECT_EQ(Locks(kCaps), locks);
    EXPECT_EQ(Controls(), c.Bought ? "select" : "buy,price");
    // What was bought is in the save, with the preference that puts a worn cap back on at start-up.
    if (c.Bought) {
        EXPECT_NE(SavedDocument().find("\"TotalCoins\":" + std::to_string(c.BalanceAfter)),
                  std::string::npos);
        EXPECT_EQ(host.Prefs().GetInt("PlayerCaps", 0), 1);
    }
    EXPECT_EQ(Progress().Glasses, std::vector<int>(6, 0));
}

INSTANTIATE_TEST_SUITE_P(Balances, ShopPurchaseTest,
                         ::testing::Values(PurchaseCase{"ExactBalanceLeavesZero", 400, 2, 0, true},
                                           PurchaseCase{"OneCoinShortIsRefused", 399, 2, 399, false},
                                           PurchaseCase{"NothingToSpend", 0, 0, 0, false},
                                           PurchaseCase{"CorruptNegativeBalance", -50, 0, -50, false},
                                           PurchaseCase{"BalanceAtTheIntegerLimit", INT_MAX, 5,
                                                        INT_MAX - 1500, true},
                                           PurchaseCase{"PriceOfTheLimitItself", INT_MIN, 1, INT_MIN, false}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(ShopSystemTest, ASecondPurchaseOfAKindKeepsItsPreferenceAndTheOtherKindIsSetOnItsOwn) {
    Progress().TotalCoins = 600;
    OpenShop();
    OpenTab(true);
    Shop().SelectGlasse(0);
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(Pref("PlayerGlasses"), 1);
    EXPECT_EQ(Pref("PlayerCaps"), 0);
    Shop().SelectGlasse(1);
    EXPECT_EQ(Controls(), "buy,price");
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(Progress().TotalCoins, 250);
    EXPECT_EQ(Progress().Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Pref("PlayerGlasses"), 1);
    EXPECT_EQ(Locks(kGlasses), "..xxxx");
    // An owned item shows Wear, not Buy, when it is tried on again.
    Shop().SelectGlasse(0);
    EXPECT_EQ(Controls(), "select");

    OpenTab(false);  // the caps tab closes the glasses one and hides the item controls
    EXPECT_FALSE(Menu().GlassesOpen);
    EXPECT_EQ(Controls(), "");
    Shop().SelectCaps(1);
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(Progress().TotalCoins, 0);
    EXPECT_EQ(Progress().Caps, (std::vector<int>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Progress().Glasses, (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Pref("PlayerCaps"), 1);
    EXPECT_EQ(Saves(), 3u);
}

TEST_F(ShopSystemTest, ItemsBoughtEarlierShowUnlockedWhenTheShopOpensAgainAndAfterAReload) {
    Progress().TotalCoins = 100;
    OpenShop();
    OpenTab(false);
    Shop().SelectCaps(0);
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    Leave();
    Play(3);
    Menu().OnClickShop();
    ASSERT_TRUE(PlayUntil([&] { return Panel().CurrentState() == game::ShopPanelHandler::State::Open; }, 4));
    EXPECT_EQ(Locks(kCaps), ".xxxxx");
    // Another visit of the menu: the shop's first frame lifts the covers from the record.
    Progress().Glasses[3] = 1;
    OpenShop();
    EXPECT_EQ(Locks(kCaps), ".xxxxx");
    EXPECT_EQ(Locks(kGlasses), "xxx.xx");
}

TEST_F(ShopSystemTest, WearingLeavesOneItemOfTheKindOnAndClosesTheShop) {
    Progress().Glasses = {0, 1, 0, 1, 0, 0};
    Progress().Caps = {0, 0, 1, 0, 0, 0};
    OpenShop();
    // Worn arrays left as a stale run may leave them: more than one entry set.
    Manager().Glasses = {1, 0, 0, 0, 1, 0};
    Manager().Caps = {0, 0, 1, 0, 0, 0};
    OpenTab(true);
    Shop().SelectGlasse(3);
    ASSERT_EQ(Controls(), "select");
    const std::size_t saves = Saves();

    const std::size_t clicks = Played(kClick);
    ASSERT_TRUE(Click("Canvas/ShopPanel/SelectBtn"));
    Shop().OnClickSelect();                 // a second tap in the same frame: the panel is no longer open
    EXPECT_EQ(Played(kClick), clicks + 2);  // one leave: the menu's back and the shop's close
    EXPECT_EQ(Manager().Glasses, (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Manager().Caps, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Progress().GlassesSelected, 3);
    EXPECT_EQ(Progress().CapSelected, 0);
    EXPECT_FALSE(Menu().GlassesOpen);
    EXPECT_EQ(Panel().CurrentState(), game::ShopPanelHandler::State::Closing);
    EXPECT_EQ(Saves(), saves);  // the wearing goes with the next save
    Play(2);
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    EXPECT_TRUE(Shown("MainCam"));

    // The next save carries it.
    Progress().TotalCoins = 100;
    OpenShop();
    OpenTab(false);
    Shop().SelectCaps(0);
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_NE(SavedDocument().find("\"GlassesSelected\":3"), std::string::npos);
}

TEST_F(ShopSystemTest, AnItemNotOwnedIsNotWornAndNeitherTabOpenDoesNothing) {
    Progress().TotalCoins = 5000;
    OpenShop();
    // Neither panel open: purchase and select do nothing.
    Shop().OnClickPurchase();
    Shop().OnClickSelect();
    EXPECT_EQ(Progress().TotalCoins, 5000);
    EXPECT_EQ(Panel().CurrentState(), game::ShopPanelHandler::State::Open);
    OpenTab(true);
    Shop().SelectGlasse(2);
    Shop().OnClickSelect();  // as a script could: the item is not owned
    EXPECT_EQ(Manager().Glasses, std::vector<int>(6, 0));
    EXPECT_EQ(Progress().GlassesSelected, 0);
    EXPECT_EQ(Panel().CurrentState(), game::ShopPanelHandler::State::Open);
    EXPECT_EQ(Logged("ShopSystem: glasses item 2 is not owned; it cannot be worn"), 1u);
}

struct ListCase {
    const char* Name;
    std::size_t Record;  // entries of the record's ownership arrays
    const char* Shop;    // keys added to the ShopPanel copy
    int Worn;            // the game manager's worn arrays
    int Offered;         // glasses the shop works on
    const char* Message;
};

class ShopListsTest : public ShopScene, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ShopListsTest, AListThatDoesNotMatchTheRecordIsLoggedAndTheCommonPartWorks) {
    const ListCase& c = GetParam();
    WriteScene(c.Shop, c.Worn);
    Progress().Glasses.assign(c.Record, 0);
    Progress().TotalCoins = 10000;
    OpenShop();
    EXPECT_EQ(Logged(c.Message), 1u);
    EXPECT_EQ(Shop().GlassesCount(), c.Offered);
    OpenTab(true);
    std::string buttons(6, 'x');
    for (std::size_t i = static_cast<std::size_t>(c.Offered); i < 6; ++i) buttons[i] = '-';
    EXPECT_EQ(Locks(kGlasses), buttons);
    // An item past the common part cannot be tried on (its button is hidden; a call is logged).
    if (c.Offered < 6) {
        Shop().SelectGlasse(5);
        EXPECT_EQ(Logged("ShopSystem: no glasses item 5 in the shop"), 1u);
        EXPECT_EQ(Worn("ZemkoPreview"), "");
    }
    // The last common item is bought and worn as usual.
    const int last = c.Offered - 1;
    Shop().SelectGlasse(last);
    EXPECT_EQ(Worn("ZemkoPreview"), "Glasses" + std::to_string(last));
    ASSERT_TRUE(Click("Canvas/ShopPanel/PurchaseBtn"));
    EXPECT_EQ(Progress().Glasses[static_cast<std::size_t>(last)], 1);
    EXPECT_EQ(Progress().Glasses.size(), c.Record);
    ASSERT_TRUE(Click("Canvas/ShopPanel/SelectBtn"));
    EXPECT_EQ(Progress().GlassesSelected, last);
    EXPECT_EQ(Manager().Glasses[static_cast<std::size_t>(last)], 1);
    // The caps agree unless the worn arrays are short, so they say nothing.
    EXPECT_EQ(Logged("ShopSystem: the cap items"), c.Worn == 6 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ShopListsTest,
    ::testing::Values(
        ListCase{
            "RecordShorter", 4, "", 6, 4,
            "ShopSystem: the glasses items do not match: 6 buttons, 6 prices, 4 in the progress record, 6 in "
            "the game manager; the shop offers the first 4"},
        ListCase{"RecordLonger", 8, "", 6, 6,
                 "8 in the progress record, 6 in the game manager; the shop offers the first 6"},
        ListCase{"FewerPrices", 6,
                 R"("components": [{"type": "ShopSystem", "fields": {"GlassesPrice": [100, 250, 400]}}])", 6,
                 3,
                 "6 buttons, 3 prices, 6 in the progress record, 6 in the game manager; the shop offers the "
                 "first 3"},
        ListCase{"ShorterWornArrays", 6, "", 5, 5,
                 "glasses items do not match: 6 buttons, 6 prices, 6 in the progress record, 5 in the game "
                 "manager; the shop offers the first 5"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(ShopSystemTest, StoredIndicesOutOfRangeWearNothingAndTheShopStillWorks) {
    host.Prefs().SetInt("PlayerGlasses", 1);
    Progress().GlassesSelected = 9;
    Progress().PlayerSelected = 5;  // no such hero
    Progress().Glasses = {0, 0, 1, 0, 0, 0};
    OpenShop();
    EXPECT_EQ(Manager().Glasses, std::vector<int>(6, 0));
    EXPECT_TRUE(Logged("Selected glasses 9 is not an item; none is worn"));
    // Hero 0's preview stands in for the missing one.
    EXPECT_TRUE(Shown("ShopView/ZemkoPreview"));
    EXPECT_TRUE(Logged("ShopPanelHandler: no preview of hero 5; hero 0's is shown"));
    OpenTab(true);
    Shop().SelectGlasse(2);
    EXPECT_EQ(Worn("ZemkoPreview"), "Glasses2");
    ASSERT_TRUE(Click("Canvas/ShopPanel/SelectBtn"));
    EXPECT_EQ(Manager().Glasses, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Progress().GlassesSelected, 2);
    // A negative price in a layout sells nothing rather than paying the player.
    WriteScene(R"("components": [{"type": "ShopSystem", "fields": {"CapsPrice": [-100, 1, 1, 1, 1, 1]}}])");
    Progress().TotalCoins = INT_MAX;
    OpenShop();
    OpenTab(false);
    Shop().SelectCaps(0);
    Shop().OnClickPurchase();
    EXPECT_EQ(Progress().TotalCoins, INT_MAX);
    EXPECT_EQ(Progress().Caps[0], 0);
    EXPECT_TRUE(Logged("ShopSystem: cap item 0 has a negative price (-100); it is not sold"));
}

TEST_F(ShopSystemTest, DoubleTapsActOnce) {
    Progress().TotalCoins = 500;
    ASSERT_TRUE(engine.LoadSceneNow("MainMenu"));
    Play(1);
    // The shop's opening asked for again while it runs goes on as it was: one chain, one way back.
    Menu().OnClickShop();
    ASSERT_TRUE(
        PlayUntil([&] { return Panel().CurrentState() == game::ShopPanelHandler::State::Opening; }, 3));
    Play(0.5);
    Panel().OpenShop();
    // Started again it would take its whole 1.5 s from here; going on, it ends within the 1 s left.
    ASSERT_TRUE(
        PlayUntil([&] { return Panel().CurrentState() == game::ShopPanelHandler::State::Open; }, 1.1));
    OpenTab(true);
    Shop().SelectGlasse(0);
    // Two taps on Buy in one frame: the second finds the item owned.
    Shop().OnClickPurchase();
    Shop().OnClickPurchase();
    EXPECT_EQ(Progress().TotalCoins, 400);
    EXPECT_EQ(Played(kBought), 1u);
    EXPECT_EQ(Saves(), 1u);
    EXPECT_FALSE(Click("Canvas/ShopPanel/PurchaseBtn"));  // hidden now
    EXPECT_EQ(Progress().TotalCoins, 400);

    // A tab cannot be pressed again until its panel has moved.
    ASSERT_TRUE(Click("Canvas/ShopPanel/Capsbtn"));
    EXPECT_FALSE(Interactable("Canvas/ShopPanel/Capsbtn"));
    EXPECT_FALSE(Click("Canvas/ShopPanel/Capsbtn"));
    Play(0.375);
    EXPECT_FALSE(Interactable("Canvas/ShopPanel/Capsbtn"));
    Play(0.1);
    EXPECT_TRUE(Interactable("Canvas/ShopPanel/Capsbtn"));
    EXPECT_TRUE(Interactable("Canvas/ShopPanel/Glassesbtn"));
    EXPECT_FALSE(Shown("Canvas/ShopPanel/GlassesPanel"));
    EXPECT_TRUE(Menu().CapsOpen);

    // Back twice, and once more during the close: the menu comes back once.
    const std::size_t clicks = Played(kClick);
    const std::size_t banners = Noted("banner \"test-big-banner\" 300x250");
    const std::size_t slides = Played(kTransition);
    ASSERT_TRUE(Click("Canvas/ShopPanel/BackShop"));
    Menu().OnClickBackShop();
    Play(0.5);
    Panel().CloseShop();
    Play(2);
    EXPECT_EQ(Played(kClick), clicks + 2);  // the menu's back and the shop's close
    EXPECT_EQ(Noted("banner \"test-big-banner\" 300x250") - banners, 2u);  // the menu's back, the chain's end
    EXPECT_EQ(Played(kTransition), slides + 1);  // OpenMenuBtns slid the panel open once
    EXPECT_FALSE(Shown("Canvas/ShopPanel"));
    EXPECT_EQ(Panel().CurrentState(), game::ShopPanelHandler::State::Closed);
}

TEST_F(ShopSystemTest, OpeningAsksForTheMenuInterstitialOnlyUnderItsSwitchAndClosingForTheBigBanner) {
    for (const bool menuAd : {true, false}) {
        SCOPED_TRACE(menuAd);
        Progress().MenuAd = menuAd;
        const std::size_t shows = Noted("show interstitial");
        OpenShop();
        Panel().OpenShop();  // an open shop opens once
        EXPECT_EQ(Noted("show interstitial") - shows, menuAd ? 1u : 0u);
        Play(5);  // the interstitial is watched
        EXPECT_EQ(Noted("show interstitial") - shows, menuAd ? 1u : 0u);
        const std::size_t banners = Noted("banner \"test-big-banner\" 300x250");
        Leave();
        EXPECT_EQ(Noted("banner \"test-big-banner\" 300x250") - banners, 2u);  // Back, then the chain's end
    }
}

}  // namespace
