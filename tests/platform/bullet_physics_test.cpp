/*
 * Runs the Bullet-backed physics world through small scenes and checks what it reports. The tests
 * build a world, place bodies with BoxAt, advance it in steps of 0.02 s, and read back poses,
 * moved bodies, contact starts or query hits. Contact starts belong to the latest step, so they
 * must be read before the next one. Bodies carry small user ids, by which the results are matched
 * to them, and most distances are chosen so that the expected number can be worked out by hand.
 */
#include "platform/common/bullet_physics.hpp"

#include <gtest/gtest.h>

namespace {

using host::BodyDesc;
using host::BodyKind;

// Describes a cube centred on (x, y, z) whose edges are twice `half` long. Gravity is off, so a
// dynamic body is not pulled away from where a test puts it; the tests about falling switch it
// back on.
BodyDesc BoxAt(float x, float y, float z, float half, BodyKind kind, std::uint64_t user,
               bool trigger = false) {
    BodyDesc d;
    d.Shape.HalfExtents = {half, half, half};
    d.Kind = kind;
    d.IsTrigger = trigger;
    d.UserId = user;
    d.Pose.Position = {x, y, z};
    d.UseGravity = false;
    return d;
}

TEST(BulletPhysics, ADynamicBodyFallsAndComesToRestOnAStaticOne) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(0, -5, 0, 5, BodyKind::Static, 1));
    BodyDesc crate = BoxAt(0, 3, 0, 0.5f, BodyKind::Dynamic, 2);
    crate.UseGravity = true;
    const host::BodyId body = world.CreateBody(crate);
    // 30 steps of 0.02 s make 0.6 s, in which free fall covers 0.5 * 9.81 * 0.36 = 1.77. From 3
    // the crate must therefore be below about 1.33, with 0.1 of that allowed for the error of
    // stepping.
    for (int i = 0; i < 30; ++i) world.Step(0.02f);
    EXPECT_LT(world.Pose(body).Position.Y, 3 - 0.5f * 9.81f * 0.36f + 0.1f);
    ASSERT_EQ(world.MovedBodies().size(), 1u);  // awake: its pose is handed back
    EXPECT_EQ(world.MovedBodies()[0].UserId, 2u);
    for (int i = 0; i < 300; ++i) world.Step(0.02f);
    // The ground's top lies at -5 + 5 = 0, so a crate with a half size of 0.5 rests with its
    // centre at 0.5.
    EXPECT_NEAR(world.Pose(body).Position.Y, 0.5f, 0.02f);
    EXPECT_TRUE(world.MovedBodies().empty());  // asleep
}

TEST(BulletPhysics, ReportsTheStartOfExactlyThePairsThatReport) {
    struct Case {
        const char* What;
        BodyDesc A, B;
        bool Reports;
    };
    // A kinematic and a dynamic body, which do report without a group (see the table); the shared
    // group 7 alone silences them.
    BodyDesc grouped = BoxAt(0, 0, 0, 1, BodyKind::Dynamic, 2);
    grouped.Group = 7;
    BodyDesc grouped2 = BoxAt(0.5f, 0, 0, 1, BodyKind::Kinematic, 1);
    grouped2.Group = 7;
    BodyDesc character = BoxAt(0.5f, 0, 0, 1, BodyKind::Character, 2);
    character.Shape.Type = host::ShapeType::Capsule;
    // The bodies overlap from the start, with centres 0.5 apart and half sizes of 1 in the box
    // pairs, so the kinds, the trigger flag and the group decide whether a start is reported.
    // Without a trigger, a dynamic body or a character must take part; a static trigger also
    // reports a kinematic body, but not a static one.
    const Case cases[] = {
        {"static, static", BoxAt(0, 0, 0, 1, BodyKind::Static, 1), BoxAt(0.5f, 0, 0, 1, BodyKind::Static, 2),
         false},
        {"static, kinematic", BoxAt(0, 0, 0, 1, BodyKind::Static, 1),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Kinematic, 2), false},
        {"kinematic, kinematic", BoxAt(0, 0, 0, 1, BodyKind::Kinematic, 1),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Kinematic, 2), false},
        {"static, dynamic", BoxAt(0, 0, 0, 1, BodyKind::Static, 1),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Dynamic, 2), true},
        {"kinematic, dynamic", BoxAt(0, 0, 0, 1, BodyKind::Kinematic, 1),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Dynamic, 2), true},
        {"static, character", BoxAt(0, 0, 0, 1, BodyKind::Static, 1), character, true},
        {"static trigger, kinematic", BoxAt(0, 0, 0, 1, BodyKind::Static, 1, true),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Kinematic, 2), true},
        {"static trigger, static", BoxAt(0, 0, 0, 1, BodyKind::Static, 1, true),
         BoxAt(0.5f, 0, 0, 1, BodyKind::Static, 2), false},
        {"one group", grouped2, grouped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A world for each case, so no touching pair is carried over from the case before.
        platform::BulletPhysics world;
        world.CreateBody(c.A);
        world.CreateBody(c.B);
        world.Step(0.02f);
        ASSERT_EQ(world.ContactStarts().size(), c.Reports ? 1u : 0u);
        if (c.Reports) {
            const host::ContactStart& e = world.ContactStarts()[0];
            // The ids are 1 and 2 in each case, so the sum checks the pair without fixing which
            // body comes first.
            EXPECT_EQ(e.A + e.B, 3u);
            EXPECT_EQ(e.IsTrigger, c.A.IsTrigger || c.B.IsTrigger);
            EXPECT_GE(e.PointCount, 1);
        }
        world.Step(0.02f);
        EXPECT_TRUE(world.ContactStarts().empty());  // still touching: no new start
    }
}

