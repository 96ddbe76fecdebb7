// The touch controls drive the real hero: the on-screen stick's drag moves it, the jump button jumps.

#include <gtest/gtest.h>

#include "engine/components/on_screen_controls.hpp"
#include "engine/math.hpp"
#include "gameplay/hero_fixture.hpp"

namespace {

using engine::Vec3;
using hero_test::Json;

// The hero's level with the on-screen controls of the gameplay scene: a 300 x 300 stick at the bottom-left
// (centre at canvas 260, 260, so pixels 260, 820 on the 1920 x 1080 screen) and the jump button at the
// bottom-right (centre at pixels 1760, 920).
class TouchControls : public hero_test::HeroFixture {
protected:
    void SetUp() override {
        const Json controls = Json::parse(R"([{"name": "PlayerControls", "components": [{"type": "Canvas"}],
          "children": [
            {"name": "Joystick", "position": [260, 260, 0], "rect": {"anchor": [0, 0], "size": [300, 300]},
             "components": [{"type": "Image"}, {"type": "OnScreenJoystick"}]},
            {"name": "Jump", "position": [-160, 160, 0], "rect": {"anchor": [1, 0], "size": [140, 140]},
             "components": [{"type": "Image"}, {"type": "OnScreenButton", "fields": {"Key": "Space"}}]}]}])");
        ASSERT_TRUE(LoadHero(Json{{"MoveSpeed", 4}}, controls));
        Steps(4);  // standing on the floor
        ASSERT_TRUE(hero->isGrounded);
    }
    void Pointer(int id, host::PointerKind kind, float x, float y) { host.Input.Pointer(id, kind, x, y); }
};

TEST_F(TouchControls, DraggingTheStickMovesTheHeroAndLiftingStopsIt) {
    const Vec3 start = heroObject->Position();
    // Full deflection to the right: 150 canvas units from the centre. Cam0 looks along +z, so right is +x.
    Pointer(1, host::PointerKind::Down, 260, 820);
    Pointer(1, host::PointerKind::Move, 410, 820);
    Steps(8);  // half a second at 4 units per second
    EXPECT_FLOAT_EQ(hero->horizontal, 1);
    EXPECT_FLOAT_EQ(hero->vertical, 0);
    Vec3 moved = heroObject->Position() - start;
    EXPECT_NEAR(moved.x, 2, 0.1f);
    EXPECT_NEAR(moved.z, 0, 0.05f);

    // Dragged on to half a deflection up: the hero turns to +z at half speed.
    Pointer(1, host::PointerKind::Move, 260, 745);
    const Vec3 turn = heroObject->Position();
    Steps(8);
    EXPECT_FLOAT_EQ(hero->vertical, 0.5f);
    moved = heroObject->Position() - turn;
    EXPECT_NEAR(moved.z, 1, 0.1f);
    EXPECT_NEAR(moved.x, 0, 0.05f);

    Pointer(1, host::PointerKind::Up, 260, 745);
    Step();
    const Vec3 stopped = heroObject->Position();
    Steps(4);
    EXPECT_FLOAT_EQ(hero->horizontal, 0);
    EXPECT_NEAR(glm::length(heroObject->Position() - stopped), 0, 1e-3f);
}

TEST_F(TouchControls, TheJumpButtonJumpsWhileTheOtherThumbSteers) {
    Pointer(1, host::PointerKind::Down, 335, 820);  // half right
    Pointer(2, host::PointerKind::Down, 1760, 920);
    Step();
    EXPECT_TRUE(hero->isJumping);
    EXPECT_EQ(host.Log.Count("Jumpinggggggggg"), 1u);
    EXPECT_FLOAT_EQ(hero->horizontal, 0.5f);
    Steps(2);
    EXPECT_EQ(host.Log.Count("Jumpinggggggggg"), 1u) << "a held button is one press";
    Pointer(2, host::PointerKind::Up, 1760, 920);
    Pointer(1, host::PointerKind::Up, 335, 820);
    Step();
    EXPECT_FLOAT_EQ(hero->horizontal, 0);
}

}  // namespace
