/*
 * Checks how the pool hands out copies of a hidden template and when it may use one again. A copy
 * is spawned, shown by its user and then either finished or left with all its parts hidden; the
 * next spawn then returns that same object, reset to the template's layout. The number of copies
 * shows whether a spawn reused one or made another.
 */
#include "level_objects/spawn_pool.hpp"

#include <gtest/gtest.h>

#include "level_objects/level_fixture.hpp"

namespace {

using engine::Vec3;

class SpawnPoolTest : public level_objects_test::LevelFixture {
protected:
    void SetUp() override {
        // The template: a spill of two parts, the second hidden in the layout.
        ASSERT_TRUE(LoadLevel(R"([{"name": "Spill", "active": false, "children": [
            {"name": "A", "position": [1, 0, 0]}, {"name": "B", "position": [-1, 0, 0], "active": false}]}])"));
        source = At("Spill");
        ASSERT_NE(source, nullptr);
        pool = &game::SpawnPool::Of(engine);
    }
    engine::Object* Spawn(Vec3 at) { return pool->Spawn(*source, at, engine::kIdentity); }

    engine::Object* source = nullptr;
    game::SpawnPool* pool = nullptr;
};

TEST_F(SpawnPoolTest, AFinishedCopyIsShownAgainLaidOutAsItsTemplate) {
    engine::Object* first = Spawn({0, 0, 0});
    ASSERT_NE(first, nullptr);
    first->SetActive(true);  // the template is hidden; its copies are shown by whoever uses them
    first->Child(0)->SetLocalPosition({5, 5, 5});
    first->Child(1)->SetActive(true);
    // A delay of 0 hides the copy at once, with no frame needed in between.
    game::SpawnPool::Finish(*first, 0);
    EXPECT_FALSE(first->ActiveSelf());

    engine::Object* again = Spawn({3, 0, 0});
    // The same object comes back already shown, though a new copy starts hidden. The moved part is
    // back at x 1 and the part shown by the user is hidden again, as in the template.
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->ActiveInHierarchy());
    EXPECT_EQ(again->Position(), Vec3(3, 0, 0));
    EXPECT_EQ(again->Child(0)->LocalPosition(), Vec3(1, 0, 0));
    EXPECT_FALSE(again->Child(1)->ActiveSelf());
    EXPECT_EQ(pool->CopyCount(), 1u);
}

TEST_F(SpawnPoolTest, ACopyStillInUseIsNeverHandedOutTwice) {
    engine::Object* first = Spawn({0, 0, 0});
    first->SetActive(true);
    first->Child(1)->SetActive(true);
    // With one part still visible the copy counts as in use, so the spawn below has to make a
    // second one.
    first->Child(0)->SetActive(false);  // one part used up, one still there
    engine::Object* second = Spawn({0, 0, 0});
    EXPECT_NE(second, first);
    // Every part used up (spilled coins all collected): done without being finished.
    first->Child(1)->SetActive(false);
    // The root is still active here; it is the lack of any active part that frees the copy.
    EXPECT_EQ(Spawn({0, 0, 0}), first);
    EXPECT_EQ(pool->CopyCount(), 2u);
}

TEST_F(SpawnPoolTest, FinishingLaterHidesAtThatTimeAndFinishingAnythingElseDestroysIt) {
    engine::Object* copy = Spawn({0, 0, 0});
    copy->SetActive(true);
    game::SpawnPool::Finish(*copy, 1);
    Run(1 - kStep);
    EXPECT_TRUE(copy->ActiveSelf()) << "just before";
    Frame();
    EXPECT_FALSE(copy->ActiveSelf()) << "just after";
    EXPECT_EQ(Spawn({0, 0, 0}), copy);

    // This object is made from the same template but not by the pool, so finishing it destroys it
    // instead of hiding it. The destruction shows after the next frame.
    const engine::Ref<engine::Object> other = engine.Instantiate(*source);
    game::SpawnPool::Finish(*other.Get(), 0);
    Frame();
    EXPECT_FALSE(other);
}

TEST_F(SpawnPoolTest, ACopyDestroyedByTheGameIsReplacedByANewOne) {
    // Held by a reference, since the object is destroyed behind the pool's back and the test has
    // to see that it is gone.
    const engine::Ref<engine::Object> first = Spawn({0, 0, 0});
    engine.Destroy(*first.Get());
    Frame();
    ASSERT_FALSE(first);
    engine::Object* next = Spawn({0, 0, 0});
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool->CopyCount(), 1u);  // the gone copy's place is taken
}

}  // namespace