TEST(BulletPhysics, APairStartsAgainAfterSeparating) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(0, 0, 0, 1, BodyKind::Static, 1, true));
    const host::BodyId mover = world.CreateBody(BoxAt(5, 0, 0, 0.5f, BodyKind::Kinematic, 2));
    const auto place = [&](float x) { world.SetPose(mover, {{x, 0, 0}, {}}); };
    // The half sizes are 1 and 0.5, so the two touch while the centres are less than 1.5 apart.
    // 1.2 starts the touch, 0.5 and 0 keep it, 3 ends it, the first 1 starts it anew and the
    // second 1 keeps it.
    const float path[] = {5, 1.2f, 0.5f, 0, 3, 1, 1};
    const std::size_t starts[] = {0, 1, 0, 0, 0, 1, 0};
    for (std::size_t i = 0; i < std::size(path); ++i) {
        SCOPED_TRACE(path[i]);
        place(path[i]);
        world.Step(0.02f);
        EXPECT_EQ(world.ContactStarts().size(), starts[i]);
    }
}

TEST(BulletPhysics, ADisabledBodyIsOutOfTheWorldUntilEnabledAgainWhereItIsPlaced) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(0, 0, 0, 1, BodyKind::Static, 1, true));
    const host::BodyId mover = world.CreateBody(BoxAt(0, 0, 0, 0.5f, BodyKind::Kinematic, 2));
    host::RayHit hit;
    world.Step(0.02f);
    EXPECT_EQ(world.ContactStarts().size(), 1u);

    world.SetBodyEnabled(mover, false, {});
    // The queries leave triggers out, so the trigger at the origin cannot answer them; a hit could
    // only come from the disabled mover.
    EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 0.1f, ~0u, false));
    EXPECT_FALSE(world.Raycast({-5, 0, 0}, {5, 0, 0}, ~0u, false, hit));
    world.SetPose(mover, {{0, 3, 0}, {}});  // ignored while disabled
    for (int i = 0; i < 3; ++i) {
        world.Step(0.02f);
        EXPECT_TRUE(world.ContactStarts().empty());
    }

    world.SetBodyEnabled(mover, true, {{20, 0, 0}, {}});
    EXPECT_FALSE(world.CheckSphere({0, 0, 0}, 0.1f, ~0u, false));
    // The ray finds the body at 20 before any step has run, so enabling places it at once, and at
    // the pose given here rather than at the one set while it was disabled.
    ASSERT_TRUE(world.Raycast({20, 0, -5}, {20, 0, 5}, ~0u, false, hit));
    EXPECT_EQ(hit.UserId, 2u);
    // Back into the trigger: the earlier touch ended with the disabling, so this counts as a new
    // start.
    world.SetPose(mover, {{0, 0, 0}, {}});
    world.Step(0.02f);
    EXPECT_EQ(world.ContactStarts().size(), 1u);

    // Switched off and on between two steps in place: the touch starts again, as for a new body.
    world.SetBodyEnabled(mover, false, {});
    world.SetBodyEnabled(mover, true, {{0, 0, 0}, {}});
    world.Step(0.02f);
    EXPECT_EQ(world.ContactStarts().size(), 1u);
}

TEST(BulletPhysics, ADisabledDynamicBodyHoldsStillAndComesBackAtRestAndAwake) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(0, -5, 0, 5, BodyKind::Static, 1));
    BodyDesc ball = BoxAt(0, 3, 0, 0.25f, BodyKind::Dynamic, 2);
    ball.UseGravity = true;
    const host::BodyId body = world.CreateBody(ball);
    // Gives the ball a speed that must be gone when it is enabled again.
    world.SetVelocity(body, {0, -4, 0});
    world.Step(0.02f);
    world.SetBodyEnabled(body, false, {});
    const float y = world.Pose(body).Position.Y;
    for (int i = 0; i < 10; ++i) {
        world.Step(0.02f);
        EXPECT_TRUE(world.MovedBodies().empty());
    }
    // Compared exactly, because nothing may move a disabled body, not even by a rounding error.
    EXPECT_EQ(world.Pose(body).Position.Y, y);

    world.SetBodyEnabled(body, true, {{0, 2, 0}, {}});
    EXPECT_EQ(world.Velocity(body).Y, 0.0f);
    world.Step(0.02f);
    ASSERT_EQ(world.MovedBodies().size(), 1u);
    EXPECT_LT(world.Pose(body).Position.Y, 2.0f);  // falls again
    // One step from rest falls about 9.81 * 0.02 * 0.02 = 0.004, inside the 0.01 allowed. Had the
    // old speed of -4 survived, the ball would have dropped 0.08.
    EXPECT_GT(world.Pose(body).Position.Y, 2.0f - 0.01f);
}

