// ZemkoController's movement half: ground test and ground stick, camera-relative stick, turning, the jump
// with its cool-down, the landing events, and the root that a melee attack puts on the hero.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/math.hpp"
#include "hero_fixture.hpp"

namespace {

using engine::Vec3;
using hero_test::Json;
using host::KeyCode;

// The frames are 1/16 s unless a test passes its own step. A move speed of 5 is loaded so that
// distances can be worked out: 0.3125 units a frame.
class ZemkoControllerMovement : public hero_test::HeroFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadHero(Json{{"MoveSpeed", 5}}));
        Steps(4);  // standing on the floor
        ASSERT_TRUE(hero->isGrounded);
    }
    // One frame with the key down in it.
    void Tap(KeyCode key, double dt = kStep) {
        host.Input.Press(key);
        Step(dt);
        host.Input.Release(key);
    }
    // This line is logged once for each take-off, so its count tells a real jump from a key press
    // that was ignored.
    std::size_t TakeOffs() const { return host.Log.Count("Chal gya"); }
    // Gravity acts twice over on every movement step.
    static float Fall(double dt) { return 2 * -9.81f * static_cast<float>(dt); }
    // Degrees between the hero's facing and `direction`.
    float AngleTo(Vec3 direction) {
        const float c = glm::dot(heroObject->Forward(), glm::normalize(direction));
        return glm::degrees(std::acos(std::min(1.0f, std::max(-1.0f, c))));
    }
};

TEST_F(ZemkoControllerMovement, StandingJumpTakesOffAtAbout042AndLogsInOrder) {
    EXPECT_NEAR(hero->velocity.y, -5 + Fall(kStep), 1e-4) << "the ground stick, then this frame's gravity";
    Tap(KeyCode::Space);
    EXPECT_TRUE(hero->isJumping);
    EXPECT_TRUE(hero->isJumpCoolDown);
    // Takes the frame's gravity back out. The jump adds sqrt(29.43), about 5.425, to the ground
    // stick of -5, which leaves 0.425; after gravity the velocity is already about -0.80.
    const float takeOff = hero->velocity.y - Fall(kStep);
    EXPECT_NEAR(takeOff, std::sqrt(29.43f) - 5, 1e-4);
    EXPECT_NEAR(takeOff, 0.42f, 0.01f);
    EXPECT_TRUE(hero->Anim->IsInState("Jump"));

    const auto& lines = host.Log.Lines();
    // The end index means not found. Only the second line needs an assertion, because the
    // comparison after it fails as well when the first line is missing.
    std::size_t chal = lines.size(), jumping = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Message == "Chal gya") chal = i;
        if (lines[i].Message == "Jumpinggggggggg") jumping = i;
    }
    ASSERT_LT(jumping, lines.size());
    EXPECT_LT(chal, jumping);
    EXPECT_EQ(TakeOffs(), 1u);
}

TEST_F(ZemkoControllerMovement, AJumpWaitsOutTheTwoSecondCoolDown) {
    Tap(KeyCode::Space);  // take-off; its cool-down ends 32 frames later
    // Frame 16; the tap after it is frame 17, 16 frames after the take-off.
    Steps(15);
    Tap(KeyCode::Space);  // 1 s in: landed, but cooling down
    EXPECT_EQ(TakeOffs(), 1u);
    EXPECT_FALSE(hero->isLanding);
    EXPECT_FALSE(hero->isJumping);
    Steps(15);
    EXPECT_TRUE(hero->isJumpCoolDown) << "just before 2 s";
    // Frame 33, 32 frames after the take-off. Movement runs before the cool-down ends in the same
    // frame, so this press still finds it active and the next frame is the first that can jump.
    Tap(KeyCode::Space);
    EXPECT_FALSE(hero->isJumpCoolDown) << "ends at 2 s, after this frame's movement step";
    EXPECT_EQ(TakeOffs(), 1u);
    Tap(KeyCode::Space);
    EXPECT_EQ(TakeOffs(), 2u);
    EXPECT_TRUE(hero->isJumpCoolDown);
}

TEST_F(ZemkoControllerMovement, AQueuedJumpButtonStaysSetUntilAJumpIsAllowed) {
    Tap(KeyCode::Space);
    Steps(8);
    hero->JumpButton = true;  // a crate broken from above, half a second in
    // 8 and 24 frames make the 32 of the cool-down. The flag must survive them all and is cleared
    // by the take-off it causes.
    Steps(24);
    EXPECT_TRUE(hero->JumpButton) << "through the frame the cool-down ends in";
    EXPECT_FALSE(hero->isJumpCoolDown);
    EXPECT_EQ(TakeOffs(), 1u);
    Step();
    EXPECT_FALSE(hero->JumpButton);
    EXPECT_EQ(TakeOffs(), 2u);
}

