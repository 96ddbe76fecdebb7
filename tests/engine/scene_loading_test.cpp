#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

// Keeps itself through scene loads, as the run-wide managers do.
class Keeper final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Keeper)
public:
    void Awake() override { GetEngine().DontDestroyOnLoad(Owner()); }
    void OnDestroy() override { ++destroyed; }
    static int destroyed;
};
int Keeper::destroyed = 0;

class Loads : public testing_support::ContentFixture {
protected:
    Loads() {
        engine.Classes().Add<Keeper>();
        content.Scene("First", R"({"objects": [{"name": "Manager", "components": [{"type": "Keeper"}]},
                                               {"name": "Level", "children": [{"name": "Crate"}]}]})");
        content.Scene("Second", R"({"objects": [{"name": "Menu"}]})");
        Keeper::destroyed = 0;
    }
};

TEST_F(Loads, ImmediateLoadTakesEffectAtTheEndOfTheFrameAndKeepsSurvivors) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    engine::Ref<engine::Object> crate = engine.Find("Level/Crate");
    engine::Ref<engine::Object> manager = engine.Find("Manager");
    ASSERT_TRUE(crate && manager);

    engine.LoadScene("Second");
    EXPECT_EQ(engine.ActiveSceneName(), "First") << "not before the current operation returns";
    Frame();
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
    EXPECT_FALSE(crate) << "objects of the old scene read as gone";
    EXPECT_TRUE(manager) << "a survivor stays";
    EXPECT_EQ(Keeper::destroyed, 0);
    EXPECT_NE(engine.Find("Menu"), nullptr);
}

TEST_F(Loads, AsynchronousLoadReportsProgressThenActivates) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    auto op = engine.LoadSceneAsync("Second");
    std::vector<float> seen;
    while (!op->IsDone()) {
        seen.push_back(op->Progress());
        ASSERT_LE(op->Progress(), 0.9f);
        ASSERT_EQ(engine.ActiveSceneName(), "First");
        Frame();
        ASSERT_LT(seen.size(), 10u);
    }
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_NE(engine.Find("Manager"), nullptr);
}

TEST_F(Loads, ActivationWaitsWhenNotAllowed) {
    auto op = engine.LoadSceneAsync("Second");
    op->AllowSceneActivation = false;
    Run(2.0);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    op->AllowSceneActivation = true;
    Frame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
}

TEST_F(Loads, AMissingOrMalformedSceneKeepsTheCurrentOne) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    content.Scene("Broken", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})");
    for (const char* name : {"Broken", "Nowhere"}) {
        SCOPED_TRACE(name);
        engine.LoadScene(name);
        Frame();
        EXPECT_EQ(engine.ActiveSceneName(), "First");
        EXPECT_NE(engine.Find("Level/Crate"), nullptr);
    }
    EXPECT_TRUE(Logged("Scene 'Broken' couldn't be loaded"));
    EXPECT_TRUE(Logged("Scene 'Nowhere' couldn't be loaded"));
}

TEST_F(Loads, ASecondSurvivorOfTheSameKindIsAnotherObject) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    EXPECT_EQ(engine.CountObjectsOfType<Keeper>(), 2) << "keeping one is the behaviour's own business";
}

}  // namespace
