/*
 * Walks a hero into tagged colliders and checks what each contact does to lives, stars,
 * checkpoints, coins, sounds and shown objects. The shared set-up loads the course, then adds a
 * Stroll, whose Speed moves the hero, and a probe, whose Count rises when the level fails. Tests
 * set Speed, run a known number of 1/8 s frames and read the results from the hero, the handler
 * and the audio host. A contact takes effect in the frame after the move that made it, so several
 * tests look just before and just after a single Frame. A second fixture checks the worn models
 * around the hero's first frame.
 */
#include "gameplay/player_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components/canvas.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "gameplay/hero_scene.hpp"

namespace {

using engine::Vec3;
using hero_scene::Stroll;

// Lava to the east, a trap to the west, two mid-level checkpoints to the south and beyond them lava and a
// trap side by side; a coin and the finish to the north.
constexpr const char* kCourse = R"(
  {"name": "Lava", "tag": "Lava", "layer": 2, "position": [4, 0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"Size": [2, 1, 20], "IsTrigger": true}}]},
  {"name": "Trap", "tag": "Traps", "position": [-4, 0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"Size": [1, 1, 20]}}]},
  {"name": "Mid1", "tag": "MidCheckPoint", "layer": 2, "position": [0, 1, -2],
   "components": [{"type": "BoxCollider", "fields": {"Size": [4, 2, 0.5], "IsTrigger": true}}]},
  {"name": "Mid2", "tag": "MidCheckPoint", "layer": 2, "position": [0, 1, -4],
   "components": [{"type": "BoxCollider", "fields": {"Size": [4, 2, 0.5], "IsTrigger": true}}]},
  {"name": "LavaPool", "tag": "Lava", "layer": 2, "position": [0, 0.5, -8.4],
   "components": [{"type": "BoxCollider", "fields": {"Size": [2, 1, 2.2], "IsTrigger": true}}]},
  {"name": "Spikes", "tag": "Traps", "position": [0, 0.5, -8],
   "components": [{"type": "BoxCollider", "fields": {"Size": [2, 1, 1]}}]},
  {"name": "Coin", "tag": "Pickable", "layer": 2, "position": [0, 1, 2],
   "components": [{"type": "SphereCollider", "fields": {"Radius": 0.35, "IsTrigger": true}}]},
  {"name": "Puddle", "tag": "Water", "layer": 2, "position": [0, 0.5, 3.5],
   "components": [{"type": "BoxCollider", "fields": {"Size": [2, 1, 0.5], "IsTrigger": true}}]},
  {"name": "FinishMarker", "tag": "CheckPoint", "layer": 2, "position": [0, 1, 5],
   "components": [{"type": "BoxCollider", "fields": {"Size": [4, 2, 1], "IsTrigger": true}}]})";

// A death with lives left plays kDie, and lava adds kBurning after it. The death that takes the
// last life plays kFinalDeath in place of kDie.
constexpr const char* kDie = "sounds/die.wav";
constexpr const char* kBurning = "sounds/skin_burning.wav";
constexpr const char* kFinalDeath = "sounds/final_death.wav";

class PlayerManagerTest : public hero_scene::HeroSceneFixture {
protected:
    // The body has to be loaded first, since Stroll is added to the hero it creates. The probe
    // gets an object of its own, so hiding the hero at a death does not hide the probe too.
    void SetUp() override {
        ASSERT_TRUE(LoadBody(kCourse));
        stroll = hero->AddComponent<Stroll>();
        probe = engine.CreateObject("Probe").AddComponent<hero_scene::FailProbe>();
    }
    // Walks at 3 units per second until the hero is hidden by a death; false when it is not within 5 s.
    bool WalkToDeath(Vec3 direction) {
        // The direction must have length 1 for the speed to be 3. The 5 s limit allows 15 units,
        // about twice the way to the farthest hazard, and Speed stays set after the death until
        // the test changes it.
        stroll->Speed = direction * 3.0f;
        return RunUntil([&] { return !hero->ActiveSelf(); }, 5);
    }
    bool ControlsOn() { return At("PlayerControls")->GetComponent<engine::Canvas>()->Enabled(); }
    // Counts the bodies still in the scene; one marked destroyed may still be listed, so it is
    // skipped.
    int DeadBodies() {
        int n = 0;
        for (const auto& o : engine.ActiveScene()->Objects())
            n += o->Name == "DeadBody(Clone)" && !o->IsDestroyed();
        return n;
    }
    std::size_t Count(const char* clip) const { return host.Audio.Played(clip); }

