/*
 * Checks that an object removes itself two seconds after its own first frame, however long it lay
 * hidden before, and leaves its parent in place.
 */
#include "level_objects/self_destroying.hpp"

#include <gtest/gtest.h>

#include "level_objects/level_fixture.hpp"

namespace {

using SelfDestroyingTest = level_objects_test::LevelFixture;

TEST_F(SelfDestroyingTest, GoesTwoSecondsAfterItsFirstFrame) {
    ASSERT_TRUE(LoadLevel(R"([{"name": "Effects", "children": [
        {"name": "Sparks", "active": false, "components": [{"type": "SelfDestroying"}]}]}])"));
    // The reference turns false once the object is gone, where a raw pointer would dangle.
    const engine::Ref<engine::Object> sparks = At("Effects/Sparks");
    Run(3.0);
    EXPECT_TRUE(sparks) << "the delay starts with its first frame, not when the scene loads";
    sparks->SetActive(true);
    Frame();
    Run(2.0 - kStep);
    EXPECT_TRUE(sparks) << "just before";
    Frame();
    EXPECT_FALSE(sparks) << "just after";
    EXPECT_NE(At("Effects"), nullptr) << "only its own object goes";
}

}  // namespace