TEST_F(ZemkoControllerMovement, TheJumpAnimationReportsTheLanding) {
    Tap(KeyCode::Space);
    // The animation's time includes the take-off frame: 1 + 6 frames are 0.4375 s, and the next
    // reaches LandStart at 0.5 s.
    Steps(6);
    EXPECT_FALSE(hero->isLanding) << "0.4375 s after take-off";
    EXPECT_FALSE(Shown("Hero/Bottom"));
    Step();
    EXPECT_TRUE(hero->isLanding) << "LandStart at 0.5 s";
    EXPECT_TRUE(Shown("Hero/Bottom"));
    Steps(5);
    EXPECT_TRUE(hero->isLanding) << "0.8125 s";
    // Still the value loaded by the set-up. LandSuccess replaces it with WalkSpeed, so after a
    // completed jump a test cannot count on a speed of 5.
    EXPECT_EQ(hero->MoveSpeed, 5);
    Step();
    EXPECT_FALSE(hero->isLanding) << "LandSuccess at 0.85 s";
    EXPECT_FALSE(Shown("Hero/Bottom"));
    EXPECT_FALSE(hero->Anim->GetBool("Landing"));
    EXPECT_EQ(hero->MoveSpeed, hero->WalkSpeed);
}

TEST_F(ZemkoControllerMovement, WithoutInputTheHeroStaysAndTheGroundStickHolds) {
    const Vec3 start = heroObject->Position();
    const engine::Quat facing = heroObject->Rotation();
    for (int i = 0; i < 16; ++i) {
        Step();
        SCOPED_TRACE("frame " + std::to_string(i));
        // The velocity is set back to the stick in each grounded frame; otherwise gravity would
        // add up from frame to frame.
        EXPECT_NEAR(hero->velocity.y, -5 + Fall(kStep), 1e-4);
        EXPECT_NEAR(glm::length(heroObject->Position() - start), 0, 1e-3);
        EXPECT_NEAR(std::abs(glm::dot(heroObject->Rotation(), facing)), 1, 1e-6);
    }
    EXPECT_EQ(hero->MoveDirection, Vec3(0, 0, 0));
}

TEST_F(ZemkoControllerMovement, AHalfTurnTakesAQuarterSecond) {
    // Finer than the usual step, which would turn 45 degrees at once. A half turn takes 180 /
    // 11.25 = 16 frames, so one frame's turn is left after 15.
    constexpr double dt = 1.0 / 64;  // 11.25 degrees a frame at 720 degrees per second
    host.Input.SetAxis("Vertical", -1);
    Steps(15, dt);
    EXPECT_NEAR(AngleTo({0, 0, -1}), 11.25f, 0.01f) << "0.234 s";
    Step(dt);
    EXPECT_NEAR(AngleTo({0, 0, -1}), 0, 0.01f) << "0.25 s";
    // Further frames with the stick held show that the turn stops at its target without swinging
    // past it.
    Steps(8, dt);
    EXPECT_NEAR(AngleTo({0, 0, -1}), 0, 0.01f);
}

TEST_F(ZemkoControllerMovement, TheStickFollowsTheCameraInUseAndTheSecondOneIsMirrored) {
    // Expected is the world direction for the stick (H, V). Camera 0 gives it directly: at yaw 90
    // its forward is +x, so stick forward walks along +x. For camera 1 both axes are negated: at
    // yaw 180 its forward is -z, so the hero walks along +z.
    struct Case {
        int CurrentCam;
        float CamYaw;
        float H, V;
        Vec3 Expected;
    } cases[] = {
        {0, 0, 0, 1, {0, 0, 1}},
        {0, 90, 0, 1, {1, 0, 0}},
        {0, 0, 1, 0, {1, 0, 0}},
        {1, 0, 0, 1, {0, 0, -1}},
        {1, 0, 1, 0, {-1, 0, 0}},
        {1, 180, 0, 1, {0, 0, 1}},  // Cam1 faces the hero from +z: forward walks towards it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera " + std::to_string(c.CurrentCam) + " yaw " + std::to_string(c.CamYaw));
        ASSERT_TRUE(LoadHero(Json{{"MoveSpeed", 4}}));
        level->CurrentCam = c.CurrentCam;
        At(c.CurrentCam == 0 ? "Cam0" : "Cam1")->SetEulerAngles({0, c.CamYaw, 0});
        Steps(4);
        const Vec3 start = heroObject->Position();
        host.Input.SetAxis("Horizontal", c.H);
        host.Input.SetAxis("Vertical", c.V);
        // Long enough for any turn too, since a half turn takes four of these frames. The full 2
        // units are expected even then, so walking does not wait for the turn.
        Steps(8);  // half a second at 4 units per second
        // Centred again so that the next case settles on the floor without input.
        host.Input.SetAxis("Horizontal", 0);
        host.Input.SetAxis("Vertical", 0);
        EXPECT_NEAR(glm::length(hero->MoveDirection - c.Expected), 0, 1e-4);
        const Vec3 moved = heroObject->Position() - start;
        EXPECT_NEAR(glm::length(Vec3(moved.x, 0, moved.z) - c.Expected * 2.0f), 0, 0.05f);
        EXPECT_NEAR(AngleTo(c.Expected), 0, 0.01f);
    }
}

