/*
 * Loads a one-manager scene on the headless engine and checks how the game manager keeps its
 * single instance, outlives scene changes and works out what the hero wears. Tests write
 * preferences and the shared record first, then call Load(), which runs the frame in which the
 * manager reads them. Data() and the manager's GData reach the same record object, so a value set
 * through one is seen through the other.
 */
#include "state/game_manager.hpp"

#include <gtest/gtest.h>

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using game::GameManager;
using testing_support::GameFixture;

// A scene of one game manager, as the splash scene holds it, with the shared record.
class GameManagerTest : public testing_support::ContentHolder, public GameFixture {
protected:
    // ContentHolder stands before GameFixture in the base list, so the content directory exists by
    // the time its path is handed on. Swapping the bases would pass the path of an object not yet
    // constructed.
    GameManagerTest() : GameFixture(content.Dir()) {
        content.CopyFromGame("data/GameData.json");
        content.Scene("Splash", R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager",
            "fields": {"Glasses": [0, 0, 0, 0, 0, 0], "Caps": [0, 0, 0, 0, 0, 0], "GData": "GameData"}}]}]})");
        content.Scene("Empty", R"({"objects": []})");
    }
    // Returns the registered manager, which need not be the one in the scene just loaded: when an
    // earlier one is still alive, that one comes back.
    GameManager* Load() {
        EXPECT_TRUE(engine.LoadSceneNow("Splash"));
        Frame();  // its first frame
        return GameManager::instance.Get();
    }
    std::shared_ptr<game::GameData> Data() {
        std::string error;
        return engine.Assets().Get<game::GameData>("GameData", error);
    }
};

TEST_F(GameManagerTest, ASecondManagerRemovesItselfAndTheFirstKeepsItsState) {
    GameManager* first = Load();
    ASSERT_NE(first, nullptr);
    first->Mission = 5;
    first->forTime = true;
    // Mission 5 and forTime differ from a new manager's values, so finding them afterwards shows
    // that the second manager neither replaced nor reset the first.
    ASSERT_TRUE(engine.LoadSceneNow("Splash"));  // the splash scene again: a second manager
    Frame();
    EXPECT_EQ(GameManager::instance.Get(), first);
    EXPECT_EQ(engine.CountObjectsOfType<GameManager>(), 1);
    EXPECT_EQ(first->Mission, 5);
    EXPECT_TRUE(first->forTime);
}

TEST_F(GameManagerTest, SurvivesSceneChangesWhichWaitForTheEndOfTheOperation) {
    GameManager* manager = Load();
    manager->ChangeScene("Empty");
    // The request alone changes nothing; the next frame carries it out, so the caller's remaining
    // code still runs in the old scene.
    EXPECT_EQ(engine.ActiveSceneName(), "Splash");
    Frame();
    EXPECT_EQ(engine.ActiveSceneName(), "Empty");
    EXPECT_EQ(GameManager::instance.Get(), manager);
}

TEST_F(GameManagerTest, WornItemsComeFromPurchasesAndSelectionOnTheFirstFrame) {
    struct Case {
        const char* Name;
        int PlayerGlasses;  // -1: key absent
        int PlayerCaps;
        int GlassesSelected;
        int CapSelected;
        std::vector<int> Glasses;
        std::vector<int> Caps;
        std::vector<int> OwnedCaps = {1, 1, 1, 1, 1, 1};  // the record's ownership
    };
    const Case cases[] = {
        {"nothing bought wears nothing whatever is selected",
         -1,
         0,
         3,
         4,
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}},
        {"a bought cap is worn at its index", -1, 1, 0, 2, {0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}},
        {"both kinds", 1, 1, 5, 0, {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}},
        {"a selection outside the items wears nothing", 1, 1, 6, -1, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"a cap bought but never worn: the selected one is not owned, nothing is worn",
         -1,
         1,
         0,
         0,
         {0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The manager survives scene loads, so the previous row's one is destroyed first.
        // Otherwise Load() would return it with the arrays it had already worked out.
        if (GameManager* old = GameManager::instance.Get()) engine.Destroy(old->Owner());
        Frame();
        host.Prefs().DeleteKey("PlayerGlasses");
        if (c.PlayerGlasses >= 0) host.Prefs().SetInt("PlayerGlasses", c.PlayerGlasses);
        host.Prefs().SetInt("PlayerCaps", c.PlayerCaps);
        Data()->GlassesSelected = c.GlassesSelected;
        Data()->CapSelected = c.CapSelected;
        // All glasses are owned in every row, so for them only the preference and the index
        // decide; ownership is varied for the caps.
        Data()->Glasses = {1, 1, 1, 1, 1, 1};
        Data()->Caps = c.OwnedCaps;
        GameManager* manager = Load();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Glasses, c.Glasses);
        EXPECT_EQ(manager->Caps, c.Caps);
    }
    // The log gathers over all rows: the fourth row's indices 6 and -1 give the first message, the
    // last row's unowned cap 0 the second.
    EXPECT_TRUE(Logged("is not an item; none is worn"));
    EXPECT_TRUE(Logged("Selected cap 0 was never bought; none is worn"));
}

TEST_F(GameManagerTest, TheChosenHeroIsCopiedFromTheRecordBeforeAnyMenu) {
    Data()->PlayerSelected = 1;
    GameManager* manager = Load();
    EXPECT_EQ(manager->PlayerSelected, 1);
    EXPECT_FALSE(manager->forLevel || manager->forTime || manager->SkipLevel ||
                 manager->forRewardCoinsFailed || manager->forRewardCoinsONComplete);
}

TEST_F(GameManagerTest, EveryReferenceToTheRecordSharesOneInstance) {
    content.Scene("Two", R"({"objects": [
        {"name": "A", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
        {"name": "B", "components": [{"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Two"));
    auto* a = engine.Find("A")->GetComponent<GameManager>();
    auto* b = engine.Find("B")->GetComponent<game::MonetizationManager>();
    ASSERT_TRUE(a->GData);
    EXPECT_EQ(a->GData.get(), b->Gdata.get());
    a->GData->TotalCoins = 42;
    EXPECT_EQ(b->Gdata->TotalCoins, 42);
}

}  // namespace
