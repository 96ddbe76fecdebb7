/*
 * Checks how scenes replace one another: by an immediate load, by one that waits for the end of
 * the frame and by one that runs over several frames. Layouts are written as JSON into a content
 * folder, loaded by name, and the tests then look at which objects can still be found. Survival is
 * read from weak references, from the persistent scene and from static counters in two small
 * behaviours, which the fixture registers so that layouts can name them. The last test builds its
 * own engine, because the list of permitted scenes is given when the engine is constructed.
 */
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
    // Static, so the count can be read when no Keeper is left; the fixture sets it back for each
    // test.
    static int destroyed;
};
int Keeper::destroyed = 0;

// Counts its wakes and ends, to show a survivor wakes once and is never destroyed by a load.
class Lifetime final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Lifetime)
public:
    void Awake() override {
        ++awakes;
        // Noted at the moment of waking: a mark applied only after Awake would leave this false,
        // even if the object ended up in the persistent scene.
        awokeInPersistentScene = Owner().GetScene() == &GetEngine().PersistentScene();
    }
    void OnDestroy() override { ++destroyed; }
    static int awakes;
    static int destroyed;
    static bool awokeInPersistentScene;
};
int Lifetime::awakes = 0;
int Lifetime::destroyed = 0;
bool Lifetime::awokeInPersistentScene = false;

// The layouts say "Keeper" and "Lifetime" by name, so both classes are registered before a test
// loads anything.
class Loads : public testing_support::ContentFixture {
protected:
    Loads() {
        engine.Classes().Add<Keeper>();
        engine.Classes().Add<Lifetime>();
        // The counters last as long as the process, while gtest builds a new fixture for each
        // test; without this reset, counts from an earlier test would carry over.
        Lifetime::awakes = Lifetime::destroyed = 0;
        Lifetime::awokeInPersistentScene = false;
        // Manager moves itself out of the scene when its Keeper wakes; Level and Crate have no
        // such behaviour and go with the scene. Second shares no object name with First, so a
        // First object found after loading Second must have survived.
        content.Scene("First", R"({"objects": [{"name": "Manager", "components": [{"type": "Keeper"}]},
                                               {"name": "Level", "children": [{"name": "Crate"}]}]})");
        content.Scene("Second", R"({"objects": [{"name": "Menu"}]})");
        Keeper::destroyed = 0;
    }
};

TEST_F(Loads, ImmediateLoadTakesEffectAtTheEndOfTheFrameAndKeepsSurvivors) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    // Held as Ref and not as plain pointers, because the load destroys the crate: a Ref then tests
    // false, where a plain pointer would dangle.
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
        // Until activation the progress stays at or below 0.9 and the old scene remains the active
        // one.
        ASSERT_LE(op->Progress(), 0.9f);
        ASSERT_EQ(engine.ActiveSceneName(), "First");
        Frame();
        // Bounds the loop: a load that never finishes fails on the tenth pass instead of hanging
        // the test run.
        ASSERT_LT(seen.size(), 10u);
    }
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_NE(engine.Find("Manager"), nullptr);
}

TEST_F(Loads, ActivationWaitsWhenNotAllowed) {
    auto op = engine.LoadSceneAsync("Second");
    // Cleared before the first frame runs, so the load has no chance to activate. It gets ready,
    // then holds at 0.9 for as long as the flag is false.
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
    // Valid JSON, but no class is registered as "NoSuchThing". "Nowhere" covers the other failure,
    // a scene that was never written.
    content.Scene("Broken", R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})");
    for (const char* name : {"Broken", "Nowhere"}) {
        SCOPED_TRACE(name);
        engine.LoadScene(name);
        Frame();
        EXPECT_EQ(engine.ActiveSceneName(), "First");
        // The crate is still there, so a load that fails has not cleared the current scene first.
        EXPECT_NE(engine.Find("Level/Crate"), nullptr);
    }
    EXPECT_TRUE(Logged("Scene 'Broken' couldn't be loaded"));
    EXPECT_TRUE(Logged("Scene 'Nowhere' couldn't be loaded"));
}

