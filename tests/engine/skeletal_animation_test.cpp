/*
 * Checks skeletal animation from single clips up to an animator driving a mesh. A clip writes
 * joint transforms over a pose that starts as the skeleton's rest pose, that pose becomes skinning
 * matrices, and a small helper applies these to vertices so the results can be compared with
 * positions worked out by hand. The animator tests run the same path through the engine: states
 * choose clips, a transition blends two poses, and the outcome arrives at a mesh renderer on a
 * child object.
 */
#include "engine/animation/skeleton.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

// Degrees the joint is turned about +z.
float TurnAboutZ(const engine::JointTransform& j) {
    // A turn by an angle about z has z = sin(angle / 2) and w = cos(angle / 2), so atan2 gives
    // half the angle. For 90 degrees both are about 0.707: atan2 gives 45, doubled to 90. The
    // result means nothing for a turn about another axis.
    return glm::degrees(2.0f * std::atan2(j.Rotation.z, j.Rotation.w));
}

// Where the skinning matrices put a bind-pose vertex of the mesh (before the world matrix).
host::Float3 Skinned(const host::MeshData& mesh, std::span<const host::Mat4> pose, std::size_t vertex) {
    const host::Float3 p = mesh.Positions[vertex];
    const float w[4] = {mesh.Weights[vertex].X, mesh.Weights[vertex].Y, mesh.Weights[vertex].Z,
                        mesh.Weights[vertex].W};
    host::Float3 out;
    for (int k = 0; k < 4; ++k) {
        // An unused slot adds nothing, and skipping it means its joint number is never used as an
        // index.
        if (w[k] == 0) continue;
        const host::Mat4& m = pose[mesh.Joints[vertex][static_cast<std::size_t>(k)]];
        // Row first, then column: column 3 holds the translation, added whole because a position
        // has an implied fourth coordinate of 1.
        out.X += w[k] * (m(0, 0) * p.X + m(0, 1) * p.Y + m(0, 2) * p.Z + m(0, 3));
        out.Y += w[k] * (m(1, 0) * p.X + m(1, 1) * p.Y + m(1, 2) * p.Z + m(1, 3));
        out.Z += w[k] * (m(2, 0) * p.X + m(2, 1) * p.Y + m(2, 2) * p.Z + m(2, 3));
    }
    return out;
}

class SkeletalClipTest : public ::testing::Test {
protected:
    SkeletalClipTest() : store(kFixtures) {
        std::string error;
        model = store.Get<engine::Model>("models/two_bone.glb", error);
        EXPECT_TRUE(model) << error;
    }
    engine::AssetStore store;
    std::shared_ptr<engine::Model> model;
};

