// CameraCollision: the camera stays on its laid-out line from the rig's centre, comes in in front of walls
// (to 0.87 of the hit distance, never nearer than minDistance) and eases back out when they are gone.

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "gameplay/camera_collision.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

using engine::Vec3;
using Json = nlohmann::json;

// Each LoadRig loads a fresh level and points `camera` and `collision` at the objects in it, so a
// test may call it once per case but must not keep pointers from the level before.
class CameraCollisionTest : public level_objects_test::LevelFixture {
protected:
    // A rig at (0, 1, 0) turned by `rigYaw`, its camera laid out 4 units behind it; walls block layer 0.
    bool LoadRig(float rigYaw = 0, const Json& extra = Json::array(), Vec3 cameraAt = {0, 0, -4}) {
        // CollidingLayer is a mask with one bit per layer: 1 is bit 0, so walls on layer 0 block
        // and the one on layer 3 in the cases below does not.
        Json objects = Json::array({
            {{"name", "Rig"},
             {"position", {0, 1, 0}},
             {"rotation", {0, rigYaw, 0}},
             {"children",
              Json::array({{{"name", "Camera"},
                            {"position", {cameraAt.x, cameraAt.y, cameraAt.z}},
                            {"components", Json::array({{{"type", "CameraCollision"},
                                                         {"fields", {{"CollidingLayer", 1}}}}})}}})}},
        });
        for (const Json& o : extra) objects.push_back(o);
        if (!LoadLevel(objects.dump())) return false;
        camera = At("Rig/Camera");
        collision = camera->GetComponent<game::CameraCollision>();
        return collision != nullptr;
    }
    // A wall 10 wide whose face towards the rig's centre is `distance` along `direction`.
    static Json Wall(Vec3 direction, float distance, int layer = 0) {
        // The box is 1 thick and placed by its centre, so the centre goes half a unit beyond the
        // face: a face at 2 along -z has its centre at z = -2.5.
        const Vec3 c = Vec3(0, 1, 0) + direction * (distance + 0.5f);
        const float facing = glm::degrees(std::atan2(direction.x, direction.z));  // its thin side along it
        return {
            {"name", "Wall"},
            {"layer", layer},
            {"position", {c.x, c.y, c.z}},
            {"rotation", {0, facing, 0}},
            {"components", Json::array({{{"type", "BoxCollider"}, {"fields", {{"Size", {10, 10, 1}}}}}})}};
    }
    void Steps(int n, double dt = kCamStep) {
        for (int i = 0; i < n; ++i) engine.Tick(dt);
    }
    // Measured in the rig's own space, so neither the rig's height nor its yaw changes the result.
    float Distance() const { return glm::length(camera->LocalPosition()); }

    // 1/64 s: 0.15625 units a frame at smooth 10.
    static constexpr double kCamStep = 1.0 / 64;
    engine::Object* camera = nullptr;
    game::CameraCollision* collision = nullptr;
};

TEST_F(CameraCollisionTest, AWallPullsTheCameraInFrontOfIt) {
    // The wall at 2 gives 2 * 0.87 = 1.74 and the one at 3 gives 2.61. The wall at 0.5 would give
    // 0.435 and is held at the minimum of 1. The face at 4.5 is farther than the camera's full 4
    // units, so it has no effect. With the rig turned by 90 degrees the camera's side is world -x,
    // which is where that wall stands.
    struct Case {
        const char* What;
        float RigYaw;
        Json Walls;
        float Distance;
    } cases[] = {
        {"nothing in the way", 0, Json::array(), 4},
        {"a wall 2 behind", 0, Json::array({Wall({0, 0, -1}, 2)}), 1.74f},
        {"a wall 0.5 behind", 0, Json::array({Wall({0, 0, -1}, 0.5f)}), 1},
        {"a wall 3 behind", 0, Json::array({Wall({0, 0, -1}, 3)}), 2.61f},
        {"a wall on a layer that does not block", 0, Json::array({Wall({0, 0, -1}, 2, 3)}), 4},
        {"a wall 2 behind a rig turned 90 degrees", 90, Json::array({Wall({-1, 0, 0}, 2)}), 1.74f},
        {"a wall 2 beyond where the camera would be", 0, Json::array({Wall({0, 0, -1}, 4.5f)}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(LoadRig(c.RigYaw, c.Walls));
        // One second allows 10 units of travel, far more than the 3 between the farthest and the
        // nearest position, so the camera has settled.
        Steps(64);
        EXPECT_NEAR(collision->distance, c.Distance, 1e-4);
        EXPECT_NEAR(Distance(), c.Distance, 1e-4);
        // Dividing by the length leaves only the direction, which must be straight back whatever
        // the distance. The minimum distance keeps the divisor away from zero.
        EXPECT_NEAR(glm::length(camera->LocalPosition() / Distance() - Vec3(0, 0, -1)), 0, 1e-5)
            << "on its laid-out line";
    }
}

TEST_F(CameraCollisionTest, TheCameraMovesInAndBackOutAtSmoothUnitsPerSecond) {
    ASSERT_TRUE(LoadRig(0, Json::array({Wall({0, 0, -1}, 2)})));
    // The way in is 4 - 1.74 = 2.26 units, about 14.5 frames of 0.15625. After 14 frames the
    // camera is still at 1.8125; a full 15th step would carry it to about 1.66, so that step has
    // to be cut short at the goal.
    Steps(14);
    EXPECT_NEAR(Distance(), 4 - 14 * 0.15625f, 1e-4) << "0.22 s";
    Steps(1);
    EXPECT_NEAR(Distance(), 1.74f, 1e-4) << "there, not past it";
    Steps(8);
    EXPECT_NEAR(Distance(), 1.74f, 1e-4);

    // The way out has the same length, so frame 14 ends at 3.9275 and the 15th must stop at 4.
    At("Wall")->SetActive(false);
    Steps(14);
    EXPECT_NEAR(Distance(), 1.74f + 14 * 0.15625f, 1e-4);
    EXPECT_LT(Distance(), 4);
    Steps(1);
    EXPECT_NEAR(Distance(), 4, 1e-4);
}

TEST_F(CameraCollisionTest, TheLaidOutPositionFixesTheLine) {
    ASSERT_TRUE(LoadRig(0, Json::array(), {0, 3, -4}));
    // The offset (0, 3, -4) is 5 long, which gives the unit direction (0, 0.6, -0.8). The distance
    // starts at the laid-out 5 and is then brought in along that line to 4, giving (0, 2.4, -3.2).
    EXPECT_NEAR(glm::length(collision->dollyDir - Vec3(0, 0.6f, -0.8f)), 0, 1e-5);
    EXPECT_NEAR(collision->distance, 5, 1e-5);
    Steps(64);
    EXPECT_NEAR(glm::length(camera->LocalPosition() - Vec3(0, 2.4f, -3.2f)), 0, 1e-4) << "MaxDistance 4";
}

TEST_F(CameraCollisionTest, ACameraLaidOutOnTheCentreStaysThere) {
    ASSERT_TRUE(LoadRig(0, Json::array({Wall({0, 0, -1}, 2)}), {0, 0, 0}));
    // An offset of zero has no direction, and dividing by its length would give NaN. The direction
    // must stay exactly zero, so that any distance, even one shortened by the wall, leaves the
    // camera on the centre. The exact comparisons also fail on NaN.
    EXPECT_EQ(collision->dollyDir, Vec3(0, 0, 0));
    Steps(16);
    EXPECT_EQ(camera->LocalPosition(), Vec3(0, 0, 0));
}

}  // namespace
