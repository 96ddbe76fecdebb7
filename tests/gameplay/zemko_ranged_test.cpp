// ZemkoController's projectiles: twin bullets aimed at the centre of the view, the big bomb thrown along its
// point, and the prop thrown during a spin.

#include <string>

#include <gtest/gtest.h>

#include "engine/components/camera.hpp"
#include "engine/physics/rigidbody.hpp"
#include "hero_fixture.hpp"

namespace {

using engine::Vec3;
using hero_test::Json;
using host::KeyCode;

// Thrown things are copies found by their name in the active scene. The helpers read where a copy
// is and how fast it moves just after the frame that made it.
class ZemkoControllerRanged : public hero_test::HeroFixture {
protected:
    // The index counts down only on live objects of the right name, because the earlier conditions
    // fail first for the others: index 1 is the second such copy in scene order. Gives null when
    // there are fewer.
    engine::Object* FindCopy(const std::string& name, int index = 0) {
        for (const auto& o : engine.ActiveScene()->Objects()) {
            if (o->Name == name && !o->IsDestroyed() && index-- == 0) return o.get();
        }
        return nullptr;
    }
    // The copy must exist and have a Rigidbody; neither pointer is checked.
    static Vec3 VelocityOf(engine::Object* copy) {
        return copy->GetComponent<engine::Rigidbody>()->Velocity();
    }
    // Compares by the length of the difference, so the tolerance is a distance over all three
    // axes, not one for each.
    static void ExpectNear(Vec3 actual, Vec3 expected, float tolerance) {
        EXPECT_NEAR(glm::length(actual - expected), 0, tolerance)
            << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
            << expected.y << ", " << expected.z << ")";
    }
};

// Frames of 1/16 s from the hero's first frame: the timer first exceeds 0.3 s at 0.3125 s.
TEST_F(ZemkoControllerRanged, HoldingFFiresAPairAboutEveryFireRate) {
    // No settling frames here: the timer runs from the hero's first frame, so they would count
    // towards the 0.3 s.
    ASSERT_TRUE(LoadHero());
    host.Input.Press(KeyCode::F);
    Steps(4);
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 0) << "0.25 s";
    Step();
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 2) << "0.3125 s";
    Steps(4);
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 2);
    Step();
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 4) << "0.3125 s after the first pair";

    // The timer goes on while the key is up: back on the key after half a second, a pair goes at once.
    host.Input.Release(KeyCode::F);
    // The timer gathers 0.5 s with the key up, well over the rate. It pays for one pair only: the
    // count rises from 4 to 6, with no second pair for the extra time.
    Steps(8);
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 4);
    host.Input.Press(KeyCode::F);
    Step();
    EXPECT_EQ(CountNamed("Bullet(Clone)"), 6);
}

TEST_F(ZemkoControllerRanged, BulletsFlyFromBothMuzzlesTowardsTheCentreOfTheView) {
    // What lies on the line through the middle of the view decides the aim: the point it hits, or
    // a point 1000 units along it when nothing is hit. A wall on the ignored layer counts as
    // nothing.
    struct Case {
        const char* What;
        Json Extra;
        bool HitsWall;
    } cases[] = {
        {"open sky", Json::array(), false},
        {"a wall ahead", Json::parse(R"([{"name": "Wall", "position": [0, 2, 20.5],
            "components": [{"type": "BoxCollider", "fields": {"Size": [10, 10, 1]}}]}])"),
         true},
        {"a wall on an ignored layer", Json::parse(R"([{"name": "Wall", "layer": 9, "position": [0, 2, 20.5],
            "components": [{"type": "BoxCollider", "fields": {"Size": [10, 10, 1]}}]}])"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(LoadHero(Json::object(), c.Extra));
        heroObject->SetEulerAngles({0, 90, 0});  // the hero's facing does not turn the bullets
        // Four frames of the timer; the one with the key down is the fifth, the first past 0.3 s,
        // so a single step fires the pair.
        Steps(4);
        const engine::Ray view = At("Cam0")->GetComponent<engine::Camera>()->ViewportPointToRay({0.5f, 0.5f});
        // The wall is 1 thick around z = 20.5, so the face towards the hero is at z = 20, and the
        // view line meets it at height 2.
        const Vec3 aim = c.HitsWall ? Vec3(0, 2, 20) : view.GetPoint(1000);
        host.Input.Press(KeyCode::F);
        Step();
        host.Input.Release(KeyCode::F);
        ASSERT_EQ(CountNamed("Bullet(Clone)"), 2);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("bullet " + std::to_string(i));
            engine::Object* bullet = FindCopy("Bullet(Clone)", i);
            // The pair is found in the order it was made, Gun1 first. Each bullet gets its own
            // direction from its muzzle, so the two paths meet at the aim point and are not
            // parallel.
            const Vec3 muzzle = At(i == 0 ? "Hero/Gun1" : "Hero/Gun2")->Position();
            ExpectNear(bullet->Position(), muzzle, 1e-4f);
            EXPECT_NEAR(std::abs(glm::dot(bullet->Rotation(), engine::kIdentity)), 1, 1e-6);
            ExpectNear(VelocityOf(bullet), glm::normalize(aim - muzzle) * 40.0f, 1e-3f);
        }
        Step();
        // 40 units per second move a bullet 2.5 units in one frame.
        EXPECT_GT(glm::length(FindCopy("Bullet(Clone)")->Position() - At("Hero/Gun1")->Position()), 2.0f)
            << "on its way";
    }
}