TEST(BulletPhysics, WhatACharacterTouchedLastsUntilItsNextMoveAfterAStep) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(2, 0, 0, 0.5f, BodyKind::Static, 1));  // its face at x = 1.5
    // The half size is 0 because the capsule takes its size from Radius and Height, set below.
    BodyDesc hero = BoxAt(0, 0, 0, 0, BodyKind::Character, 2);
    hero.Shape.Type = host::ShapeType::Capsule;
    hero.Shape.Radius = 0.5f;
    hero.Shape.Height = 2;
    const host::BodyId body = world.CreateBody(hero);
    const host::CharacterParams params;

    const host::CharacterMoveResult hit = world.MoveCharacter(body, {3, 0, 0}, params);
    EXPECT_EQ(hit.Flags, host::kCollidedSides);
    ASSERT_EQ(hit.HitCount, 1);
    EXPECT_EQ(hit.Hits[0].UserId, 1u);
    // The capsule is stopped by its radius and the skin width before the face at 1.5, though the
    // move asked for 3.
    EXPECT_NEAR(hit.Position.X, 1.5f - 0.5f - params.SkinWidth, 1e-3f);
    world.Step(0.02f);
    EXPECT_EQ(world.ContactStarts().size(), 1u);
    world.Step(0.02f);  // no move in between: still touching
    world.Step(0.02f);
    EXPECT_TRUE(world.ContactStarts().empty());

    // This move touches nothing, which ends the old touch; the step after it lets the world see
    // that before the hero comes back.
    world.MoveCharacter(body, {-1, 0, 0}, params);  // away
    world.Step(0.02f);
    world.MoveCharacter(body, {2, 0, 0}, params);  // back against it
    world.Step(0.02f);
    EXPECT_EQ(world.ContactStarts().size(), 1u);
}

TEST(BulletPhysics, ManyPairsStartOnceEach) {
    platform::BulletPhysics world;
    world.CreateBody(BoxAt(0, -50, 0, 50, BodyKind::Static, 1));
    constexpr int kBalls = 900;  // more pairs than the first size of the table of touching pairs
    for (int i = 0; i < kBalls; ++i) {
        // A grid of 30 by 30 cubes, 2 apart and 1 wide, so neighbours do not touch. A centre at
        // 0.45 with a half size of 0.5 sinks each cube 0.05 into the ground, which gives one pair
        // per cube. Ids begin at 2, since the ground has 1.
        BodyDesc d = BoxAt(float(i % 30) * 2 - 30, 0.45f, float(i / 30) * 2 - 30, 0.5f, BodyKind::Dynamic,
                           std::uint64_t(i) + 2);
        world.CreateBody(d);
    }
    std::size_t starts = 0;
    for (int i = 0; i < 20; ++i) {
        world.Step(0.02f);
        starts += world.ContactStarts().size();
    }
    // Summed over the 20 steps, so a start that is lost or reported twice changes the total.
    EXPECT_EQ(starts, std::size_t(kBalls));
}

TEST(BulletPhysics, QueriesHonourLayerMasksAndTriggers) {
    platform::BulletPhysics world;
    BodyDesc wall = BoxAt(3, 0, 0, 0.5f, BodyKind::Static, 1);
    wall.Layer = 4;
    BodyDesc coin = BoxAt(1.5f, 0, 0, 0.25f, BodyKind::Static, 2, true);
    world.CreateBody(wall);
    world.CreateBody(coin);
    host::RayHit hit;
    // Along the ray the coin covers 1.25 to 1.75 and the wall 2.5 to 3.5, so the coin is hit first
    // when triggers count and the wall when they do not.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {10, 0, 0}, ~0u, true, hit));
    EXPECT_EQ(hit.UserId, 2u);
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {10, 0, 0}, ~0u, false, hit));
    EXPECT_EQ(hit.UserId, 1u);
    // The wall's near face is at 2.5 on a ray 10 long: 2.5 / 10 = 0.25.
    EXPECT_NEAR(hit.Fraction, 0.25f, 1e-4f);
    // The mask holds one bit per layer; with bit 4 cleared the wall is skipped, and the coin is
    // left out as a trigger.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {10, 0, 0}, ~(1u << 4), false, hit));

    std::vector<std::uint64_t> found;
    // A radius of 1 around 2.25 spans 1.25 to 3.25 and reaches both bodies.
    world.OverlapSphere({2.25f, 0, 0}, 1, ~0u, true, found);
    EXPECT_EQ(found.size(), 2u);
    world.OverlapSphere({2.25f, 0, 0}, 1, 1u << 4, true, found);
    EXPECT_EQ(found, std::vector<std::uint64_t>{1});
    // A radius of 0.2 spans 2.05 to 2.45, which fits in the gap between the coin and the wall.
    EXPECT_FALSE(world.CheckSphere({2.25f, 0, 0}, 0.2f, ~0u, true));
}

}  // namespace