    // Belongs to the hero of the latest LoadBody, so a test that loads again must add a new Stroll
    // and replace this pointer.
    Stroll* stroll = nullptr;
    hero_scene::FailProbe* probe = nullptr;
};

TEST_F(PlayerManagerTest, LavaTakesALifeAndTheStarsWithItThenBurns) {
    // The seventh frame's move takes the capsule into the lava; the next physics step finds it there.
    stroll->Speed = {3, 0, 0};
    // Seven frames at 0.375 units bring the centre to x = 2.625, while the lava starts at x = 3:
    // the capsule's side overlaps it before its centre does. Nothing is lost yet, because the
    // contact is only found in the next frame.
    Run(0.875);
    EXPECT_TRUE(hero->ActiveSelf());
    EXPECT_EQ(handler->PlayerLifes, 3);
    EXPECT_EQ(handler->StarsLength, 3);
    const Vec3 diedAt = hero->Position();
    const engine::Quat facing = hero->Rotation();
    Frame();
    EXPECT_FALSE(hero->ActiveSelf());
    EXPECT_EQ(handler->PlayerLifes, 2);
    EXPECT_EQ(handler->StarsLength, 2) << "a level finished now awards one star per life left";
    EXPECT_FALSE(ControlsOn());
    EXPECT_FALSE(Shown("MainCamera"));
    EXPECT_FALSE(Shown("Level/CamRig"));
    EXPECT_TRUE(Shown("Canvas/Heart2")) << "the hearts wait for the respawn";

    engine::Object* dead = engine.Find("DeadBody(Clone)");
    ASSERT_NE(dead, nullptr);
    EXPECT_NEAR(glm::distance(dead->Position(), diedAt), 0, 1e-3) << "where the hero stood in the lava";
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_GT(std::abs(glm::dot(dead->Rotation(), facing)), 1 - 1e-5f);

    const std::vector<std::string> clips = Played();
    // Stops the test before the index size() - 2 could wrap around on a shorter list.
    ASSERT_GE(clips.size(), 2u);
    EXPECT_EQ(clips[clips.size() - 2], kDie);
    EXPECT_EQ(clips.back(), kBurning) << "the burning follows the death";
    EXPECT_EQ(Count(kFinalDeath), 0u);
    EXPECT_EQ(probe->Count, 0);
}

TEST_F(PlayerManagerTest, ATrapKillsOnContactWithoutTheBurning) {
    // The trap is a solid box with its near face at x = -3.5, not a trigger like the lava, so the
    // hero is stopped by it and must die from touching its side.
    stroll->Speed = {-3, 0, 0};
    Run(1.0);  // the eighth frame's move stops at the trap
    EXPECT_TRUE(hero->ActiveSelf());
    EXPECT_EQ(handler->PlayerLifes, 3);
    Frame();
    EXPECT_FALSE(hero->ActiveSelf());
    EXPECT_EQ(handler->PlayerLifes, 2);
    EXPECT_EQ(handler->StarsLength, 2);
    EXPECT_EQ(DeadBodies(), 1);
    EXPECT_EQ(Count(kDie), 1u);
    EXPECT_EQ(Count(kBurning), 0u);
}

