// CameraFollowMine: the orbit rig's yaw and clamped pitch from the right stick and the mouse, and its
// following of the target after every frame.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "gameplay/camera_follow_mine.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

using engine::Vec3;
using Json = nlohmann::json;

// Loads a rig that follows a target at (3, 1, -2) and starts at the origin itself, so its position
// after a frame shows directly how much of the way it has covered.
class CameraFollowMineTest : public level_objects_test::LevelFixture {
protected:
    // A rig laid out with this rotation and these fields, following "Target".
    bool LoadRig(Vec3 rotation = {0, 0, 0}, const Json& fields = Json::object()) {
        Json rigFields = {{"CameraFollowObject", "Target"}};
        // The test's fields overwrite the default ones, which lets a test replace the target with
        // null as well as add settings.
        rigFields.update(fields);
        const Json objects = Json::array({
            {{"name", "Target"}, {"position", {3, 1, -2}}},
            {{"name", "Rig"},
             {"rotation", {rotation.x, rotation.y, rotation.z}},
             {"components", Json::array({{{"type", "CameraFollowMine"}, {"fields", rigFields}}})},
             {"children", Json::array({{{"name", "Camera"}, {"position", {0, 0, -4}}}})}},
        });
        if (!LoadLevel(objects.dump())) return false;
        rig = At("Rig");
        follow = rig->GetComponent<game::CameraFollowMine>();
        return follow != nullptr;
    }
    // Opens an input frame before every tick, in the order a running game would. Axis values set
    // by a test stay in force over the steps that follow, until they are set again.
    void Step(double dt = kRigStep) {
        host.Input.BeginFrame();
        engine.Tick(dt);
    }
    void Steps(int n, double dt = kRigStep) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    Vec3 Euler() const { return rig->EulerAngles(); }

    // 1/64 s: 2.34375 degrees a frame at full deflection.
    static constexpr double kRigStep = 1.0 / 64;
    engine::Object* rig = nullptr;
    game::CameraFollowMine* follow = nullptr;
};