TEST_F(SkeletalClipTest, SamplesBetweenKeysAndHoldsTheEndsOutsideThem) {
    const engine::SkeletalClip& bend = *model->FindClip("Bend");
    // The clip turns 90 degrees in one second, so 0.5 gives 45. Times -1 and 3 lie outside the
    // keys and take the nearest end, neither extrapolating nor wrapping.
    const struct { float time, degrees; } cases[] = {{-1, 0}, {0, 0}, {0.5f, 45}, {1, 90}, {3, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Reset for each case: Sample leaves channels the clip lacks as they are, so the pose must
        // already hold the rest values.
        std::vector<engine::JointTransform> pose = model->Skeleton.Rest;
        bend.Sample(c.time, pose);
        EXPECT_NEAR(TurnAboutZ(pose[1]), c.degrees, 0.01f);
        EXPECT_FLOAT_EQ(pose[1].Translation.y, 1);  // not animated: the rest pose's
        EXPECT_FLOAT_EQ(pose[0].Translation.y, 0);
    }
}

TEST_F(SkeletalClipTest, SkinMatricesCarryTheBindPoseToThePosedPlace) {
    const host::MeshData& strip = *model->FindMesh("Strip");
    std::vector<engine::JointTransform> pose = model->Skeleton.Rest;
    std::vector<glm::mat4> scratch(2);
    std::vector<host::Mat4> skin(2);
    engine::SkinMatrices(model->Skeleton, pose, scratch, skin);
    for (std::size_t v = 0; v < strip.Positions.size(); ++v) {  // the rest pose is the bind pose
        const host::Float3 p = Skinned(strip, skin, v);
        EXPECT_NEAR(p.X, strip.Positions[v].X, 1e-5f);
        EXPECT_NEAR(p.Y, strip.Positions[v].Y, 1e-5f);
    }
    model->FindClip("Bend")->Sample(1, pose);
    engine::SkinMatrices(model->Skeleton, pose, scratch, skin);
    // The top right vertex (0.25, 2) turns 90 degrees about the tip joint at (0, 1): to (-1, 1.25).
    const host::Float3 top = Skinned(strip, skin, 5);
    // Seen from the joint the vertex is at (0.25, 1); a quarter turn makes that (-1, 0.25), and
    // adding (0, 1) back gives the expected place.
    EXPECT_NEAR(top.X, -1, 1e-5f);
    EXPECT_NEAR(top.Y, 1.25f, 1e-5f);
    // The bottom ring stays with the root.
    EXPECT_NEAR(Skinned(strip, skin, 1).X, 0.25f, 1e-5f);
}

TEST(SkeletalBlend, TakesTheShortArcAndClampsTheWeight) {
    engine::JointTransform a, b;
    b.Translation = {2, 0, 0};
    b.Rotation = glm::angleAxis(glm::radians(90.0f), engine::Vec3(0, 0, 1));
    const engine::JointTransform half = engine::Blend(a, b, 0.5f);
    EXPECT_FLOAT_EQ(half.Translation.x, 1);
    EXPECT_NEAR(TurnAboutZ(half), 45, 1e-3f);
    // The same turn written as the opposite quaternion blends the same way.
    engine::JointTransform flipped = b;
    // q and -q are the same rotation, but blending their components straight from the identity
    // towards -q would go the long way round. Blend has to change the sign when the two point
    // apart.
    flipped.Rotation = -b.Rotation;
    EXPECT_NEAR(TurnAboutZ(engine::Blend(a, flipped, 0.5f)), 45, 1e-3f);
    // Without the clamp, weights 2 and -1 would give 4 and -2.
    EXPECT_FLOAT_EQ(engine::Blend(a, b, 2).Translation.x, 2);
    EXPECT_FLOAT_EQ(engine::Blend(a, b, -1).Translation.x, 0);
}

// Records the events its animator fires.
class Marker final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Marker)
public:
    // Ties the name to the method, so that the event in the controller's JSON can call it by its
    // string.
    static void Describe(engine::ClassBuilder<Marker>& c) { c.Operation("Mark", &Marker::Mark); }
    // Keeps the time in the state, not just a count, so the test can check when the event fired.
    void Mark() { Marks.push_back(Owner().GetComponent<engine::Animator>()->StateTime()); }
    std::vector<float> Marks;
};

// "Rest" plays Lift (the root rises one unit over two seconds) and loops; "Bent" plays Bend. Into Bent
// the pose blends over half a second; back out it cuts.
constexpr const char* kStrip = R"({
    "parameters": [{"name": "Bend", "type": "bool"}],
    "defaultState": "Rest",
    "states": [{"name": "Rest", "length": 2, "looping": true, "clip": "Lift"},
               {"name": "Bent", "length": 1, "clip": "Bend", "events": [{"time": 0.5, "function": "Mark"}]}],
    "transitions": [{"from": "Rest", "to": "Bent", "conditions": [{"bool": "Bend", "is": true}], "duration": 0.5},
                    {"from": "Bent", "to": "Rest", "conditions": [{"bool": "Bend", "is": false}]}]
})";

class AnimatorPoseTest : public testing_support::ContentFixture {
protected:
    AnimatorPoseTest() {
        engine.Classes().Add<Marker>();
        // The engine loads from the test's own content folder, so the model is copied in from the
        // built fixtures.
        std::filesystem::create_directories(content.Dir() / "models");
        std::filesystem::copy_file(kFixtures / "models/two_bone.glb", content.Dir() / "models/two_bone.glb");
        content.Write("animation/Strip.json", kStrip);
        hero = &engine.CreateObject("Hero");
        marker = hero->AddComponent<Marker>();
        // The animator sits on Hero and the renderer on its child, so the pose has to find its way
        // down the hierarchy.
        engine::Object& body = engine.CreateObject("Body", hero);
        renderer = body.AddComponent<engine::MeshRenderer>();
        renderer->Mesh = "models/two_bone.glb#Strip";
        std::string error;
        animator = hero->AddComponent<engine::Animator>();
        animator->SetModel(engine.Assets().Get<engine::Model>("models/two_bone.glb", error));
        animator->SetController(engine.Assets().Get<engine::AnimatorController>("Strip", error));
        EXPECT_TRUE(animator->GetModel() && animator->Controller()) << error;
    }
    float RootHeight() const { return animator->LocalPose()[0].Translation.y; }
    float TipTurn() const { return TurnAboutZ(animator->LocalPose()[1]); }