TEST_F(ZemkoControllerRanged, HoldingEThrowsABombAboutEveryBigBombRateAlongItsPoint) {
    ASSERT_TRUE(LoadHero());
    host.Input.Press(KeyCode::E);
    // The timer stands at exactly 3 s after 48 frames; it has to exceed the rate, so the throw
    // comes in frame 49.
    Steps(48);
    EXPECT_EQ(CountNamed("BigBomb(Clone)"), 0) << "3 s";
    Step();
    ASSERT_EQ(CountNamed("BigBomb(Clone)"), 1) << "3.0625 s";
    engine::Object* bomb = FindCopy("BigBomb(Clone)");
    const engine::Object* point = At("Hero/BombPoint");
    ExpectNear(bomb->Position(), point->Position(), 1e-4f);
    // The bomb takes over its point's rotation, where the bullets keep none.
    EXPECT_NEAR(std::abs(glm::dot(bomb->Rotation(), point->Rotation())), 1, 1e-5);
    ExpectNear(VelocityOf(bomb), point->Forward() * 40.0f, 1e-3f);
    EXPECT_GT(point->Forward().y, 0.4f) << "thrown upwards";
    // The timer starts again from zero at a throw. If it kept the extra 0.0625 s, the second bomb
    // would come at the end of these 48 frames and not one later.
    Steps(48);
    EXPECT_EQ(CountNamed("BigBomb(Clone)"), 1);
    Step();
    EXPECT_EQ(CountNamed("BigBomb(Clone)"), 2);
}

TEST_F(ZemkoControllerRanged, APropIsThrownOnlyDuringASpinOnceReadied) {
    struct Case {
        bool Spinning, Ready, Thrown;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("spinning ") + (c.Spinning ? "yes" : "no") + ", ready " +
                     (c.Ready ? "yes" : "no"));
        ASSERT_TRUE(LoadHero());
        // Each case counts its own throws, so lines logged before it must not be included.
        host.Log.Clear();
        Steps(2);
        hero->isSpinning = c.Spinning;
        hero->isInsectPropCollider = c.Ready;
        Step();
        EXPECT_EQ(CountNamed("SpiderProp(Clone)"), c.Thrown ? 1 : 0);
        EXPECT_EQ(host.Log.Count("Spider Shooted"), c.Thrown ? 1u : 0u);
        // A throw uses the flag up; without a spin it stays set and waits for one.
        EXPECT_EQ(hero->isInsectPropCollider, c.Ready && !c.Thrown);
        if (c.Thrown) {
            engine::Object* prop = FindCopy("SpiderProp(Clone)");
            ExpectNear(prop->Position(), At("Hero/PropPoint")->Position(), 1e-4f);
            ExpectNear(VelocityOf(prop), At("Hero/PropPoint")->Forward() * 8.0f, 1e-3f);
        }
        Steps(4);
        EXPECT_EQ(CountNamed("SpiderProp(Clone)"), c.Thrown ? 1 : 0) << "one throw per readying";
    }
}

TEST_F(ZemkoControllerRanged, TheFirstSpinThrowsThePropTheLayoutReadied) {
    // The flag comes with the loaded fields here, before any frame has run. It must neither throw
    // by itself nor get lost before the first spin.
    ASSERT_TRUE(LoadHero(Json{{"isInsectPropCollider", true}}));
    Steps(2);
    EXPECT_EQ(CountNamed("SpiderProp(Clone)"), 0);
    host.Input.Press(KeyCode::N);
    // The spin starts and the prop leaves within the same frame.
    Step();
    host.Input.Release(KeyCode::N);
    EXPECT_EQ(CountNamed("SpiderProp(Clone)"), 1);
    EXPECT_FALSE(hero->isInsectPropCollider);
}

TEST_F(ZemkoControllerRanged, APropNumberOutOfRangeThrowsNothing) {
    ASSERT_TRUE(LoadHero());
    Step();
    hero->isSpinning = true;
    hero->isInsectPropCollider = true;
    // Called directly with a bad number. It logs an error and throws nothing but still clears the
    // flag, so the hero has to be readied again before it can throw.
    hero->PropsShooting(1);
    EXPECT_EQ(CountNamed("SpiderProp(Clone)"), 0);
    EXPECT_FALSE(hero->isInsectPropCollider);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, "no prop 1"), 1u);
    EXPECT_FALSE(Logged("Spider Shooted"));
}

}  // namespace