TEST_F(ZemkoControllerMovement, AMeleeAttackRootsTheHeroOnTheGround) {
    host.Input.Press(KeyCode::V);
    Step();
    host.Input.Release(KeyCode::V);  // AttackA alone: ComboReset 0.7 s in
    host.Input.SetAxis("Vertical", 1);
    const Vec3 start = heroObject->Position();
    // Frame 11 of the attack, at 0.6875 s. The reset comes in frame 12, after that frame's
    // movement, so frame 13 is the first in which the hero walks.
    Steps(10);
    ASSERT_TRUE(hero->isMelee);
    EXPECT_NEAR(glm::length(heroObject->Position() - start), 0, 1e-4);
    Step();
    EXPECT_FALSE(hero->isMelee);
    EXPECT_NEAR(glm::length(heroObject->Position() - start), 0, 1e-4) << "the reset comes after movement";
    Step();
    EXPECT_GT(heroObject->Position().z, start.z + 0.2f);
}

TEST_F(ZemkoControllerMovement, AMeleeAttackHoldsTheHeroInTheAirToo) {
    host.Input.Press(KeyCode::V);
    Step();
    host.Input.Release(KeyCode::V);
    // Removed after the attack has started, since on the ground is the only place where it can
    // start.
    At("Ground")->SetActive(false);  // as if the first punch broke the crate it stood on
    const Vec3 start = heroObject->Position();
    const float fallSpeed = hero->velocity.y;
    Steps(10);
    ASSERT_TRUE(hero->isMelee);
    EXPECT_NEAR(glm::length(heroObject->Position() - start), 0, 1e-4);
    // The velocity is frozen, not set to zero: gravity is not added during the attack, and the
    // fall goes on from this speed afterwards.
    EXPECT_EQ(hero->velocity.y, fallSpeed);
    EXPECT_TRUE(hero->isGrounded) << "the ground test keeps its last answer";
    Step();
    EXPECT_FALSE(hero->isMelee);
    Step();
    EXPECT_FALSE(hero->isGrounded);
    // The kept speed of about -6.23 alone gives a drop of 0.39 units in one frame.
    EXPECT_LT(heroObject->Position().y, start.y - 0.2f);
}

TEST_F(ZemkoControllerMovement, OffTheGroundFallLoopIsOnAndTheTopOfTheArcAsksForTheLanding) {
    // Landing is asked for above 0 and below 0.3, with both ends excluded. The speed is compared
    // before the frame's gravity is added: 0.2 would be about -1.03 after it and would never
    // match.
    struct Case {
        float RisingSpeed;
        bool Landing;
    } cases[] = {{0.2f, true}, {0.29f, true}, {0.3f, false}, {0.5f, false}, {0, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("vertical speed " + std::to_string(c.RisingSpeed));
        ASSERT_TRUE(LoadHero());
        heroObject->SetPosition({0, 6, 0});
        hero->velocity.y = c.RisingSpeed;
        Step();
        EXPECT_FALSE(hero->isGrounded);
        EXPECT_TRUE(hero->Anim->GetBool("FallLoop"));
        EXPECT_EQ(hero->Anim->GetBool("Landing"), c.Landing);
    }
    // Goes on from the last case, falling from a height of 6; two seconds are more than enough to
    // reach the floor.
    Steps(32);  // down on the floor again
    EXPECT_TRUE(hero->isGrounded);
    EXPECT_FALSE(hero->Anim->GetBool("FallLoop"));
    EXPECT_NEAR(heroObject->Position().y, 0, 0.1f);
}

TEST_F(ZemkoControllerMovement, ShowingTheHeroAgainClearsTheJumpFlagsOnly) {
    Tap(KeyCode::Space);
    Steps(7);  // landing
    ASSERT_TRUE(hero->isLanding);
    ASSERT_TRUE(hero->isJumpCoolDown);
    // Set by hand so that its clearing can be seen whatever the jump has left it at.
    hero->isJumping = true;
    const Vec3 velocity = hero->velocity;
    heroObject->SetActive(false);
    Step();
    heroObject->SetActive(true);
    EXPECT_FALSE(hero->isJumping);
    EXPECT_FALSE(hero->isLanding);
    EXPECT_FALSE(hero->isJumpCoolDown);
    EXPECT_EQ(hero->velocity, velocity);
    // Hiding cut the animation off before LandSuccess, so the speed was not replaced by WalkSpeed.
    EXPECT_EQ(hero->MoveSpeed, 5);
    Tap(KeyCode::Space);
    // Little more than half a second after the first take-off, when the 2 s cool-down would still
    // have refused it.
    EXPECT_EQ(TakeOffs(), 2u) << "no cool-down left over from before";
}

TEST_F(ZemkoControllerMovement, TheMoveParameterEasesTowardsTheStickDeflection) {
    host.Input.SetAxis("Vertical", 0.5f);
    Step();
    const float first = hero->Anim->GetFloat("Move");
    EXPECT_GT(first, 0);
    // Less than half of the deflection after one frame, so the value is eased and not copied; two
    // seconds later it has arrived.
    EXPECT_LT(first, 0.25f);
    Steps(32);
    EXPECT_NEAR(hero->Anim->GetFloat("Move"), 0.5f, 0.01f);
    EXPECT_TRUE(hero->Anim->IsInState("Move"));
}

}  // namespace