// Each case walks south for a set time, dies in the lava to the east and waits for the respawn.
// The lava is 20 units long in z, so the eastward walk meets it from any of the three places.
TEST_F(PlayerManagerTest,
       RespawnsFiveSecondsLaterAtTheStartOrOnceACheckpointIsPassedAtTheFirstSecondaryPoint) {
    struct Case {
        // At 3 units per second 0.875 s covers 2.625 units, past Mid1 at z = -2 but short of Mid2,
        // and 1.5 s covers 4.5 units, past Mid2 at z = -4.
        double SouthSeconds;  // walking south first: through no checkpoint, the first, or both
        int Checkpoints;
        Vec3 Respawn;
        float Yaw;
    };
    for (const Case c :
         {Case{0, 0, {0, 0, 0}, 0}, Case{0.875, 1, {20, 0, 5}, 90}, Case{1.5, 2, {20, 0, 5}, 90}}) {
        SCOPED_TRACE(c.Checkpoints);
        // Lives, checkpoints and markers must start afresh in each case, and the new hero needs a
        // Stroll of its own.
        ASSERT_TRUE(LoadBody(kCourse));
        stroll = hero->AddComponent<Stroll>();
        stroll->Speed = {0, 0, -3};
        Run(c.SouthSeconds);
        EXPECT_EQ(handler->CheckPointCounter, c.Checkpoints);
        // A checkpoint is hidden as it is passed, so it cannot be counted twice.
        EXPECT_EQ(Shown("Mid1"), c.Checkpoints < 1);
        EXPECT_EQ(Shown("Mid2"), c.Checkpoints < 2);

        ASSERT_TRUE(WalkToDeath({1, 0, 0}));
        // Without this the old eastward speed could carry the hero off the respawn point before
        // its position is compared.
        stroll->Speed = {0, 0, 0};
        // 39 frames of 1/8 s; the single Frame below is the 40th and completes the 5 seconds.
        Run(4.875);
        EXPECT_FALSE(hero->ActiveSelf()) << "just before the 5 seconds are up";
        EXPECT_FALSE(ControlsOn());
        Frame();
        ASSERT_TRUE(hero->ActiveSelf());
        EXPECT_NEAR(glm::distance(hero->Position(), c.Respawn), 0, 1e-3);
        EXPECT_NEAR(hero->EulerAngles().y, c.Yaw, 1e-2);
        EXPECT_FALSE(body->isDead);
        EXPECT_TRUE(ControlsOn());
        EXPECT_TRUE(Shown("MainCamera"));
        EXPECT_TRUE(Shown("Level/CamRig"));
        EXPECT_TRUE(Shown("Canvas/Heart1"));
        EXPECT_FALSE(Shown("Canvas/Heart2")) << "two lives left";
    }
}

TEST_F(PlayerManagerTest, TheLastLifeFailsTheLevelInsteadOfRespawning) {
    // Each life from the start in another direction, away from the bodies already left.
    ASSERT_TRUE(WalkToDeath({1, 0, 0}));
    EXPECT_EQ(handler->PlayerLifes, 2);
    // The respawn is due 5 s after the death, so a limit of 6 s leaves one second to spare.
    ASSERT_TRUE(RunUntil([&] { return hero->ActiveSelf(); }, 6));
    ASSERT_TRUE(WalkToDeath({-1, 0, 0}));
    EXPECT_EQ(handler->PlayerLifes, 1);
    EXPECT_EQ(handler->StarsLength, 1) << "a level finished after two deaths awards one star";
    ASSERT_TRUE(RunUntil([&] { return hero->ActiveSelf(); }, 6));
    EXPECT_EQ(probe->Count, 0);
    EXPECT_EQ(Count(kFinalDeath), 0u);

    // South comes last because that way crosses both checkpoints: a respawn after it would be at
    // the secondary point, no longer at the start.
    ASSERT_TRUE(WalkToDeath({0, 0, -1}));
    EXPECT_EQ(handler->PlayerLifes, 0);
    EXPECT_EQ(handler->StarsLength, 0);
    EXPECT_EQ(probe->Count, 1);
    EXPECT_EQ(DeadBodies(), 3);
    // Three deaths but two of these sounds, as the last death has its own.
    EXPECT_EQ(Count(kDie), 2u);
    EXPECT_EQ(Count(kFinalDeath), 1u);
    EXPECT_FALSE(ControlsOn());

    // Twice the respawn delay, so a respawn still pending from the last death would show.
    Run(10);
    EXPECT_FALSE(hero->ActiveSelf()) << "no respawn after the last life";
    EXPECT_EQ(probe->Count, 1);
}

// The pool's near face is at z = -7.3 and that of the spikes at z = -7.5. The gap of 0.2 is less
// than the 0.375 units of one frame, so one move can reach both.
TEST_F(PlayerManagerTest, LavaAndATrapTouchedTogetherCostOneLife) {
    ASSERT_TRUE(WalkToDeath({0, 0, -1}));  // through both checkpoints into the pool and the spikes
    EXPECT_EQ(handler->PlayerLifes, 2);
    EXPECT_EQ(Count(kDie), 1u);
    EXPECT_EQ(DeadBodies(), 1);
    // Shorter than the 5 s to the respawn: the hero is still hidden, and a second hit reported
    // late would show as another life lost.
    Run(1);
    EXPECT_EQ(handler->PlayerLifes, 2);
}