TEST_F(Loads, ASecondSurvivorOfTheSameKindIsAnotherObject) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    // The second load wakes a second Manager beside the first: the engine doesn't merge survivors
    // by name or by type.
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    EXPECT_EQ(engine.CountObjectsOfType<Keeper>(), 2) << "keeping one is the behaviour's own business";
}

TEST_F(Loads, ALaidOutSurvivorWakesOnceAndOutlivesEveryLaterLoad) {
    // Here the layout itself carries the mark, so no behaviour has to call DontDestroyOnLoad.
    content.Scene("Menu", R"({"objects": [
        {"name": "Music", "dontDestroyOnLoad": true, "components": [{"type": "Lifetime"}],
         "children": [{"name": "Speaker"}]},
        {"name": "Title"}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Menu"));
    engine::Ref<engine::Object> music = engine.Find("Music");
    ASSERT_TRUE(music);
    EXPECT_EQ(music->GetScene(), &engine.PersistentScene());
    EXPECT_TRUE(Lifetime::awokeInPersistentScene) << "moved before it woke";
    EXPECT_NE(engine.Find("Music/Speaker"), nullptr) << "its children go with it";
    EXPECT_EQ(engine.Find("Title")->GetScene(), engine.ActiveScene()) << "only the marked root survives";

    // Each name differs from the scene active before it, so every pass is a real change of scene.
    for (const char* next : {"Second", "First", "Second"}) {
        SCOPED_TRACE(next);
        engine.LoadScene(next);
        Frame();
        EXPECT_EQ(engine.ActiveSceneName(), next);
        ASSERT_TRUE(music);
        EXPECT_TRUE(music->ActiveInHierarchy());
        EXPECT_EQ(engine.Find("Title"), nullptr);
    }
    EXPECT_EQ(Lifetime::awakes, 1);
    EXPECT_EQ(Lifetime::destroyed, 0);
}

TEST_F(Loads, TemplateCopiesCarryTheSurvivorMarkUnlessTheLayoutClearsIt) {
    content.Prefab("Jukebox", R"({"objects": [{"name": "Jukebox", "dontDestroyOnLoad": true,
                                               "components": [{"type": "Lifetime"}]}]})");
    // Both copies come from a marked template. Kept inherits the mark, while Plain overrides it
    // with false.
    content.Scene("Hall", R"({"objects": [{"prefab": "Jukebox", "name": "Kept"},
                                          {"prefab": "Jukebox", "name": "Plain", "dontDestroyOnLoad": false}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Hall"));
    engine::Ref<engine::Object> kept = engine.Find("Kept");
    engine::Ref<engine::Object> plain = engine.Find("Plain");
    ASSERT_TRUE(kept && plain);

    // A copy placed at run time without a parent survives as well; one placed under a parent follows it.
    engine::Object* jukebox = engine.Template("Jukebox");
    ASSERT_NE(jukebox, nullptr);
    engine::Ref<engine::Object> spawned = engine.Instantiate(*jukebox);
    engine::Object& shelf = engine.CreateObject("Shelf");
    // The shelf belongs to the scene that is about to go. The copy beneath it goes too, although
    // its template is marked.
    engine::Ref<engine::Object> onShelf = engine.Instantiate(*jukebox, &shelf);

    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(spawned);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(onShelf);
    // Of the four copies, Plain and the one on the shelf are destroyed; Kept and the parentless
    // one stay.
    EXPECT_EQ(Lifetime::destroyed, 2);
}

