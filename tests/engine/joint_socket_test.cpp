#include <filesystem>
#include <source_location>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/animation/joint_socket.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

// Objects that ride on a joint of a skinned mesh (a cap on a head), on the two-bone strip of the fixtures:
// Root at the origin, Tip one unit above it; clip "Lift" raises Root by t / 2, clip "Bend" turns Tip about
// +z by 90 t degrees.
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

constexpr const char* kStrip = R"({
    "parameters": [{"name": "Bend", "type": "bool"}],
    "defaultState": "Rest",
    "states": [{"name": "Rest", "length": 2, "looping": true, "clip": "Lift"},
               {"name": "Bent", "length": 1, "clip": "Bend"}],
    "transitions": [{"from": "Rest", "to": "Bent", "conditions": [{"bool": "Bend", "is": true}]}]
})";

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-4f,
                std::source_location at = std::source_location::current()) {
    SCOPED_TRACE(testing::Message() << "checked at line " << at.line());
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Where the renderer draws a point of the bind pose that the joint carries whole: its object's transform
// after the joint's skinning matrix.
engine::Vec3 Drawn(const engine::MeshRenderer& renderer, int joint, engine::Vec3 bindPoint) {
    const host::Mat4& m = renderer.Pose().at(static_cast<std::size_t>(joint));
    const engine::Vec3 posed(m(0, 0) * bindPoint.x + m(0, 1) * bindPoint.y + m(0, 2) * bindPoint.z + m(0, 3),
                             m(1, 0) * bindPoint.x + m(1, 1) * bindPoint.y + m(1, 2) * bindPoint.z + m(1, 3),
                             m(2, 0) * bindPoint.x + m(2, 1) * bindPoint.y + m(2, 2) * bindPoint.z + m(2, 3));
    return renderer.Owner().TransformPoint(posed);
}

class JointSocketTest : public testing_support::ContentFixture {
protected:
    JointSocketTest() {
        std::filesystem::create_directories(content.Dir() / "models");
        std::filesystem::copy_file(kFixtures / "models/two_bone.glb", content.Dir() / "models/two_bone.glb");
        content.Write("animation/Strip.json", kStrip);
        // The hero turned and moved; its body drawn a little lower, turned again and twice the size.
        hero = &engine.CreateObject("Hero");
        hero->SetPosition({3, 0, -2});
        hero->SetRotation(glm::angleAxis(glm::radians(90.0f), engine::Vec3(0, 1, 0)));
        engine::Object& body = engine.CreateObject("Body", hero);
        body.SetLocalPosition({0, -0.5f, 0});
        body.SetLocalRotation(glm::angleAxis(glm::radians(30.0f), engine::Vec3(1, 0, 0)));
        body.SetLocalScale(2);
        renderer = body.AddComponent<engine::MeshRenderer>();
        renderer->Mesh = "models/two_bone.glb#Strip";
        std::string error;
        animator = hero->AddComponent<engine::Animator>();
        animator->SetModel(engine.Assets().Get<engine::Model>("models/two_bone.glb", error));
        animator->SetController(engine.Assets().Get<engine::AnimatorController>("Strip", error));
        EXPECT_TRUE(animator->GetModel() && animator->Controller()) << error;
        // The holder under the hero, a cap half a unit out along the tip's x.
        engine::Object& holder = engine.CreateObject("Holder", hero);
        holder.SetLocalScale(0.5f);
        socket = &engine.CreateObject("Socket", &holder);
        follower = socket->AddComponent<engine::JointSocket>();
        follower->Skin = renderer;
        follower->Joint = "Tip";
        cap = &engine.CreateObject("Cap", socket);
        cap->SetLocalPosition({0.5f, 0, 0});
    }

    engine::Object* hero = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    engine::Animator* animator = nullptr;
    engine::Object* socket = nullptr;
    engine::JointSocket* follower = nullptr;
    engine::Object* cap = nullptr;
};

TEST_F(JointSocketTest, WhatHangsOnTheJointIsWhereTheSkinnedMeshDrawsTheJointInTheSameFrame) {
    constexpr int kTip = 1;
    const engine::Vec3 tipAtBind(0, 1, 0);
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 6) animator->SetBool("Bend", true);
        Frame();
        ASSERT_EQ(renderer->Pose().size(), 2u);
        // The socket on the joint, with the body's turn and scale on top of the joint's own.
        ExpectNear(socket->Position(), Drawn(*renderer, kTip, tipAtBind));
        ExpectNear(cap->Position(), Drawn(*renderer, kTip, tipAtBind + engine::Vec3(0.5f, 0, 0)));
        EXPECT_NEAR(socket->WorldScale(), 2, 1e-5f);
        const engine::Vec3 tipUp =
            Drawn(*renderer, kTip, tipAtBind + engine::Vec3(0, 1, 0)) - Drawn(*renderer, kTip, tipAtBind);
        ExpectNear(socket->Up() * 2.0f, tipUp);
    }
    // Both clips really moved the joint: the root rose, then the tip turned.
    EXPECT_EQ(animator->CurrentStateName(), "Bent");
    EXPECT_GT(glm::angle(socket->Rotation() * glm::inverse(renderer->Owner().Rotation())),
              glm::radians(30.0f));
}