TEST_F(PlayerManagerTest, ACoinShowsTheRunningBalanceAndPlaysItsEffectAndSound) {
    handler->coinsAmount = 40;  // the player's total, as the level start copies it
    auto* sparkle = At("Hero/CoinPick")->GetComponent<engine::ParticleSystem>();
    engine::Text* label = At("Canvas/CoinsText")->GetComponent<engine::Text>();
    stroll->Speed = {0, 0, 3};
    Run(0.5);  // the fourth frame's move reaches the coin
    EXPECT_TRUE(Shown("Coin"));
    // Setting coinsAmount by hand does not refresh the label; the pickup writes it, so it goes
    // straight from 0 to 41.
    EXPECT_EQ(label->Value, "0");
    EXPECT_FALSE(sparkle->IsPlaying());
    Frame();
    EXPECT_FALSE(Shown("Coin"));
    EXPECT_EQ(handler->coinsAmount, 41);
    EXPECT_EQ(handler->CoinsEarned, 1);
    EXPECT_EQ(label->Value, "41") << "the balance, not this level's coins alone";
    EXPECT_TRUE(sparkle->IsPlaying());
    EXPECT_EQ(Count("sounds/coin.wav"), 1u);
}

TEST_F(PlayerManagerTest, TheFinishEndsTheLevelOnceAndOtherTagsDoNothing) {
    stroll->Speed = {0, 0, 3};
    ASSERT_TRUE(RunUntil([&] { return !Shown("FinishMarker"); }, 3));
    EXPECT_FALSE(Shown("GameTimer")) << "the UI manager's level success ran";
    EXPECT_EQ(Count("sounds/level_success.wav"), 1u);
    EXPECT_EQ(handler->PlayerLifes, 3) << "the puddle on the way did nothing";
    // The finish has the tag CheckPoint, not MidCheckPoint, so it does not raise this counter.
    EXPECT_EQ(handler->CheckPointCounter, 0);
    // The coin lies on the way at z = 2 and is collected in passing.
    EXPECT_EQ(handler->coinsAmount, 1);
    EXPECT_TRUE(Shown("Puddle"));

    // Level success hides the timer, so it is shown again here to let a second run of it be
    // noticed.
    At("GameTimer")->SetActive(true);
    stroll->Speed = {0, 0, -3};  // back through where the marker stood
    Run(1.5);
    EXPECT_TRUE(Shown("GameTimer"));
    EXPECT_EQ(Count("sounds/level_success.wav"), 1u);
}

// Only the worn cap and glasses show once the hero's first frame has run.
class PlayerSkins : public hero_scene::HeroSceneFixture {};

TEST_F(PlayerSkins, OnlyTheWornCapAndGlassesShowOnTheFirstFrame) {
    struct Case {
        // Entry i belongs to child i: 1 shows the model and 0 hides it. There are three cap and
        // two glasses models, and the lists may be shorter.
        std::vector<int> Caps;
        std::vector<int> Glasses;
        std::vector<bool> CapsShown;  // Cap0..Cap2
        std::vector<bool> GlassesShown;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0}, {false, false, true}, {false, false}},  // cap 2 and no glasses
        {{1, 0, 0}, {0, 1}, {true, false, false}, {false, true}},
        {{0, 0, 0}, {0, 0}, {false, false, false}, {false, false}},
        // More models than items: a model without an item keeps its laid-out state.
        {{0, 1}, {1}, {false, true, true}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Caps) + " " + testing::PrintToString(c.Glasses));
        ASSERT_TRUE(LoadBody("", {c.Caps, c.Glasses}));
        // Both of these models end up hidden in the first three cases, so seeing them shown here
        // proves that the first frame does the hiding, not the layout.
        for (const char* path : {"Hero/Caps/Cap1", "Hero/Glasses/Glasses0"}) {
            EXPECT_TRUE(Shown(path)) << "laid out shown, before the first frame";
        }
        Frame();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(At("Hero/Caps")->Child(i)->ActiveSelf(), c.CapsShown[static_cast<std::size_t>(i)]) << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(At("Hero/Glasses")->Child(i)->ActiveSelf(), c.GlassesShown[static_cast<std::size_t>(i)])
                << i;
        }
    }
}

}  // namespace