    engine::Object* hero = nullptr;
    Marker* marker = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(AnimatorPoseTest, AStatePlaysItsClipAndThePoseReachesTheMeshRenderer) {
    Run(1.0);
    // Taken from the animator and not assumed to be 1, so the test doesn't depend on which frame
    // the state began in.
    const float t = animator->StateTime();
    ASSERT_GT(t, 0.5f);
    EXPECT_NEAR(RootHeight(), t / 2, 1e-5f);
    ASSERT_EQ(renderer->Pose().size(), 2u);
    EXPECT_NEAR(renderer->Pose()[0](1, 3), t / 2, 1e-5f);  // the root's skinning matrix lifts
    // Looping: past the clip's end the state starts the clip again.
    Run(2.0);
    EXPECT_NEAR(RootHeight(), std::fmod(animator->StateTime(), 2.0f) / 2, 1e-5f);
}

TEST_F(AnimatorPoseTest, ATransitionBlendsOverItsDurationWhileTheOldStatePlaysOn) {
    Run(0.5);
    const float restBefore = animator->StateTime();
    animator->SetBool("Bend", true);
    Frame();  // taken at the start of this frame's step: the blend starts from the pose Rest left
    ASSERT_EQ(animator->CurrentStateName(), "Bent");
    EXPECT_NEAR(RootHeight(), restBefore / 2, 1e-5f);
    EXPECT_NEAR(TipTurn(), 0, 1e-3f);
    Frame();
    Frame();  // a quarter second into the blend: halfway between Rest playing on and Bent
    const float bentTime = animator->StateTime();
    // The weight is 0.25 / 0.5 = 0.5, and at 0.25 seconds Bend alone stands at 22.5 degrees, so
    // the tip shows 11.25.
    EXPECT_NEAR(TipTurn(), 0.5f * 90 * bentTime, 1e-3f);
    // Rest advanced two more steps after the switch. Had it been at 0.5, it would now be at 0.75
    // with a height of 0.375, of which half remains: 0.1875.
    EXPECT_NEAR(RootHeight(), 0.5f * (restBefore + 2 * kStep) / 2, 1e-5f);  // Bent leaves the root at rest
    Frame();
    Frame();  // the blend is over: Bend's pose alone
    // Half a second has passed, the full duration, so Rest no longer has a share: 90 * 0.5 = 45
    // degrees.
    EXPECT_NEAR(TipTurn(), 90 * animator->StateTime(), 1e-3f);
    EXPECT_NEAR(RootHeight(), 0, 1e-6f);
    // Events fire at their key frames as before.
    EXPECT_EQ(marker->Marks, (std::vector<float>{0.5f}));
    // The way back has no duration: it cuts.
    animator->SetBool("Bend", false);
    Frame();
    EXPECT_NEAR(TipTurn(), 0, 1e-3f);
}

TEST_F(AnimatorPoseTest, AClipTheModelLacksIsReportedOnceAndLeavesTheRestPose) {
    content.Write("animation/Lacking.json", R"({"defaultState": "Wave",
        "states": [{"name": "Wave", "length": 1, "looping": true, "clip": "Wave"}]})");
    std::string error;
    animator->SetController(engine.Assets().Get<engine::AnimatorController>("Lacking", error));
    Run(0.5);
    // The state is evaluated in several frames, so a count of one proves the message isn't
    // repeated in each.
    EXPECT_EQ(host.Log.Count("model \"models/two_bone.glb\" has no clip \"Wave\" for state \"Wave\""), 1u);
    EXPECT_FLOAT_EQ(RootHeight(), 0);
    EXPECT_FLOAT_EQ(animator->LocalPose()[1].Translation.y, 1);
    EXPECT_EQ(renderer->Pose().size(), 2u);
}

TEST(AnimatorControllerClips, ReadsClipsAndBlendDurationsAndRefusesBadOnes) {
    std::string error;
    const auto good =
        engine::AnimatorController::FromJson(engine::Json::parse(kStrip), "Strip", "Strip.json", error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->Layers[0].States[0].Clip, "Lift");
    EXPECT_FLOAT_EQ(good->Layers[0].Transitions[0].Duration, 0.5f);
    EXPECT_FLOAT_EQ(good->Layers[0].Transitions[1].Duration, 0);
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"defaultState": "A", "states": [{"name": "A", "length": 1, "clip": 3}]})",
         "\"clip\" must name a clip"},
        {R"({"defaultState": "A", "states": [{"name": "A", "length": 1}, {"name": "B", "length": 1}],
             "transitions": [{"from": "A", "to": "B", "exitTime": 1, "duration": -1}]})",
         "\"duration\" must not be negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_FALSE(
            engine::AnimatorController::FromJson(engine::Json::parse(c.json), "Bad", "Bad.json", error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
