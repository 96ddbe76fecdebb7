/*
 * Plays short scenes and checks which contact events each object gets: triggers entered,
 * collisions started, the other side's tag, and the frame they arrive in. The fixture lays the
 * ground; a test adds a hero, trigger boxes or crates, lets time run, and reads what the recorders
 * on either side gathered. Many runs are cut into pieces so that counts can be read before and
 * after a moment worked out from speed and distance.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_scene.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec3;
using physics_scene::Box;
using physics_scene::ContactRecorder;
using physics_scene::Spawn;
using physics_scene::Walker;

// Shorter than the 0.02 s physics step, so some frames run no step at all.
constexpr double kFrame = 1.0 / 60;

class PhysicsContacts : public testing_support::EngineFixture {
protected:
    PhysicsContacts() { physics_scene::Ground(engine); }

    // The three pointers below stand for the latest hero, so a test may call this again after
    // destroying one; until the first call they are null. The hero's front is 0.5 ahead of its
    // position, which the timings count in.
    void AddHero(Vec3 feet = {0, 0, 0}) {
        hero = &physics_scene::Hero(engine, feet);
        walker = hero->Owner().AddComponent<Walker>();
        heroLog = hero->Owner().AddComponent<ContactRecorder>();
    }
    ContactRecorder& Trigger(const std::string& name, const std::string& tag, Vec3 at,
                             Vec3 size = {1, 2, 1}) {
        auto& b = Spawn<engine::BoxCollider>(engine, name, at, [&](engine::BoxCollider& c) {
            c.Size = size;
            c.IsTrigger = true;
            c.Owner().Tag = tag;
        });
        return *b.Owner().AddComponent<ContactRecorder>();
    }
    engine::Rigidbody& Crate(const std::string& name, Vec3 at) {
        auto& c = Spawn<engine::BoxCollider>(engine, name, at, [](engine::BoxCollider& b) {
            b.Owner().Tag = "WoodenBox";
            b.Owner().AddComponent<engine::Rigidbody>();
        });
        return *c.Owner().GetComponent<engine::Rigidbody>();
    }
    void Play(double seconds) { Run(seconds, kFrame); }

    engine::CharacterController* hero = nullptr;
    Walker* walker = nullptr;
    ContactRecorder* heroLog = nullptr;
};

TEST_F(PhysicsContacts, ATriggerIsEnteredOncePerStartOfContact) {
    AddHero();
    ContactRecorder& coin = Trigger("Coin", "Pickable", {3, 1, 0});  // x from 2.5 to 3.5
    walker->Speed = {3, 0, 0};
    Play(0.6);  // the capsule reaches x = 2.5 at 0.67 s
    EXPECT_EQ(heroLog->Count("Coin"), 0);
    EXPECT_EQ(coin.Count("Hero"), 0);
    Play(0.15);
    EXPECT_EQ(heroLog->Count("Coin"), 1);
    EXPECT_EQ(coin.Count("Hero"), 1);
    EXPECT_TRUE(heroLog->Entries.back().Trigger);
    EXPECT_EQ(heroLog->Entries.back().Tag, "Pickable");
    EXPECT_EQ(coin.Entries.back().Tag, "Player");

    // After 1.75 s in all the centre is at x = 5.25 and its back at 4.75, clear of the far face at
    // 3.5.
    Play(1.0);  // through it and out (at 1.33 s)
    EXPECT_EQ(heroLog->Count("Coin"), 1);
    walker->Speed = {-3, 0, 0};
    // 1.5 units back puts the centre at 3.75 and the leading edge at 3.25, inside again, so a
    // second entry counts.
    Play(0.5);  // back into it
    EXPECT_EQ(heroLog->Count("Coin"), 2);
    EXPECT_EQ(coin.Count("Hero"), 2);
    walker->Speed = {0, 0, 0};
    Play(1);  // standing inside
    EXPECT_EQ(heroLog->Count("Coin"), 2);
}

TEST_F(PhysicsContacts, ACollisionStartsOnceWithTheOtherTagAndTheContactPoints) {
    engine::Rigidbody& crate = Crate("Crate", {1, 3, 2});
    auto* crateLog = crate.Owner().AddComponent<ContactRecorder>();
    // Both sides of a collision are told, each with the other's name and tag, so the ground
    // records too.
    auto* groundLog = engine.Find("Ground")->AddComponent<ContactRecorder>();
    Run(1.0);  // lands at 0.64 s
    ASSERT_EQ(crateLog->Count("Ground"), 1);
    const ContactRecorder::Entry& e = crateLog->Entries[0];
    EXPECT_FALSE(e.Trigger);
    EXPECT_EQ(e.Tag, "Ground");
    EXPECT_GE(e.PointCount, 1);
    EXPECT_NEAR(e.Point.y, 0.0f, 0.08f);  // between the surfaces, which overlap a little at the impact
    // The crate's half width of 0.5 around x = 1, plus a little slack, bounds where a contact
    // point can lie.
    EXPECT_NEAR(e.Point.x, 1.0f, 0.51f);
    EXPECT_NEAR(e.Point.z, 2.0f, 0.51f);
    EXPECT_NEAR(e.Normal.y, 1.0f, 1e-3f);  // towards the receiver
    ASSERT_EQ(groundLog->Count("Crate"), 1);
    EXPECT_EQ(groundLog->Entries[0].Tag, "WoodenBox");
    EXPECT_NEAR(groundLog->Entries[0].Normal.y, -1.0f, 1e-3f);

    Run(3);  // resting: no new start
    EXPECT_EQ(crateLog->Count("Ground"), 1);
    EXPECT_EQ(groundLog->Count("Crate"), 1);
}

TEST_F(PhysicsContacts, TheControllerTouchingASolidReportsACollisionOnBoth) {
    AddHero();
    engine::BoxCollider& trap = Box(engine, "Spikes", {3, 0.5f, 0}, {1, 1, 4});
    trap.Owner().Tag = "Traps";
    auto* trapLog = trap.Owner().AddComponent<ContactRecorder>();
    walker->Speed = {3, 0, 0};
    // The hero's front is then at x = 2.0, half a unit short of the trap's face at 2.5.
    Play(0.5);
    EXPECT_EQ(heroLog->Count("Spikes"), 0);
    EXPECT_EQ(heroLog->Count("Ground"), 1);  // standing on it from the first frames
    Play(0.3);                               // at the trap at 0.64 s
    ASSERT_EQ(heroLog->Count("Spikes"), 1);
    EXPECT_FALSE(heroLog->Entries.back().Trigger);
    EXPECT_EQ(heroLog->Entries.back().Tag, "Traps");
    EXPECT_NEAR(heroLog->Entries.back().Normal.x, -1.0f, 1e-3f);
    ASSERT_EQ(trapLog->Count("Hero"), 1);
    EXPECT_EQ(trapLog->Entries.back().Tag, "Player");
    Play(1);  // still pushing against it
    EXPECT_EQ(heroLog->Count("Spikes"), 1);
    EXPECT_EQ(heroLog->Count("Ground"), 1);
}

TEST_F(PhysicsContacts, AHiddenObjectGetsNoContactsUntilShownAgain) {
    AddHero();
    // Spans x from 1.5 to 4.5; the hero stops at 3.6, well within it, while it is hidden.
    ContactRecorder& lava = Trigger("Lava", "Lava", {3, 0.5f, 0}, {3, 1, 4});
    lava.Owner().SetActive(false);
    walker->Speed = {3, 0, 0};
    Play(1.2);
    walker->Speed = {0, 0, 0};
    Play(0.5);
    EXPECT_EQ(heroLog->Count("Lava"), 0);
    EXPECT_EQ(lava.Count("Hero"), 0);

    lava.Owner().SetActive(true);  // shown around the hero standing in it
    // Two frames make 0.033 s, enough for at least one physics step of 0.02 s to find the overlap.
    Play(kFrame * 2);
    EXPECT_EQ(heroLog->Count("Lava"), 1);
    EXPECT_EQ(lava.Count("Hero"), 1);
}

TEST_F(PhysicsContacts, AReceiverHiddenByAHandlerGetsNoFurtherContacts) {
    AddHero();
    heroLog->HideSelfOnContact = true;  // as a death does
    ContactRecorder& lava = Trigger("Lava", "Lava", {3, 1, 0});
    // Has the same near face at x = 2.5 as the lava and is shifted only 0.2 along z, so the
    // capsule meets both in one step.
    ContactRecorder& coin = Trigger("Coin", "Pickable", {3, 1, 0.2f});
    walker->Speed = {3, 0, 0};
    Play(1);
    EXPECT_FALSE(hero->Owner().ActiveInHierarchy());
    EXPECT_EQ(heroLog->Entries.size(), 1u);  // it touched both in one step
    // Which side of a pair is told first is left open: one trigger may hear of the hero before it
    // hides, but the second pair must reach nobody.
    EXPECT_LE(lava.Entries.size() + coin.Entries.size(), 1u);
}

TEST_F(PhysicsContacts, TheHeroVolumesReportAgainstACrateButNotAgainstTheHeroOrTheLevel) {
    // A solid attack box must report just as a trigger one does; the second round plays 10 units
    // further along z.
    for (const bool trigger : {false, true}) {
        SCOPED_TRACE(trigger);
        AddHero({0, 0, 10 * trigger});
        // Spans z from 0.25 to 1.75 in front of the hero, so it overlaps both the hero's own
        // capsule, which reaches 0.5, and the crate, whose near face is at 1.4.
        auto& box = Spawn<engine::BoxCollider>(
            engine, "AttackBox", {0, 1, 1},
            [&](engine::BoxCollider& b) {
                b.Size = {1.5f, 1.5f, 1.5f};
                b.IsTrigger = trigger;
            },
            &hero->Owner());
        box.Owner().SetActive(false);
        auto* boxLog = box.Owner().AddComponent<ContactRecorder>();
        engine::Rigidbody& crate = Crate("Crate", {0, 0.5f, 10 * trigger + 1.9f});
        Play(0.5);
        EXPECT_EQ(boxLog->Entries.size(), 0u);

        box.Owner().SetActive(true);  // a punch
        Play(0.2);
        // One entry, from the crate: the overlap with the hero is there as well and must not add a
        // second.
        ASSERT_EQ(boxLog->Entries.size(), 1u);
        EXPECT_EQ(boxLog->Entries[0].Trigger, trigger);
        EXPECT_EQ(boxLog->Entries[0].Tag, "WoodenBox");
        engine.Destroy(hero->Owner());
        engine.Destroy(crate.Owner());
        // Lets the destruction go through before the next round spawns objects of the same names.
        Frame();
    }
}

TEST_F(PhysicsContacts, CratesAndLooseBodiesReportAgainstEachOther) {
    engine::Rigidbody& crate = Crate("Crate", {0, 0.5f, 0});
    // Its lower face is at 2.5 and the crate's top at 1, so it falls 1.5 units, which takes about
    // 0.55 s.
    engine::Rigidbody& loose = Crate("Barrel", {0.2f, 3, 0});
    loose.Owner().Tag = "Untagged";
    auto* crateLog = crate.Owner().AddComponent<ContactRecorder>();
    auto* looseLog = loose.Owner().AddComponent<ContactRecorder>();
    Run(1.5);
    EXPECT_EQ(crateLog->Count("Barrel"), 1);
    EXPECT_EQ(looseLog->Count("Crate"), 1);
    EXPECT_EQ(looseLog->Entries[0].Tag, "WoodenBox");
}

// Contacts arrive after the frame's physics steps and before its Update, all together.
class UpdateLog : public engine::Behaviour {
    ENGINE_BEHAVIOUR(UpdateLog)
public:
    // Must be set before the first Update, which writes through it unchecked; the test does so
    // while the object is still asleep.
    std::vector<std::string>* Log = nullptr;
    void Update() override { Log->push_back("update " + std::to_string(GetTime().FrameCount)); }
    void OnTriggerEnter(engine::Object& other) override {
        Log->push_back("trigger " + other.Name + " " + std::to_string(GetTime().FrameCount));
    }
};

TEST_F(PhysicsContacts, ContactsArriveBeforeUpdateOfTheFrameWhoseStepsFoundThem) {
    std::vector<std::string> log;
    auto& sensor = Spawn<engine::SphereCollider>(engine, "Sensor", {0, 3, 0}, [&](engine::SphereCollider& s) {
        s.IsTrigger = true;
        s.Owner().AddComponent<engine::Rigidbody>();
        s.Owner().AddComponent<UpdateLog>()->Log = &log;
    });
    // The two bars lie evenly on either side of the ball's path, at z = -0.3 and 0.3, so one step
    // finds both.
    Box(engine, "A", {0, 1, -0.3f}, {1, 0.2f, 0.2f});
    Box(engine, "B", {0, 1, 0.3f}, {1, 0.2f, 0.2f});
    Run(1.0, kFrame);  // the ball reaches the bars at 0.45 s
    // Neither the bars nor the ground hold a trigger up: from y = 3 it falls about 4.9 in a
    // second.
    ASSERT_LT(sensor.Owner().Position().y, 0.0f);
    std::vector<std::string> contacts;
    std::size_t firstTrigger = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        // The ball passes into the ground too, and that entry must not be counted. Which bar comes
        // first is left open.
        if (log[i].rfind("trigger A", 0) == 0 || log[i].rfind("trigger B", 0) == 0) {
            if (contacts.empty()) firstTrigger = i;
            contacts.push_back(log[i]);
        }
    }
    ASSERT_EQ(contacts.size(), 2u);
    // Takes the number after the last space: "trigger A 27" gives "27".
    const std::string frame = contacts[0].substr(contacts[0].rfind(' ') + 1);
    EXPECT_EQ(contacts[1].substr(contacts[1].rfind(' ') + 1), frame);  // both found in one step
    ASSERT_GT(firstTrigger, 0u);
    // The neighbours in the log pin the order: the previous frame's Update, both contacts, then
    // this frame's Update.
    EXPECT_EQ(log[firstTrigger - 1], "update " + std::to_string(std::stoll(frame) - 1));
    EXPECT_EQ(log[firstTrigger + 1], contacts[1]);
    EXPECT_EQ(log[firstTrigger + 2], "update " + frame);
}

}  // namespace
