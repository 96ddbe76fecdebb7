/*
 * Checks that ArrowMovement carries its object between its start and MovePos and back without end,
 * on scaled time. The fixture loads an arrow inside a wall, and the tests step frames and compare
 * its local position with the expected point on the path.
 */
#include "level_objects/arrow_movement.hpp"

#include <gtest/gtest.h>

#include "engine/tween.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

class ArrowMovementTest : public level_objects_test::LevelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLevel(R"([{"name": "Wall", "position": [0, 0, 20], "children": [
            {"name": "Arrow", "tag": "Traps", "position": [1, 0, 5], "components": [
                {"type": "ArrowMovement", "fields": {"MovePos": [0, 3], "TimeToMove": 2}}]}]}])"));
        arrow = At("Wall/Arrow");
        ASSERT_NE(arrow, nullptr);
    }
    void ExpectAt(engine::Vec3 expected) {
        EXPECT_NEAR(arrow->LocalPosition().x, expected.x, 1e-4);
        EXPECT_NEAR(arrow->LocalPosition().y, expected.y, 1e-4);
        EXPECT_NEAR(arrow->LocalPosition().z, expected.z, 1e-4);
    }

    engine::Object* arrow = nullptr;
};

TEST_F(ArrowMovementTest, FliesToItsFarEndWithZeroZAndBackForever) {
    const engine::Vec3 start{1, 0, 5};
    const engine::Vec3 farEnd{0, 3, 0};
    Frame();  // the first frame starts the tween, which moves from the next one on
    ExpectAt(start);
    Run(1.0);
    // OutQuad gives 0.75 at half time, so 1 s into the 2 s trip the arrow is at (0.25, 2.25,
    // 1.25).
    ExpectAt(start + (farEnd - start) * engine::Evaluate(engine::Ease::OutQuad, 0.5f));
    Run(1.0);
    // Each pass begins and ends at the far end: 2 s back to the start, then 2 s out again.
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip);
        ExpectAt(farEnd);
        Run(2.0);
        ExpectAt(start);
        Run(2.0);
    }
    // The wall's z of 20 plus the local 0; from the start point it would be 25.
    EXPECT_NEAR(arrow->Position().z, 20, 1e-4) << "the far end is local to the wall";
}

TEST_F(ArrowMovementTest, StopsWhilePaused) {
    Frame();
    Run(1.0);
    const engine::Vec3 at = arrow->LocalPosition();
    engine.SetTimeScale(0);
    Run(5.0);
    EXPECT_EQ(arrow->LocalPosition(), at);
    engine.SetTimeScale(1);
    // The second left of the 2 s trip is enough, so the pause used up none of it.
    Run(1.0);
    ExpectAt({0, 3, 0});
}

}  // namespace
