/*
 * Asks the physics world what lies in a sphere or along a line, and compares the answers with a
 * scene whose faces sit at known places. The fixture puts a ground, a solid crate and a trigger
 * coin on three layers, so that masks and trigger settings can tell them apart. Some tests count
 * bodies on the engine's and the host's side, to see when a switched-off collider keeps its body
 * and when it lets it go. The last test runs without a physics service, where queries come back
 * empty.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/components/camera.hpp"
#include "physics_scene.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;
using physics_scene::Box;
using physics_scene::Spawn;

constexpr int kGroundLayer = 8;
constexpr int kPickupLayer = 5;

class PhysicsQueries : public testing_support::EngineFixture {
protected:
    PhysicsQueries() {
        physics_scene::Ground(engine).Owner().Layer = kGroundLayer;
        engine::Object& ground = *engine.Find("Ground");
        ground.SetActive(false);  // the layer is read when the body is made
        ground.SetActive(true);
        // Fills y from 0 to 1; the coin hovers above it from 1.2 to 1.8.
        crate = &Box(engine, "Crate", {0, 0.5f, 0}, {1, 1, 1});
        coin = &Spawn<engine::SphereCollider>(engine, "Coin", {0, 1.5f, 0}, [](engine::SphereCollider& c) {
            c.IsTrigger = true;
            c.Radius = 0.3f;
            c.Owner().Layer = kPickupLayer;
        });
    }
    // Sorted, so that a test does not lean on the order in which the physics reports. Doubles are
    // kept and would fail a comparison.
    std::vector<std::string> Overlapping(Vec3 centre, float radius, engine::LayerMask mask,
                                         engine::QueryTriggers triggers = engine::QueryTriggers::Collide) {
        std::vector<std::string> names;
        for (engine::Collider* c : engine.Physics().OverlapSphere(centre, radius, mask, triggers)) {
            names.push_back(c->Owner().Name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    engine::BoxCollider* crate = nullptr;
    engine::SphereCollider* coin = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(PhysicsQueries, SphereOverlapsFindCollidersOnTheLayersOfTheMask) {
    struct Case {
        const char* What;
        engine::LayerMask Mask;
        engine::QueryTriggers Triggers;
        Names Found;
    };
    const Case cases[] = {
        {"all layers", engine::kAllLayers, engine::QueryTriggers::Collide, {"Coin", "Crate", "Ground"}},
        {"ground only", engine::LayerBit(kGroundLayer), engine::QueryTriggers::Collide, {"Ground"}},
        {"ground and default",
         engine::LayerBit(kGroundLayer) | engine::LayerBit(0),
         engine::QueryTriggers::Collide,
         {"Crate", "Ground"}},
        {"no triggers", engine::kAllLayers, engine::QueryTriggers::Ignore, {"Crate", "Ground"}},
        {"pickups", engine::LayerBit(kPickupLayer), engine::QueryTriggers::Collide, {"Coin"}},
        {"no layer", 0, engine::QueryTriggers::Collide, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The ball reaches from y = 0 to 2, so it just touches the ground's top, cuts the crate
        // and takes in the coin.
        EXPECT_EQ(Overlapping({0, 1, 0}, 1, c.Mask, c.Triggers), c.Found);
        EXPECT_EQ(engine.Physics().CheckSphere({0, 1, 0}, 1, c.Mask, c.Triggers), !c.Found.empty());
    }
    // Just out of reach of the crate's top and the coin: only the ground, under the ball.
    EXPECT_EQ(Overlapping({3, 0.4f, 0}, 0.5f, engine::kAllLayers), Names{"Ground"});
    // Raised by 0.2, the ball's lowest point goes from -0.1 to 0.1 and clears the ground.
    EXPECT_EQ(Overlapping({3, 0.6f, 0}, 0.5f, engine::kAllLayers), Names{});
}

TEST_F(PhysicsQueries, AHiddenObjectIsNotFound) {
    crate->Owner().SetActive(false);
    // Spans y from 0.1 to 0.9, between the ground and the coin, so only the crate could answer.
    EXPECT_EQ(Overlapping({0, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{});
    const auto hit = engine.Physics().Linecast({0, 0.5f, -5}, {0, 0.5f, 5});
    EXPECT_FALSE(hit.has_value());
    crate->Owner().SetActive(true);
    EXPECT_EQ(Overlapping({0, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{"Crate"});
}

TEST_F(PhysicsQueries, AColliderSwitchedOffKeepsItsBodyForWhenItIsSwitchedOnAgain) {
    // Three values tell keeping from remaking: the body's id, the engine's count, which leaves
    // kept bodies out, and the host's count, which includes them.
    const host::BodyId body = crate->Body();
    const std::size_t bodies = engine.Physics().BodyCount();
    const int made = host.Physics().BodyCount();
    crate->Owner().SetActive(false);
    EXPECT_FALSE(crate->InWorld());
    EXPECT_EQ(engine.Physics().BodyCount(), bodies - 1);
    EXPECT_EQ(engine.Physics().KeptBodyCount(), 1u);
    EXPECT_EQ(host.Physics().BodyCount(), made);  // kept, not destroyed
    // Moved while switched off, it comes back where its object now is, with the same body.
    crate->Owner().SetPosition({10, 0.5f, 0});
    // A frame passes while the collider is off; the new place still has to reach the body when it
    // is switched on.
    Frame();
    crate->Owner().SetActive(true);
    EXPECT_EQ(crate->Body(), body);
    EXPECT_EQ(engine.Physics().KeptBodyCount(), 0u);
    EXPECT_EQ(Overlapping({0, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{});
    EXPECT_EQ(Overlapping({10, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{"Crate"});
    const auto hit = engine.Physics().Linecast({10, 0.5f, -5}, {10, 0.5f, 5});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->HitCollider, crate);
}

TEST_F(PhysicsQueries, AColliderResizedOrDestroyedWhileSwitchedOffLetsItsKeptBodyGo) {
    const int made = host.Physics().BodyCount();
    crate->SetEnabled(false);
    crate->Size = {4, 1, 4};
    crate->SetEnabled(true);  // the new size is read: a new body
    // One body gone and one made leave the host's count as it was; an old body left behind would
    // make it one higher.
    EXPECT_EQ(host.Physics().BodyCount(), made);
    EXPECT_EQ(engine.Physics().KeptBodyCount(), 0u);
    // Reaches x from 1.7 to 1.9, inside the new half width of 2 and far outside the old one of
    // 0.5.
    EXPECT_EQ(Overlapping({1.8f, 0.5f, 0}, 0.1f, engine::kAllLayers), Names{"Crate"});

    crate->Owner().SetActive(false);
    // Destroyed while off, the crate has only its kept body left, and that has to go too, taking
    // the host's count down by one.
    engine.Destroy(crate->Owner());
    Frame();
    EXPECT_EQ(engine.Physics().KeptBodyCount(), 0u);
    EXPECT_EQ(host.Physics().BodyCount(), made - 1);
}

TEST_F(PhysicsQueries, ABodyFollowsAParentMovedByTheGameAndStaysWhereItsObjectStays) {
    engine::Object& rig = engine.CreateObject("Rig");
    Box(engine, "Part", {0, 0.5f, 3}, {1, 1, 1}, {}, &rig);
    Frame();
    EXPECT_EQ(Overlapping({0, 0.5f, 3}, 0.4f, engine::kAllLayers), Names{"Part"});
    rig.SetPosition({5, 0, 0});  // only the parent is set
    Frame();
    EXPECT_EQ(Overlapping({0, 0.5f, 3}, 0.4f, engine::kAllLayers), Names{});
    EXPECT_EQ(Overlapping({5, 0.5f, 3}, 0.4f, engine::kAllLayers), Names{"Part"});
    // The part's offset (0, 0.5, 3) turns into (3, 0.5, 0), and with the rig at x = 5 that makes
    // (8, 0.5, 0).
    rig.SetLocalRotation(engine::FromEuler({0, 90, 0}));  // turned about its origin: the part swings round
    Frame();
    EXPECT_EQ(Overlapping({8, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{"Part"});
    Frame();  // nothing moved since: it stays
    EXPECT_EQ(Overlapping({8, 0.5f, 0}, 0.4f, engine::kAllLayers), Names{"Part"});
}

TEST_F(PhysicsQueries, ALinecastReportsWhatItHitsAndHowFar) {
    Box(engine, "Wall", {3, 1, 0}, {1, 2, 4});  // its face at x = 2.5
    // Starts at x = 1, clear of the crate, which ends at 0.5, and meets the face after 1.5 units.
    const auto hit = engine.Physics().Linecast({1, 1, 0}, {6, 1, 0});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->HitObject->Name, "Wall");
    EXPECT_EQ(hit->HitCollider->Owner().Name, "Wall");
    EXPECT_NEAR(hit->Distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit->Point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->Normal.x, -1.0f, 1e-3f);

    EXPECT_FALSE(engine.Physics().Linecast({1, 1, 0}, {2.4f, 1, 0}).has_value());  // stops short
    // The wall is not on the ground's layer, so this mask looks through it.
    EXPECT_FALSE(engine.Physics().Linecast({1, 1, 0}, {6, 1, 0}, engine::LayerBit(kGroundLayer)).has_value());
    // The direction has length 2, but the reach counts in world units: 1.4 falls short of the face
    // 1.5 away, where 1.4 times 2 would not.
    const auto ray = engine.Physics().Raycast({1, 1, 0}, {2, 0, 0}, 1.4f);
    EXPECT_FALSE(ray.has_value());
    EXPECT_NEAR(engine.Physics().Raycast({1, 1, 0}, {2, 0, 0}, 1.6f)->Distance, 1.5f, 1e-3f);
}

TEST_F(PhysicsQueries, ARayFromTheViewportCentreHitsWhatIsInFrontOfTheCamera) {
    auto& camera = Spawn<engine::Camera>(engine, "Camera", {0, 0.5f, -10}, [](engine::Camera&) {});
    const engine::Ray ray = camera.ViewportPointToRay({0.5f, 0.5f});
    EXPECT_NEAR(glm::length(ray.Direction - Vec3{0, 0, 1}), 0.0f, 1e-5f);
    // The ray begins on the near plane and not at the camera, which is why Near is taken off the
    // distance of 9.5 below.
    EXPECT_NEAR(ray.Origin.z, -10 + camera.Near, 1e-5f);
    const auto hit = engine.Physics().Raycast(ray, engine::kMaxRayDistance, engine::kAllLayers,
                                              engine::QueryTriggers::Ignore);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->HitObject->Name, "Crate");
    EXPECT_NEAR(hit->Point.z, -0.5f, 1e-3f);
    EXPECT_NEAR(hit->Distance, 9.5f - camera.Near, 1e-3f);

    // Turned to the right, it looks past the crate at nothing.
    camera.Owner().SetEulerAngles({0, 90, 0});
    const engine::Ray right = camera.ViewportPointToRay({0.5f, 0.5f});
    EXPECT_NEAR(right.Direction.x, 1.0f, 1e-5f);
    EXPECT_FALSE(engine.Physics().Raycast(right, 1000, engine::kAllLayers & ~engine::LayerBit(kGroundLayer)));

    // The top right corner is half the field of view up and half the width across.
    camera.Owner().SetEulerAngles({0, 0, 0});
    const engine::Ray corner = camera.ViewportPointToRay({1, 1});
    const float up = std::tan(glm::radians(camera.FieldOfView / 2));
    // Dividing by z drops the ray's length; the sideways slope is larger by the 16 to 9 shape of
    // the picture.
    EXPECT_NEAR(corner.Direction.y / corner.Direction.z, up, 1e-4f);
    EXPECT_NEAR(corner.Direction.x / corner.Direction.z, up * 16 / 9, 1e-4f);
}

TEST(PhysicsWithoutAService, QueriesFindNothingAndControllersMoveFreely) {
    engine::Engine e(host::WithNullServices({}), engine::EngineConfig{});
    EXPECT_FALSE(e.Physics().Available());
    Box(e, "Wall", {1, 0, 0}, {1, 4, 4});
    auto& hero = physics_scene::Hero(e, {0, 0, 0});
    EXPECT_FALSE(e.Physics().CheckSphere({1, 0, 0}, 2));
    EXPECT_TRUE(e.Physics().OverlapSphere({1, 0, 0}, 2).empty());
    EXPECT_FALSE(e.Physics().Raycast({0, 0, 0}, {1, 0, 0}).has_value());
    EXPECT_FALSE(e.Physics().Linecast({0, 0, 0}, {3, 0, 0}).has_value());
    // The wall fills x from 0.5 to 1.5, right in the way, yet with no service to sweep against it
    // the hero goes the full 3 units.
    EXPECT_EQ(hero.Move({3, 0, 0}), engine::kCollisionNone);
    EXPECT_EQ(hero.Owner().Position(), (Vec3{3, 0, 0}));
    // Checks only that a frame can run without the service.
    e.Tick(0.1);
}

}  // namespace
