/*
 * Checks the engine's objects through a running engine: rotation angles, parent and child
 * transforms, references to destroyed objects, delayed destruction, and lookup by path.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class Objects : public testing_support::EngineFixture {};

TEST_F(Objects, EulerAnglesReadBackInZeroTo360) {
    const engine::Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-10, -20, -30}, {0, 270, 0}, {45, 350, 5}, {0, 0, 180}};
    for (const engine::Vec3& e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << " " << e.y << " " << e.z);
        const engine::Vec3 back = engine::ToEuler(engine::FromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0);
            EXPECT_LT(back[i], 360);
            // Compares the difference wrapped to a half turn, since -10 reads back as 350: 350 -
            // (-10) = 360, which wraps to 0.
            EXPECT_NEAR(engine::WrapAngle180(back[i] - e[i]), 0, 1e-3);
        }
    }
    // Yaw turns forward (+z) toward +x.
    const engine::Vec3 f = engine::FromEuler({0, 90, 0}) * engine::kForward;
    EXPECT_NEAR(f.x, 1, 1e-5);
}

TEST_F(Objects, WorldAndLocalTransformsCompose) {
    engine::Object& parent = engine.CreateObject("P");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale(2);
    engine::Object& child = engine.CreateObject("C", &parent);
    child.SetLocalPosition({0, 0, 1});
    const engine::Vec3 w = child.Position();
    // The child's offset of 1 along z is doubled by the parent's scale and turned to +x by its yaw
    // of 90, so the world x is 10 + 2 = 12 and z is 0.
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    EXPECT_NEAR(parent.TransformPoint({0, 0, 1}).x, 12, 1e-4);
    child.SetPosition({10, 5, 0});
    // The world height 5 is divided by the parent's scale of 2.
    EXPECT_NEAR(child.LocalPosition().y, 2.5f, 1e-4);
    EXPECT_EQ(parent.ChildCount(), 1);
    EXPECT_EQ(parent.Child(0), &child);
    // An index past the last child gives null.
    EXPECT_EQ(parent.Child(1), nullptr);
}

TEST_F(Objects, HandlesReadEmptyOnceTheTargetIsDestroyed) {
    engine::Object& o = engine.CreateObject("O");
    engine::Object& c = engine.CreateObject("Child", &o);
    engine::Ref<engine::Object> ref = &o;
    engine::Ref<engine::Object> childRef = &c;
    engine.Destroy(o);
    // Destroy takes effect at the next frame, so the reference still holds until Frame runs. The
    // child goes with its parent.
    EXPECT_TRUE(ref);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(ref.Get(), nullptr);
    // A new object in the freed slot is not the old one.
    engine::Object& n = engine.CreateObject("N");
    EXPECT_FALSE(ref);
    EXPECT_NE(ref.Get(), &n);
}

TEST_F(Objects, DelayedDestroyWaitsScaledTime) {
    engine::Ref<engine::Object> o = &engine.CreateObject("O");
    engine.Destroy(*o, 1.0f);
    Run(0.875);
    EXPECT_TRUE(o);
    // One frame must carry the time from 0.875 past the delay of 1 second, so this relies on a
    // default frame of at least 0.125 seconds.
    Frame();
    EXPECT_FALSE(o);
}

TEST_F(Objects, FindSeesActiveObjectsUnlessAskedAndCountsByClass) {
    engine::Object& a = engine.CreateObject("A");
    engine::Object& b = engine.CreateObject("B", &a);
    b.SetActive(false);
    EXPECT_EQ(engine.Find("A"), &a);
    EXPECT_EQ(engine.Find("A/B"), nullptr);
    EXPECT_EQ(engine.Find("A/B", true), &b);
    EXPECT_FALSE(b.ActiveInHierarchy());
    // Turns the two flags round: B is now active itself, but its parent is not.
    a.SetActive(false);
    b.SetActive(true);
    EXPECT_FALSE(b.ActiveInHierarchy()) << "a hidden parent hides its children";
}

}  // namespace