TEST_F(Loads, TheSurvivorMarkIsCheckedLikeEveryOtherKey) {
    content.Prefab("Jukebox", R"({"objects": [{"name": "Jukebox", "dontDestroyOnLoad": true}]})");
    struct Case {
        const char* Layout;
        const char* Message;
    };
    // A mark on a child, a mark of the wrong type, and a marked template placed as a child, which
    // breaks the root rule without the layout mentioning the mark.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "dontDestroyOnLoad": true}]}]})",
         "object \"A/B\": only a root object can survive scene loads"},
        {R"({"objects": [{"name": "A", "dontDestroyOnLoad": "yes"}]})",
         "object \"A\": \"dontDestroyOnLoad\" must be a boolean"},
        {R"({"objects": [{"name": "A", "children": [{"prefab": "Jukebox"}]}]})",
         "object \"A/Jukebox\": template \"Jukebox\" survives scene loads, so a copy of it must be a root "
         "object"},
    };
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Layout);
        // Cleared on each pass, so a match can't come from the case before.
        host.Log.Clear();
        content.Scene("Bad", c.Layout);
        EXPECT_FALSE(engine.LoadSceneNow("Bad"));
        EXPECT_TRUE(Logged(c.Message)) << (host.Log.Lines().empty() ? "" : host.Log.Lines().back().Message);
        EXPECT_EQ(engine.ActiveSceneName(), "First");
        // First was loaded once and left one Manager here; a marked root kept from a refused
        // layout would make it two.
        EXPECT_EQ(engine.PersistentScene().Objects().size(), 1u)
            << "First's keeper alone: nothing refused survives";
    }
}

TEST_F(Loads, SceneNamesCannotReachOutsideTheScenesFolder) {
    // A well-formed layout, so following "../secret" to it would give a findable "Stolen" object.
    content.Write("secret.json", R"({"objects": [{"name": "Stolen"}]})");
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    // "./First" leads to a scene that exists: names are refused for their form, not only for a
    // missing file.
    for (const char* name : {"../secret", "/etc/passwd", "", "a//b", "./First"}) {
        SCOPED_TRACE(name);
        host.Log.Clear();
        EXPECT_FALSE(engine.LoadSceneNow(name));
        EXPECT_TRUE(Logged("it is not a scene name"));
        EXPECT_EQ(engine.Find("Stolen"), nullptr);
    }
}

// A game that lists its scenes loads only those: an unlisted one, present or not, is refused by each way of
// loading, with an error, and the current scene goes on.
TEST(SceneList, OnlyListedScenesLoad) {
    // Declared before the engine, and so destroyed after it: the engine's content folder and host
    // outlast it.
    testing_support::TempContent content;
    content.Scene("Menu", R"({"objects": [{"name": "MenuScreen"}]})");
    content.Scene("Level", R"({"objects": [{"name": "LevelScreen"}]})");
    content.Scene("Unlisted", R"({"objects": [{"name": "Stray"}]})");
    platform::HeadlessHost host;
    engine::Engine engine(host.Services(), {.ContentDir = content.Dir(), .Scenes = {"Menu", "Level"}});
    ASSERT_TRUE(engine.LoadSceneNow("Menu"));
    EXPECT_FALSE(engine.LoadSceneNow("Unlisted"));
    engine.LoadScene("Unlisted");
    // LoadScene acts at the end of a frame, so its refusal is logged only once this tick has run.
    engine.Tick(0.1);
    auto op = engine.LoadSceneAsync("Unlisted");
    for (int i = 0; i < 5 && !op->IsDone(); ++i) engine.Tick(0.1);
    // A refused load counts as done as well as failed, so code that waits for IsDone doesn't wait
    // for ever.
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error,
                             "Scene 'Unlisted' couldn't be loaded: it is not one of the game's scenes"),
              3u);
    EXPECT_EQ(engine.Find("Stray"), nullptr);
    EXPECT_EQ(engine.ActiveSceneName(), "Menu");
    // A listed scene still loads by the same route after the refusals.
    auto level = engine.LoadSceneAsync("Level");
    for (int i = 0; i < 5 && !level->IsDone(); ++i) engine.Tick(0.1);
    EXPECT_FALSE(level->Failed());
    EXPECT_EQ(engine.ActiveSceneName(), "Level");
}

}  // namespace
