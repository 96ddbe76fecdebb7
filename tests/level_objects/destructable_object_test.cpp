/*
 * Hits crates directly through TakeDamage, without any contact, and checks when they break, what
 * they leave behind and which bodies the break pushes. The fixture lays out a yard around crate A
 * and lets it settle, so that later movement comes from the break. A hit takes effect at once on
 * the health, the flag and the spawned copies, while removing the crate and moving the bodies need
 * a further frame, which is why some tests run one before they look.
 */
#include "level_objects/destructable_object.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"
#include "gameplay/hero_scene.hpp"

namespace {

using engine::Vec3;

// Crate A, turned 30 degrees, with crate B next to it; a loose body within the push's radius of 3 and one
// beyond it; a rigid body tagged as the hero, within the radius.
constexpr const char* kYard = R"(
  {"prefab": "Crate", "name": "CrateA", "position": [10, 0.5, 0], "rotation": [0, 30, 0],
   "components": [{"type": "DestructableObject", "fields": {"Health": 5}}]},
  {"prefab": "Crate", "name": "CrateB", "position": [10, 0.5, 1.5]},
  {"prefab": "DeadBody", "name": "LooseNear", "position": [11.5, 0, 0]},
  {"prefab": "DeadBody", "name": "LooseFar", "position": [14, 0, 0]},
  {"name": "Sidekick", "tag": "Player", "position": [10, 0.25, -1.5], "components": [
    {"type": "BoxCollider", "fields": {"Size": [0.5, 0.5, 0.5]}}, {"type": "Rigidbody"}]})";

class DestructableObjectTest : public hero_scene::HeroSceneFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadBody(kYard));
        crate = At("CrateA")->GetComponent<game::DestructableObject>();
        Run(1, 0.02);  // everything comes to rest
    }
    int Copies(const std::string& name) {
        int n = 0;
        // Destroyed objects can stay listed until the end of the frame, so they are not counted.
        for (const auto& o : engine.ActiveScene()->Objects()) n += o->Name == name && !o->IsDestroyed();
        return n;
    }
    Vec3 Velocity(const char* path) { return At(path)->GetComponent<engine::Rigidbody>()->Velocity(); }

    game::DestructableObject* crate = nullptr;
};

TEST_F(DestructableObjectTest, StartsWholeAndBreaksWhenItsHealthIsUsedUp) {
    // Health starts at 1 and reaching exactly 0 is enough to break. Three hits of 0.4 leave 0.6,
    // 0.2 and then -0.2; one hit of 100 leaves -99, as the value is not held at zero.
    struct Case {
        std::vector<float> Hits;  // the crate breaks on the last
        float HealthLeft;
    };
    for (const Case& c :
         {Case{{100}, -99}, Case{{0.5f, 0.5f}, 0}, Case{{0.4f, 0.4f, 0.4f}, -0.2f}, Case{{1}, 0}}) {
        SCOPED_TRACE(testing::PrintToString(c.Hits));
        ASSERT_TRUE(LoadBody(kYard));
        crate = At("CrateA")->GetComponent<game::DestructableObject>();
        // The first frame sets the health to 1 over the 5 in the layout, so it has to run before
        // the first hit.
        Frame();
        EXPECT_FLOAT_EQ(crate->Health, 1) << "whatever the layout gave";
        // Deals all hits but the last; with a single hit in the case the loop does not run.
        for (std::size_t i = 0; i + 1 < c.Hits.size(); ++i) crate->TakeDamage(c.Hits[i]);
        EXPECT_FALSE(crate->isDestroyed) << "before the last hit";
        EXPECT_EQ(Copies("BrokenCrate(Clone)"), 0);
        crate->TakeDamage(c.Hits.back());
        EXPECT_TRUE(crate->isDestroyed);
        EXPECT_NEAR(crate->Health, c.HealthLeft, 1e-5);
        EXPECT_EQ(Copies("BrokenCrate(Clone)"), 1);
        Frame();
        EXPECT_EQ(engine.Find("CrateA"), nullptr) << "destroyed at the end of the frame";
    }
}

