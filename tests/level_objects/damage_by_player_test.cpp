/*
 * Checks what a crate, the hero and the log, sound and effects look like after a damage volume
 * touches a crate, for the feet and for the fist. The first fixture builds a small scene, sets the
 * controller's flags by hand and makes a contact by showing a hidden volume for one frame, so a
 * test must put the hero and the flags in place before that frame. The second fixture plays the
 * real test level with scripted keys and reaches the same bounce through an actual jump. Both read
 * their results from the scene, the controller's flags and the host's records.
 */
#include "level_objects/damage_by_player.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.hpp"
#include "engine/engine.hpp"
#include "gameplay/hero_scene.hpp"
#include "gameplay/zemko_controller.hpp"
#include "level_objects/destructable_object.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;

constexpr const char* kMessage = "PlayerJumping on Crate";
constexpr const char* kBoxBreak = "sounds/box_break.wav";

// The hero's controller is laid out switched off, so its flags stay as the test sets them; its feet and fist
// volumes are laid out hidden. A crate lies ahead of the fist and another one stands by to be landed on.
const hero_scene::HeroParts kHeroVolumes{
    R"(, {"type": "Animator", "fields": {"Controller": "HeroBareHand"}},
       {"type": "ZemkoController", "enabled": false, "fields": {"Anim": "Hero", "BottomCollider": "Hero/Feet"}})",
    R"(, {"name": "Feet", "active": false, "components": [
           {"type": "BoxCollider", "fields": {"Size": [0.8, 0.4, 0.8]}},
           {"type": "DamageByPlayer", "fields": {"isBottomCol": true, "WoodhitEffect": {"prefab": "WoodHit"}}}]},
       {"name": "Fist", "active": false, "position": [0, 1, 1.2], "components": [
           {"type": "BoxCollider", "fields": {"Size": [0.6, 0.6, 0.6]}},
           {"type": "DamageByPlayer", "fields": {"WoodhitEffect": {"prefab": "WoodHit"}}}]})"};

// The fist box sits 1.2 ahead of the hero and is 0.6 deep, so it reaches to about 1.5, inside the
// near part of a crate centred at 1.6. The second crate is 5 units to the side, which keeps it out
// of the fist's way.
constexpr const char* kCrates = R"(
  {"prefab": "Crate", "name": "Ahead", "position": [0, 0.5, 1.6]},
  {"prefab": "Crate", "name": "Below", "position": [5, 0.5, 0]})";

class DamageByPlayerTest : public hero_scene::HeroSceneFixture {
protected:
    void SetUp() override { ASSERT_TRUE(Load(kCrates)); }
    // A test may call this again to swap the scene. The hero, controller and animator of the
    // former scene are then stale, so the two pointers are fetched anew, and a missing component
    // makes the load count as failed.
    bool Load(const std::string& objects) {
        if (!LoadBody(objects, {}, kHeroVolumes)) return false;
        controller = hero->GetComponent<game::ZemkoController>();
        animator = hero->GetComponent<engine::Animator>();
        Run(0.5, 0.02);  // the crates settle
        return controller && animator;
    }
    // Mid-landing, as the jump's LandStart leaves the hero.
    void Landing() {
        // All three values are set because the bounce has to clear both flags and the animator's
        // bool; a test can then tell a bounce from a contact that leaves them alone.
        controller->isLanding = true;
        controller->isJumping = true;
        animator->SetBool("Landing", true);
    }
    // Shows the volume and runs the frame whose physics step finds the contact.
    void Touch(const char* volume) {
        At(volume)->SetActive(true);
        Frame(0.02);
    }
    int Copies(const std::string& name) {
        int n = 0;
        // The comparison adds 1 or 0 per object. Objects already marked destroyed may still be in
        // the scene's list until the frame ends, so they are left out.
        for (const auto& o : engine.ActiveScene()->Objects()) n += o->Name == name && !o->IsDestroyed();
        return n;
    }
    // The log keeps growing through a test, so this is a running total: two contacts give 2, and a
    // test that reloads has to clear the log first.
    std::size_t Messages() const { return host.Log.Count(kMessage); }

