/*
 * Drops, pushes and teleports bodies, and compares their positions and velocities with values
 * worked out by hand. Crates and balls get their Rigidbody before they wake; a test then runs
 * either a stretch of time or a single 0.02 s step, where the result is exact enough for a tight
 * tolerance. Tests that need something to land on lay the ground themselves.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/sphere_collider.hpp"
#include "physics_scene.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;
using physics_scene::Box;
using physics_scene::Spawn;

// Shares its name with the component, which is therefore written engine::Rigidbody throughout.
class Rigidbody : public testing_support::EngineFixture {
protected:
    // A unit crate with a rigid body, its lowest face `height` above the ground.
    engine::Rigidbody& Crate(Vec3 position) {
        auto& c = Spawn<engine::BoxCollider>(engine, "Crate", position, [](engine::BoxCollider& b) {
            b.Owner().AddComponent<engine::Rigidbody>();
        });
        return *c.Owner().GetComponent<engine::Rigidbody>();
    }
};

TEST_F(Rigidbody, FallsUnderGravityAndLandsOnAStaticBox) {
    physics_scene::Ground(engine);
    engine::Rigidbody& crate = Crate({0, 5, 0});
    const engine::Object& o = crate.Owner();

    Run(0.875);  // 0.96 s of free fall to land from 4.5 above
    // After 0.875 s of falling it has dropped about 3.8, to y = 1.2, at about 8.6 units a second.
    EXPECT_GT(o.Position().y, 1.0f);
    EXPECT_LT(crate.Velocity().y, -8.0f);
    Run(0.375);
    EXPECT_NEAR(o.Position().y, 0.5f, 0.03f);
    Run(2);
    EXPECT_NEAR(o.Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(o.Position().x, 0.0f, 0.01f);
    EXPECT_LT(glm::length(crate.Velocity()), 0.05f);
}

TEST_F(Rigidbody, TimeScaleZeroFreezesThePhysics) {
    engine::Rigidbody& crate = Crate({0, 50, 0});
    Run(0.5);
    const float y = crate.Owner().Position().y;
    const float vy = crate.Velocity().y;
    ASSERT_LT(y, 50.0f);

    engine.SetTimeScale(0);
    Run(1);
    // Compared exactly, as no step may run at all; even a tiny one would show in both values.
    EXPECT_EQ(crate.Owner().Position().y, y);
    EXPECT_EQ(crate.Velocity().y, vy);

    engine.SetTimeScale(1);
    Frame();
    EXPECT_LT(crate.Owner().Position().y, y);
}

TEST_F(Rigidbody, ExplosionPushesAwayWithStrengthFallingLinearlyToZeroAtTheRadius) {
    // Balls of radius 0.25 without gravity; their nearest points are `distance` from the centre.
    struct Case {
        Vec3 Direction;
        float Distance;
        float Speed;  // after one step: 100 N on 1 kg for 0.02 s, times (1 - distance / 4)
    };
    // At distance 1, 100 N times 0.75 for 0.02 s gives 1.5. At distance 6 the formula would turn
    // negative, a pull, and the speed must be 0 instead.
    const Case cases[] = {
        {{1, 0, 0}, 1, 1.5f}, {{1, 0, 0}, 2, 1.0f},  {{0, 0, -1}, 2, 1.0f},
        {{0, 1, 0}, 3, 0.5f}, {{-1, 0, 0}, 4, 0.0f}, {{0, -1, 0}, 6, 0.0f},
    };
    std::vector<engine::Rigidbody*> balls;
    for (const Case& c : cases) {
        // Distance is measured to the ball's surface, so its centre goes one radius further out.
        const Vec3 at = c.Direction * (c.Distance + 0.25f);
        auto& s = Spawn<engine::SphereCollider>(engine, "Ball", at, [](engine::SphereCollider& b) {
            b.Radius = 0.25f;
            b.Owner().AddComponent<engine::Rigidbody>()->SetUseGravity(false);
        });
        balls.push_back(s.Owner().GetComponent<engine::Rigidbody>());
    }
    for (engine::Rigidbody* b : balls) b->AddExplosionForce(100, {0, 0, 0}, 4);
    engine.Tick(0.02);  // one fixed step
    for (std::size_t i = 0; i < balls.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec3 v = balls[i]->Velocity();
        EXPECT_NEAR(glm::length(v), cases[i].Speed, 1e-3f);
        // A ball at rest has no direction to normalise.
        if (cases[i].Speed > 0) {
            EXPECT_GT(glm::dot(glm::normalize(v), cases[i].Direction), 0.999f);
        }
    }
}

TEST_F(Rigidbody, AnObjectMovedByTheGameTakesItsBodyAlong) {
    physics_scene::Ground(engine);
    engine::Rigidbody& crate = Crate({0, 0.5f, 0});
    engine::BoxCollider& shelf = Box(engine, "Shelf", {20, 2, 0}, {2, 0.2f, 2});
    Run(1);
    ASSERT_NEAR(crate.Owner().Position().y, 0.5f, 0.03f);

    // Teleports: the crate onto the shelf's new place, the shelf (a static body) under it.
    shelf.Owner().SetPosition({-10, 2, 0});
    crate.Owner().SetPosition({-10, 4, 0});
    Frame();
    EXPECT_NEAR(crate.Owner().Position().x, -10.0f, 0.01f);
    EXPECT_GT(crate.Owner().Position().y, 2.6f);
    Run(2);
    // The shelf's top at 2.1 plus half the crate makes 2.6; a static body left at the old place
    // would let the crate fall on to 0.5.
    EXPECT_NEAR(crate.Owner().Position().y, 2.6f, 0.03f);  // resting on the shelf, not on the ground
}

TEST_F(Rigidbody, AVelocitySetBeforeTheBodyExistsIsGivenToIt) {
    auto& ball = Spawn<engine::SphereCollider>(engine, "Bullet", {0, 0, 0}, [](engine::SphereCollider& b) {
        auto* rb = b.Owner().AddComponent<engine::Rigidbody>();
        rb->SetUseGravity(false);
        // The object is still asleep, so there is no body yet: the component has to hold the
        // velocity and hand it over on waking.
        rb->SetVelocity({10, 0, 0});
    });
    engine.Tick(0.02);
    EXPECT_NEAR(ball.Owner().Position().x, 0.2f, 1e-4f);
}

TEST_F(Rigidbody, AKinematicBodyIgnoresForcesAndFollowsItsObject) {
    engine::Rigidbody& crate = Crate({0, 3, 0});
    crate.SetIsKinematic(true);
    crate.AddForce({0, 100, 0}, engine::ForceMode::VelocityChange);
    Run(1);
    EXPECT_EQ(crate.Owner().Position(), (Vec3{0, 3, 0}));
    crate.SetIsKinematic(false);
    Run(0.5);
    // From 3 it falls about 1.2 in half a second; had the push of 100 been stored up, it would be
    // far above instead.
    EXPECT_LT(crate.Owner().Position().y, 2.0f);
}

}  // namespace
