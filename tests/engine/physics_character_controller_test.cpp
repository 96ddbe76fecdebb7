/*
 * Runs the character controller against simple boxes and checks where it ends up and what it
 * reports. The fixture builds the ground, a hero and a Walker that drives it; a test adds
 * obstacles, sets the walker's speed and plays some time in frames of 1/60 second. Tests that call
 * Move themselves switch the walker off first, so that its moves don't mix with theirs. Expected
 * positions are worked out from the boxes' faces, the hero's size and the skin.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics_scene.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;
using physics_scene::Box;
using physics_scene::Walker;

constexpr double kFrame = 1.0 / 60;
constexpr float kSkin = 0.08f;  // the controller's default gap to what it touches

class CharacterController : public testing_support::EngineFixture {
protected:
    CharacterController() {
        physics_scene::Ground(engine);
        hero = &physics_scene::Hero(engine, {0, 0.5f, 0});  // lands within its first frames
        walker = hero->Owner().AddComponent<Walker>();
    }
    engine::Object& HeroObject() { return hero->Owner(); }
    Vec3 Feet() { return HeroObject().Position(); }
    void Play(double seconds) { Run(seconds, kFrame); }

    // A ramp rising along +x from the ground at x = 2, `degrees` steep.
    void Ramp(float degrees) {
        const float a = glm::radians(degrees);
        // Starts at (2, 0), goes 8 up the slope and then 0.25, half the slab's thickness, down at
        // right angles to it, so that the top face passes through (2, 0). The slab is 20 long, so
        // 2 of it run on below the ground and leave no lip at the foot.
        const Vec3 centre{2 + 8 * std::cos(a) + 0.25f * std::sin(a), 8 * std::sin(a) - 0.25f * std::cos(a),
                          0};
        Box(engine, "Ramp", centre, {20, 0.5f, 10}, {0, 0, degrees});
    }

    engine::CharacterController* hero = nullptr;
    Walker* walker = nullptr;
};

TEST_F(CharacterController, StandsOnTheGroundOneSkinAbove) {
    Play(0.5);
    EXPECT_TRUE(hero->IsGrounded());
    EXPECT_NEAR(Feet().y, kSkin, 0.01f);
}

TEST_F(CharacterController, StopsAtAWall) {
    Box(engine, "Wall", {3, 2, 0}, {1, 4, 20});  // its face at x = 2.5
    walker->Speed = {3, 0, 0};
    Play(0.5);
    EXPECT_NEAR(Feet().x, 1.5f, 0.06f);  // still walking: 0.64 s to the wall
    Play(0.5);
    // The wall's face less the hero's radius of 0.5 and the skin: 1.92.
    const float stop = 2.5f - 0.5f - kSkin;
    EXPECT_NEAR(Feet().x, stop, 0.02f);
    EXPECT_TRUE(hero->Flags() & engine::kCollisionSides || hero->IsGrounded());
    Play(1);
    EXPECT_NEAR(Feet().x, stop, 0.02f);
    EXPECT_NEAR(Feet().y, kSkin, 0.01f);
}

TEST_F(CharacterController, SlidesAlongAWallItWalksIntoAtAnAngle) {
    Box(engine, "Wall", {3, 2, 0}, {1, 4, 40});
    walker->Speed = {3, 0, 3};
    Play(2);
    EXPECT_NEAR(Feet().x, 2.5f - 0.5f - kSkin, 0.02f);
    // Two seconds at 3 along z.
    EXPECT_NEAR(Feet().z, 6.0f, 0.1f);  // the wall takes nothing of the move along it
}

TEST_F(CharacterController, ClimbsStepsUpToItsStepOffset) {
    struct Case {
        float Height;
        bool Climbs;
    };
    // The cases lie on either side of the default step offset, which must be at least 0.3 and less
    // than 0.45.
    for (const Case c : {Case{0.3f, true}, Case{0.2f, true}, Case{0.45f, false}}) {
        SCOPED_TRACE(c.Height);
        engine::BoxCollider& step =
            Box(engine, "Step", {7, c.Height / 2, 0}, {10, c.Height, 10});  // face at x = 2
        HeroObject().SetPosition({0, kSkin, 0});
        walker->Speed = {3, 0, 0};
        Play(2);
        if (c.Climbs) {
            EXPECT_GT(Feet().x, 5.0f);
            EXPECT_NEAR(Feet().y, c.Height + kSkin, 0.02f);
        } else {
            EXPECT_LT(Feet().x, 2 - 0.5f);  // its round bottom meets the ledge's edge first
            EXPECT_GT(Feet().x, 1.3f);
            EXPECT_NEAR(Feet().y, kSkin, 0.02f);
        }
        // The destroy is carried out during a frame, so Frame must run before the next case builds
        // its step in the same place. The speed is cleared first so that the hero doesn't walk on
        // meanwhile.
        engine.Destroy(step.Owner());
        walker->Speed = {0, 0, 0};
        Frame();
    }
}

TEST_F(CharacterController, ClimbsASlopeUpToItsSlopeLimit) {
    Ramp(30);
    walker->Speed = {3, 0, 0};
    Play(1);
    const Vec3 partWay = Feet();
    Play(1);
    EXPECT_GT(Feet().x, partWay.x + 2.0f);
    EXPECT_GT(Feet().y, partWay.y + 1.0f);
    // On the ramp's surface: one skin above it, measured upright.
    const float surface = (Feet().x - 2) * std::tan(glm::radians(30.0f));
    // The tolerance is wide because the round bottom touches the slope to one side of the feet.
    // With a radius of 0.5 at 30 degrees the feet are about 0.08 higher for that and 0.09 for the
    // skin, some 0.17 in all.
    EXPECT_NEAR(Feet().y, surface, 0.35f);
    EXPECT_TRUE(hero->IsGrounded());
}

TEST_F(CharacterController, DoesNotClimbASlopeSteeperThanItsLimit) {
    Ramp(60);
    walker->Speed = {3, 0, 0};
    Play(3);
    EXPECT_LT(Feet().x, 2.0f);
    EXPECT_LT(Feet().y, 0.35f);
}

TEST_F(CharacterController, NeverPassesThroughAThinPlatformWhenFallingFast) {
    walker->SetEnabled(false);
    Box(engine, "Platform", {0, 5, 0}, {3, 0.05f, 3});  // its top at 5.025
    struct Case {
        double Frame;
        float Speed;
    };
    for (const Case c : {Case{1.0 / 60, 30}, Case{1.0 / 20, 30}, Case{1.0 / 60, 120}}) {
        SCOPED_TRACE(c.Speed / c.Frame);
        HeroObject().SetPosition({0, 20, 0});
        // The fall per frame is 0.5, 1.5 and 2, each far more than the platform's thickness of
        // 0.05, so a check of the end positions alone would miss it.
        const float drop = c.Speed * static_cast<float>(c.Frame);
        // About two seconds of frames, more than the fall needs; the rest keep pushing the hero
        // down on the platform, which must go on holding it.
        for (int i = 0; i < 2 / c.Frame; ++i) {
            hero->Move({0, -drop, 0});
            engine.Tick(c.Frame);
        }
        EXPECT_NEAR(Feet().y, 5.025f + kSkin, 0.01f);
        EXPECT_TRUE(hero->IsGrounded());
    }
}

TEST_F(CharacterController, IsGroundedOnTheGroundAndNotInTheAir) {
    Play(0.5);
    EXPECT_TRUE(hero->IsGrounded());

    HeroObject().SetPosition({0, 10, 0});  // a respawn: placed there, no sweep
    // Clears the walker's downward speed, so that the fall starts from rest and the times below
    // hold.
    walker->Vertical = 0;
    Play(kFrame);
    EXPECT_FALSE(hero->IsGrounded());
    EXPECT_GT(Feet().y, 9.9f);
    Play(0.9);  // 1.0 s to fall 10 at twice gravity
    EXPECT_FALSE(hero->IsGrounded());
    EXPECT_GT(Feet().y, 0.5f);
    Play(0.2);
    EXPECT_TRUE(hero->IsGrounded());
    EXPECT_NEAR(Feet().y, kSkin, 0.01f);
}

TEST_F(CharacterController, ReportsWhatItsLastMoveTouched) {
    engine::BoxCollider& wall = Box(engine, "Wall", {3, 2, 0}, {1, 4, 20});
    Play(0.5);
    walker->SetEnabled(false);
    // An exact match: a level move one skin above the ground must report the side and not the
    // ground as well.
    EXPECT_EQ(hero->Move({5, 0, 0}), engine::kCollisionSides);
    ASSERT_EQ(hero->Hits().size(), 1u);
    EXPECT_EQ(hero->Hits()[0].HitCollider, &wall);
    EXPECT_NEAR(hero->Hits()[0].Normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hero->Hits()[0].Point.x, 2.5f, 1e-3f);

    EXPECT_EQ(hero->Move({0, -1, 0}), engine::kCollisionBelow);
    // One hit again, the ground: the wall from the move before must be gone from the list.
    ASSERT_EQ(hero->Hits().size(), 1u);
    EXPECT_EQ(hero->Hits()[0].HitCollider->Owner().Name, "Ground");
}

TEST_F(CharacterController, StopsAtACeilingOnTheWayUp) {
    Box(engine, "Ceiling", {0, 3.5f, 0}, {4, 1, 4});  // its underside at 3
    Play(0.5);
    walker->SetEnabled(false);
    EXPECT_EQ(hero->Move({0, 2, 0}), engine::kCollisionAbove);
    // The ceiling's underside less the hero's height of 2 and the skin gives 0.92; unhindered, the
    // move would have ended at about 2.08.
    EXPECT_NEAR(Feet().y, 3 - 2 - kSkin, 0.01f);
}

}  // namespace