TEST_F(CameraFollowMineTest, HoldingTheStickUpStopsThePitchAtTheClamp) {
    // The pitch turns at 150 degrees a second, 2.34375 a frame. After 34 frames it is 79.6875, and
    // the 35th would pass 80, so it is clamped. The rig shows the negated value: 80 appears as
    // -80, which reads as 280, and -80 appears as 80.
    struct Case {
        float Stick;
        float Pitch;  // the rig's x angle at the clamp, 0..360
    } cases[] = {{1, 280}, {-1, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stick " + std::to_string(c.Stick));
        ASSERT_TRUE(LoadRig());
        host.Input.SetAxis("RightStickVertical", c.Stick);
        Steps(34);
        EXPECT_NEAR(follow->rotX, c.Stick * 79.6875f, 1e-3) << "0.53 s";
        Step();
        EXPECT_NEAR(follow->rotX, c.Stick * 80, 1e-4);
        EXPECT_NEAR(Euler().x, c.Pitch, 1e-3);
        // Keeps pushing against the clamp for ten seconds, so any creep past it or wrap round the
        // circle would show.
        Steps(640);
        EXPECT_NEAR(follow->rotX, c.Stick * 80, 1e-4) << "10 s later";
        EXPECT_NEAR(Euler().x, c.Pitch, 1e-3);
        // Lets go of the stick, since the axis would otherwise still be held while the next case
        // loads its rig.
        host.Input.SetAxis("RightStickVertical", 0);
    }
    // Depends on the stick-down case being the last one: the rig still stands at pitch 80, looking
    // down.
    EXPECT_LT(rig->Forward().y, 0) << "stick down lowers the view";
}

TEST_F(CameraFollowMineTest, PushingTheStickUpRaisesTheView) {
    ASSERT_TRUE(LoadRig());
    host.Input.SetAxis("RightStickVertical", 1);
    // Eight frames turn the view up by 18.75 degrees, whose sine is about 0.32, just above the
    // limit checked below.
    Steps(8);
    EXPECT_GT(rig->Forward().y, 0.3f);
    EXPECT_NEAR(follow->finalInputZ, 1, 1e-6);
}

TEST_F(CameraFollowMineTest, TheFirstFrameTakesTheLaidOutPitchAsItReadsThenShowsItNegated) {
    struct Case {
        float Pitch;  // as laid out
        float RotX;   // after the first frames, clamped
        // The laid-out angle is read in the range 0 to 360 and then clamped to 80. So 20 stays 20
        // and is shown as -20, or 340, while -10 reads as 350, is clamped to 80 and ends up at
        // 280, far from where it was laid out.
        float Shown;  // the rig's x angle then, 0..360
    } cases[] = {{0, 0, 0}, {20, 20, 340}, {-10, 80, 280}, {85, 80, 280}};
    for (const Case& c : cases) {
        SCOPED_TRACE("laid out at pitch " + std::to_string(c.Pitch));
        ASSERT_TRUE(LoadRig({c.Pitch, 30, 0}));
        Steps(16);
        EXPECT_NEAR(follow->rotX, c.RotX, 1e-3);
        EXPECT_NEAR(follow->rotY, 30, 1e-3);
        const Vec3 e = Euler();
        // Wrapping the difference lets 359.9999 count as close to 0, which a direct comparison
        // would not.
        EXPECT_NEAR(engine::WrapAngle180(e.x - c.Shown), 0, 1e-3);
        EXPECT_NEAR(e.y, 30, 1e-3);
    }
}

TEST_F(CameraFollowMineTest, YawTurnsBySensitivityWithStickAndMouseAdded) {
    struct Case {
        float Stick, Mouse;
    } cases[] = {{1, 0}, {0.5f, 0.5f}, {0, 1}, {0.25f, 0}};
    // Half a second at 150 degrees a second is 75 degrees for a summed input of 1. Half stick plus
    // half mouse must therefore turn as far as either one alone at full, and a quarter stick gives
    // 18.75. The mouse value is multiplied by time just as the stick is.
    for (const Case& c : cases) {
        SCOPED_TRACE("stick " + std::to_string(c.Stick) + " mouse " + std::to_string(c.Mouse));
        ASSERT_TRUE(LoadRig());
        host.Input.SetAxis("RightStickHorizontal", c.Stick);
        host.Input.SetAxis("Mouse X", c.Mouse);
        Steps(32);  // half a second
        EXPECT_NEAR(follow->rotY, 150 * 0.5f * (c.Stick + c.Mouse), 1e-3);
        EXPECT_NEAR(follow->finalInputX, c.Stick + c.Mouse, 1e-6);
        EXPECT_NEAR(follow->mouseX, c.Mouse, 1e-6);
        EXPECT_NEAR(Euler().y, engine::WrapAngle360(follow->rotY), 1e-3);
    }
}

TEST_F(CameraFollowMineTest, AfterEveryFrameTheRigClosesOnItsTarget) {
    // The share of the gap closed in a frame is speed times frame time, capped at 1. 120 / 60 = 2
    // is capped, so the rig lands on the target and not beyond it; 120 / 240 and 8 / 16 both close
    // half; a speed of 0 closes nothing.
    struct Case {
        float MoveSpeed;
        double Dt;
        float Fraction;
    } cases[] = {{120, 1.0 / 60, 1},
                 {120, 1.0 / 120, 1},
                 {120, 1.0 / 240, 0.5f},
                 {8, 1.0 / 16, 0.5f},
                 {0, 1.0 / 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.MoveSpeed) + " frame " + std::to_string(c.Dt));
        ASSERT_TRUE(LoadRig({0, 0, 0}, {{"CameraMoveSpeed", c.MoveSpeed}}));
        const Vec3 target{3, 1, -2};
        Step(c.Dt);
        EXPECT_NEAR(glm::length(rig->Position() - target * c.Fraction), 0, 1e-4);
        At("Target")->SetPosition({-1, 0, 4});
        // Taken before the second step, because the share applies to the gap that is left from
        // here and not to the way from the origin.
        const Vec3 from = rig->Position();
        Step(c.Dt);
        EXPECT_NEAR(glm::length(rig->Position() - (from + (Vec3(-1, 0, 4) - from) * c.Fraction)), 0, 1e-4);
    }
}

TEST_F(CameraFollowMineTest, WithoutATargetTheRigStaysPutAndSaysSoOnce) {
    ASSERT_TRUE(LoadRig({0, 0, 0}, {{"CameraFollowObject", nullptr}}));
    // Several frames are needed to tell a message logged once from one repeated every frame.
    Steps(8);
    EXPECT_EQ(rig->Position(), Vec3(0, 0, 0));
    EXPECT_EQ(host.Log.Count("CameraFollowMine: no CameraFollowObject to follow"), 1u);
}

}  // namespace