    game::ZemkoController* controller = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(DamageByPlayerTest, LandingOnACrateBreaksItAndBouncesTheHeroIntoANewJump) {
    hero->SetPosition({5, 1.1f, 0});  // standing on the crate
    Landing();
    // One frame with the feet still hidden shows that standing on the crate with the landing flags
    // set does nothing; the contact has to come from the volume.
    Frame(0.02);
    EXPECT_NE(engine.Find("Below"), nullptr);
    EXPECT_EQ(Messages(), 0u);
    EXPECT_FALSE(controller->JumpButton);

    Touch("Hero/Feet");  // as LandStart shows the feet
    EXPECT_EQ(engine.Find("Below"), nullptr) << "broken by one contact of the default damage";
    EXPECT_EQ(Copies("BrokenCrate(Clone)"), 1);
    EXPECT_EQ(Messages(), 1u);
    EXPECT_EQ(host.Audio.Played(kBoxBreak), 1u);
    engine::Object* hit = engine.Find("WoodHit(Clone)");
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->Position().y, 1, 0.25) << "where the feet met the crate's top";
    // A quaternion whose w is 1 or -1 is no rotation at all, hence the absolute value: the effect
    // appears unrotated.
    EXPECT_GT(std::abs(hit->Rotation().w), 1 - 1e-6f);

    EXPECT_FALSE(controller->isLanding);
    EXPECT_FALSE(controller->isJumping);
    EXPECT_TRUE(controller->JumpButton) << "a jump is queued";
    EXPECT_TRUE(controller->isJumpingFromBox);
    EXPECT_FALSE(animator->GetBool("Landing"));
    EXPECT_FALSE(Shown("Hero/Feet"));
}

TEST_F(DamageByPlayerTest, AnAttackBreaksACrateWithoutABounce) {
    // The landing flags are set here too, so that finding them unchanged afterwards proves the
    // fist, laid out without isBottomCol, leaves the hero's jump state alone.
    Landing();
    Touch("Hero/Fist");
    EXPECT_EQ(engine.Find("Ahead"), nullptr);
    EXPECT_EQ(Messages(), 1u);
    EXPECT_EQ(host.Audio.Played(kBoxBreak), 1u);
    EXPECT_EQ(Copies("WoodHit(Clone)"), 1);
    EXPECT_TRUE(Shown("Hero/Fist"));
    EXPECT_FALSE(controller->JumpButton);
    EXPECT_FALSE(controller->isJumpingFromBox);
    EXPECT_TRUE(controller->isLanding);
    EXPECT_TRUE(animator->GetBool("Landing"));
}

TEST_F(DamageByPlayerTest, HalfDamageBreaksACrateOnTheSecondContactNotTheFirst) {
    // A crate starts with a health of 1, so hits of 0.5 take it to 0.5 and then to 0, where it
    // breaks.
    At("Hero/Fist")->GetComponent<game::DamageByPlayer>()->WoodenBoxDamage = 0.5f;
    auto* ahead = At("Ahead")->GetComponent<game::DestructableObject>();
    Touch("Hero/Fist");
    EXPECT_NE(engine.Find("Ahead"), nullptr);
    EXPECT_FLOAT_EQ(ahead->Health, 0.5f);
    EXPECT_EQ(Messages(), 1u);
    EXPECT_EQ(host.Audio.Played(kBoxBreak), 1u) << "every crate contact sounds";
    EXPECT_EQ(Copies("WoodHit(Clone)"), 1);

    // Hiding the fist for a frame ends the first contact, so showing it again makes a new one
    // instead of continuing the old.
    At("Hero/Fist")->SetActive(false);
    Frame(0.02);
    Touch("Hero/Fist");  // the next punch
    EXPECT_EQ(engine.Find("Ahead"), nullptr);
    EXPECT_EQ(Copies("BrokenCrate(Clone)"), 1);
    EXPECT_EQ(Messages(), 2u);
    EXPECT_EQ(host.Audio.Played(kBoxBreak), 2u);
    EXPECT_EQ(Copies("WoodHit(Clone)"), 2);
}