TEST_F(JointSocketTest, WithoutAPoseOrWithAJointTheModelLacksTheObjectStaysWhereItIs) {
    socket->SetLocalPosition({0.25f, 0.5f, 0});
    const engine::Vec3 laidOut = socket->Position();

    follower->Joint = "Antenna";
    Run(0.5);
    ExpectNear(socket->Position(), laidOut);
    EXPECT_EQ(
        host.Log.Count("JointSocket of 'Hero/Holder/Socket': model \"models/two_bone.glb\" has no joint "
                       "\"Antenna\""),
        1u);

    // Named again rightly, it finds the joint at once.
    follower->Joint = "Tip";
    Frame();
    ExpectNear(socket->Position(), Drawn(*renderer, 1, {0, 1, 0}));

    // No skin, and a skin with no animator above it: nothing moves, nothing is logged.
    socket->SetLocalPosition({0.25f, 0.5f, 0});
    follower->Skin = nullptr;
    EXPECT_FALSE(follower->Follow());
    engine::Object& loose = engine.CreateObject("Loose");
    follower->Skin = loose.AddComponent<engine::MeshRenderer>();
    EXPECT_FALSE(follower->Follow());
    ExpectNear(socket->Position(), laidOut);
    Frame();
    ExpectNear(socket->Position(), laidOut);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Warning), 1u);
}

TEST_F(JointSocketTest, IsLaidOutByTheSkinsPathAndTheJointsName) {
    content.Prefab("Rider", R"({"objects": [{"name": "Rider", "children": [
        {"name": "Body", "components": [{"type": "MeshRenderer", "fields": {"Mesh": "models/two_bone.glb#Strip"}}]},
        {"name": "Holder", "components": [{"type": "JointSocket", "fields": {"Skin": "Rider/Body", "Joint": "Tip"}}]}],
        "components": [{"type": "Animator", "fields": {"Controller": "Strip", "Model": "models/two_bone.glb"}}]}]})");
    // A second copy under another name follows its own skin, not the first copy's.
    content.Scene("Ride", R"({"objects": [{"prefab": "Rider", "position": [1, 0, 0]},
        {"prefab": "Rider", "name": "Second", "position": [-2, 0, 3]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Ride"));
    Run(1.0);
    for (const auto& [name, at] :
         {std::pair{"Rider", engine::Vec3(1, 0, 0)}, std::pair{"Second", engine::Vec3(-2, 0, 3)}}) {
        SCOPED_TRACE(name);
        engine::Object* holder = engine.Find(std::string(name) + "/Holder");
        ASSERT_NE(holder, nullptr);
        // Lift has raised the root by half the state's time; the tip stands one above it.
        const float t = engine.Find(name)->GetComponent<engine::Animator>()->StateTime();
        ExpectNear(holder->Position(), at + engine::Vec3(0, 1 + t / 2, 0));
    }
}

}  // namespace