TEST_F(DestructableObjectTest, BreakingLeavesDebrisAndCoinsWhereTheCrateStood) {
    // The pose is read before the hit, so the comparison does not lean on a crate that is already
    // broken.
    const Vec3 at = At("CrateA")->Position();
    const engine::Quat turn = At("CrateA")->Rotation();
    crate->TakeDamage(100);
    engine::Object* debris = engine.Find("BrokenCrate(Clone)");
    engine::Object* coins = engine.Find("SpilledCoins(Clone)");
    ASSERT_NE(debris, nullptr);
    ASSERT_NE(coins, nullptr);
    EXPECT_NEAR(glm::distance(debris->Position(), at), 0, 1e-4);
    // A quaternion and its negative are the same turn, so the absolute dot product is compared;
    // near 1 means equal orientations.
    EXPECT_GT(std::abs(glm::dot(debris->Rotation(), turn)), 1 - 1e-5f) << "turned as the crate was";
    EXPECT_NEAR(glm::distance(coins->Position(), at + Vec3{0, 0.5f, 0}), 0, 1e-4) << "half a unit up";
    EXPECT_GT(std::abs(coins->Rotation().w), 1 - 1e-6f) << "unrotated";
    EXPECT_EQ(coins->ChildCount(), 3);
    EXPECT_EQ(coins->Child(0)->Tag, "Pickable");
}

TEST_F(DestructableObjectTest, DamageToABrokenCrateChangesOnlyItsHealth) {
    // No frame runs between the two hits, so the broken crate still exists and takes the second
    // one. Its health falls from 0 to -1, but no second set of debris or coins may appear.
    crate->TakeDamage(1);
    crate->TakeDamage(1);  // a second hit in the same frame
    EXPECT_FLOAT_EQ(crate->Health, -1);
    EXPECT_EQ(Copies("BrokenCrate(Clone)"), 1);
    EXPECT_EQ(Copies("SpilledCoins(Clone)"), 1);
}

TEST_F(DestructableObjectTest, TheBreakPushesLooseBodiesAwayButNeverCratesOrTheHero) {
    const Vec3 crateB = At("CrateB")->Position();
    crate->TakeDamage(1);
    Frame(0.02);  // the push acts over one physics step
    // LooseNear stands 1.5 from the crate along x, inside the radius of 3, and LooseFar stands 4
    // away, outside it.
    EXPECT_GT(Velocity("LooseNear").x, 2) << "away from the crate, along +x";
    EXPECT_NEAR(glm::length(Velocity("LooseFar")), 0, 0.05) << "beyond the radius";
    EXPECT_NEAR(glm::length(Velocity("CrateB")), 0, 0.05);
    EXPECT_NEAR(glm::length(Velocity("Sidekick")), 0, 0.05);
    Run(1, 0.02);
    EXPECT_NEAR(glm::distance(At("CrateB")->Position(), crateB), 0, 0.01) << "crates stay where they are";
    EXPECT_GT(At("LooseNear")->Position().x, 12);
}

TEST_F(DestructableObjectTest, WithoutItsTemplatesItSaysSoAndStillBreaks) {
    // Both templates are taken away after loading. The missing copies are logged, and the removal
    // of the crate and the push must still happen.
    handler->DestBox = nullptr;
    handler->DestCoins = nullptr;
    crate->TakeDamage(1);
    EXPECT_TRUE(Logged("DestructableObject: no DestBox template for the broken crate"));
    EXPECT_TRUE(Logged("DestructableObject: no DestCoins template for the spilled coins"));
    Frame(0.02);
    EXPECT_EQ(engine.Find("CrateA"), nullptr);
    EXPECT_GT(Velocity("LooseNear").x, 2);
}

}  // namespace