TEST_F(DamageByPlayerTest, OnlyCratesCountAndOneWithoutTheCrateBehaviourOnlyLogs) {
    // Both barrels lack a DestructableObject. The tag alone decides whether the contact is logged,
    // while the sound and the effect also need that component.
    struct Case {
        const char* Tag;
        std::size_t Messages;
    };
    for (const Case c : {Case{"WoodenBox", 1}, Case{"Untagged", 0}}) {
        SCOPED_TRACE(c.Tag);
        ASSERT_TRUE(
            Load(std::string(R"({"name": "Barrel", "tag": ")") + c.Tag + R"(", "position": [0, 0.5, 1.6],
            "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]})"));
        // Records carry over from one case to the next, so they are emptied after the load and
        // before the contact under test.
        host.Log.Clear();
        host.Audio.Clear();
        Touch("Hero/Fist");
        EXPECT_EQ(Messages(), c.Messages);
        EXPECT_EQ(host.Audio.Played(kBoxBreak), 0u);
        EXPECT_EQ(Copies("WoodHit(Clone)"), 0);
        EXPECT_NE(engine.Find("Barrel"), nullptr);
    }
}

TEST_F(DamageByPlayerTest, WithoutAHeroControllerTheFeetStillBreakTheCrateAndSaySo) {
    // Works on a copy, as the constant is shared by the other tests. Clearing the components takes
    // the Animator and the controller off the hero but keeps the feet. LoadBody is called directly
    // because Load would fail without them, and the fixture's controller and animator pointers
    // must not be used after it.
    hero_scene::HeroParts feetOnly = kHeroVolumes;
    feetOnly.Components.clear();
    ASSERT_TRUE(LoadBody(kCrates, {}, feetOnly));
    hero->SetPosition({5, 1.1f, 0});
    Frame(0.02);
    Touch("Hero/Feet");
    EXPECT_EQ(engine.Find("Below"), nullptr);
    // Two separate lookups come up empty, one through the selected hero and one upward from the
    // feet. Neither stops the break, the sound or the hiding of the feet.
    EXPECT_TRUE(Logged("DamageByPlayer: no ZemkoController on the selected hero 0"));
    EXPECT_TRUE(Logged("DamageByPlayer: no ZemkoController above Feet to mark the bounce on"));
    EXPECT_FALSE(Shown("Hero/Feet"));
    EXPECT_EQ(host.Audio.Played(kBoxBreak), 1u);
}

// The test level with the hero's own controller, driven by scripted input at 60 frames a second.
class CrateBounceOnTheTestLevel : public testing_support::GameFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
        Steps(45);  // the opening slide shows the hero at the start
        hero = engine.Find("Heroes/Zemko");
        ASSERT_NE(hero, nullptr);
        controller = hero->GetComponent<game::ZemkoController>();
    }
    // Opens a new input frame and then ticks 1/60 s, so the tests can count time in steps: 60 make
    // a second, 15 a quarter.
    void Step() {
        host.Input.BeginFrame();
        engine.Tick(1.0 / 60);
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) Step();
    }
    std::size_t Jumps() const { return host.Log.Count("Chal gya"); }

    engine::Object* hero = nullptr;
    game::ZemkoController* controller = nullptr;
};

TEST_F(CrateBounceOnTheTestLevel, LandingOnACrateBreaksItAndTheHeroJumpsAgainWithoutAKey) {
    // Run east at the first crate (its near side at x = 7.5) and jump a little before it.
    host.Input.SetAxis("Horizontal", 1);
    // The limit of 300 steps, or 5 seconds, keeps a hero who gets stuck from hanging the test; the
    // checks further down fail instead.
    int frames = 0;
    while (hero->Position().x < 6.3f && frames++ < 300) Step();
    host.Input.Press(host::KeyCode::Space);
    Step();
    host.Input.Release(host::KeyCode::Space);
    // Space was down for a single step, so a later jump cannot come from a key still held.
    ASSERT_EQ(Jumps(), 1u);
    const std::int64_t takeOff = engine.GetTime().FrameCount;

    for (frames = 0; !Logged(kMessage) && frames < 60; ++frames) Step();
    ASSERT_TRUE(Logged(kMessage)) << "the hero came down on the crate";
    host.Input.SetAxis("Horizontal", 0);
    EXPECT_GT(hero->Position().x, 7.2f) << "over the crate";
    // One more step lets the crate's destruction finish before the scene is searched for it.
    Step();
    EXPECT_EQ(engine.Find("Levels/Level0/Course/Crate1"), nullptr);
    EXPECT_NE(engine.Find("Levels/Level0/Course/Crate2"), nullptr);
    EXPECT_TRUE(controller->JumpButton) << "a jump is queued";

    // The cool-down of the first jump ends 2 s after the take-off; the queued jump goes on the next step.
    Steps(static_cast<int>(takeOff + 120 - engine.GetTime().FrameCount));
    // If the take-off was frame 300 and the crate broke by frame 340, the line above runs 80 steps
    // and stops at 420. The queued jump must still be waiting there and go on step 421.
    EXPECT_EQ(Jumps(), 1u);
    EXPECT_TRUE(controller->JumpButton);
    EXPECT_NEAR(hero->Position().y, 0.08f, 0.01f) << "standing on the ground";
    Step();
    EXPECT_EQ(Jumps(), 2u) << "no key was pressed";
    EXPECT_FALSE(controller->JumpButton);
    Steps(15);
    EXPECT_GT(hero->Position().y, 1) << "off the ground again";
}

}  // namespace
