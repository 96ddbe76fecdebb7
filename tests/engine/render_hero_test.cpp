#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/animation/skeleton.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/physics/character_controller.hpp"
#include "support/engine_fixture.hpp"
#include "support/level_scene.hpp"

// The game's hero, from its own prefab and model, as the render stage draws it.
namespace {

// The game manager, a floor with its top at y = 0, a camera behind the hero looking along +z, and the
// hero's prefab at the origin.
constexpr std::string_view kFloor = R"({"name": "Floor", "position": [0, -0.5, 0],
    "components": [{"type": "BoxCollider", "fields": {"Size": [40, 1, 40]}}]})";
constexpr std::string_view kCamera =
    R"({"name": "Camera", "position": [0, 2, -6], "components": [{"type": "Camera"}]})";
constexpr std::string_view kHero = R"({"prefab": "Hero", "name": "Hero"})";

class RenderHeroTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    RenderHeroTest() : GameFixture(content.Dir()) {
        for (const char* file : {"prefabs/Hero.json", "models/hero.glb", "animation/HeroBareHand.json",
                                 "animation/HeroWeapon.json", "prefabs/Bullet.json", "prefabs/BigBomb.json",
                                 "prefabs/SpiderProp.json", "prefabs/WoodHit.json", "data/GameData.json"}) {
            content.CopyFromGame(file);
        }
        namespace level = testing_support::level_scene;
        content.Scene("Level", level::Scene({level::kGameManager, kFloor, kCamera, kHero}));
    }

    bool Load() {
        if (!engine.LoadSceneNow("Level")) return false;
        hero = engine.Find("Hero");
        if (!hero) return false;
        animator = hero->GetComponent<engine::Animator>();
        body = engine.Find("Hero/Model") ? engine.Find("Hero/Model")->GetComponent<engine::MeshRenderer>()
                                         : nullptr;
        return animator && body;
    }

    // The skinning matrices the model's clip gives at `time` on its own, from the rest pose.
    std::vector<host::Mat4> ClipPose(const std::string& clipName, float time) const {
        const engine::Model& model = *animator->GetModel();
        const engine::SkeletalClip* clip = model.FindClip(clipName);
        EXPECT_NE(clip, nullptr) << clipName;
        std::vector<engine::JointTransform> local = model.Skeleton.Rest;
        std::vector<glm::mat4> models(local.size());
        std::vector<host::Mat4> pose(local.size());
        if (clip) clip->Sample(std::fmod(time, clip->Duration), local);
        engine::SkinMatrices(model.Skeleton, local, models, pose);
        return pose;
    }

    static float Difference(const host::Mat4& a, const host::Mat4& b) {
        float most = 0;
        for (std::size_t k = 0; k < 16; ++k) most = std::max(most, std::fabs(a.M[k] - b.M[k]));
        return most;
    }

    engine::Object* hero = nullptr;
    engine::Animator* animator = nullptr;
    engine::MeshRenderer* body = nullptr;
};

TEST_F(RenderHeroTest, TheRunningHeroIsDrawnInThePoseOfItsRunClipAtTheStatesTime) {
    ASSERT_TRUE(Load());
    // The stick pushed forward: the hero's own controller runs it and steers its animator.
    const auto push = [&] {
        host.Input.SetAxis("Vertical", 1);
        host.Input.BeginFrame();
        Frame();
    };
    for (int frame = 0; frame < 8 && animator->CurrentStateName() != "Move"; ++frame) push();
    ASSERT_EQ(animator->CurrentStateName(), "Move");
    for (int frame = 0; frame < 9; ++frame) {
        SCOPED_TRACE(frame);
        push();
        ASSERT_EQ(animator->CurrentStateName(), "Move");
        const host::MeshDraw* draw = host.Renderer.MeshOf(body);
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->Mesh->Name, "models/hero.glb#Hero");
        // Drawn where the running hero is now.
        EXPECT_NEAR(draw->World(0, 3), hero->Position().x, 1e-5f);
        EXPECT_NEAR(draw->World(2, 3), hero->Position().z, 1e-5f);
        ASSERT_TRUE(draw->Mesh->Skinned());
        // Its flat colours come with it, one material per primitive.
        EXPECT_EQ(draw->Materials.Count, draw->Mesh->Primitives.size());
        EXPECT_GT(draw->Materials.Count, 1u);

        const auto pose = host.Renderer.Last().PoseOf(*draw);
        const std::vector<host::Mat4> expected = ClipPose("Run", animator->StateTime());
        ASSERT_EQ(pose.size(), expected.size());
        float fromBind = 0;
        for (std::size_t j = 0; j < pose.size(); ++j) {
            SCOPED_TRACE(j);
            EXPECT_LT(Difference(pose[j], expected[j]), 1e-4f);
            fromBind = std::max(fromBind, Difference(pose[j], host::Mat4{}));
        }
        // In the bind pose every skinning matrix is the identity; a run moves the limbs well away.
        EXPECT_GT(fromBind, 0.1f);
    }
    // The pose changes from frame to frame: the clip plays on.
    const auto before = host.Renderer.Last().PoseOf(*host.Renderer.MeshOf(body));
    const std::vector<host::Mat4> last(before.begin(), before.end());
    push();
    const auto after = host.Renderer.Last().PoseOf(*host.Renderer.MeshOf(body));
    ASSERT_EQ(after.size(), last.size());
    float moved = 0;
    for (std::size_t j = 0; j < last.size(); ++j) moved = std::max(moved, Difference(after[j], last[j]));
    EXPECT_GT(moved, 0.01f);
    EXPECT_GT(hero->Position().z, 0.5f);  // it ran forward
}

TEST_F(RenderHeroTest, TheHeroStandsOnTheFloorInsideItsColliderFacingItsForward) {
    ASSERT_TRUE(Load());
    hero->SetRotation(glm::angleAxis(glm::radians(90.0f), engine::Vec3(0, 1, 0)));
    Frame();
    const host::MeshDraw* draw = host.Renderer.MeshOf(body);
    ASSERT_NE(draw, nullptr);
    // Drawn where the hero is, turned as it is: the model's +z is the hero's forward.
    const engine::Vec3 forward = hero->Forward();
    const host::Mat4& world = draw->World;
    EXPECT_NEAR(world(0, 2), forward.x, 1e-5f);
    EXPECT_NEAR(world(1, 2), forward.y, 1e-5f);
    EXPECT_NEAR(world(2, 2), forward.z, 1e-5f);
    EXPECT_NEAR(world(0, 3), hero->Position().x, 1e-5f);
    EXPECT_NEAR(world(2, 3), hero->Position().z, 1e-5f);

    // The soles on the floor, which the character controller keeps its skin width below its capsule;
    // every vertex above them inside the capsule; the eyes on the side the hero faces.
    const auto& body = *hero->GetComponent<engine::CharacterController>();
    const engine::Vec3 at = hero->Position();
    const float bottom = at.y + body.Center.y - body.Height / 2, top = bottom + body.Height;
    EXPECT_NEAR(bottom - body.SkinWidth, 0, 1e-3f);  // the controller stands on the floor
    const host::MeshData& mesh = *draw->Mesh;
    float lowest = 1e9f;
    for (const host::Float3& p : mesh.Positions) {
        const engine::Vec3 w(world(0, 0) * p.X + world(0, 1) * p.Y + world(0, 2) * p.Z + world(0, 3),
                             world(1, 0) * p.X + world(1, 1) * p.Y + world(1, 2) * p.Z + world(1, 3),
                             world(2, 0) * p.X + world(2, 1) * p.Y + world(2, 2) * p.Z + world(2, 3));
        lowest = std::min(lowest, w.y);
        ASSERT_LE(w.y, top);
        ASSERT_LE(std::hypot(w.x - at.x, w.z - at.z), body.Radius);
    }
    EXPECT_NEAR(lowest, 0, 1e-3f);
    const auto materials = host.Renderer.Last().MaterialsOf(*draw);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const auto* material = static_cast<const engine::ModelMaterial*>(materials[i].Source);
        if (!material || material->Name != "Eyes") continue;
        const host::MeshPrimitive& eyes = mesh.Primitives[i];
        for (std::uint32_t k = eyes.FirstIndex; k < eyes.FirstIndex + eyes.IndexCount; ++k) {
            const host::Float3 p = mesh.Positions[mesh.Indices[k]];
            const engine::Vec3 w(world(0, 0) * p.X + world(0, 2) * p.Z + world(0, 3), 0,
                                 world(2, 0) * p.X + world(2, 2) * p.Z + world(2, 3));
            EXPECT_GT(glm::dot(w - engine::Vec3(at.x, 0, at.z), forward), 0.1f);
        }
    }
    std::string errors;
    for (const auto& line : host.Log.Lines()) {
        if (line.Level == host::LogLevel::Error) errors += line.Message + "\n";
    }
    EXPECT_EQ(errors, "");
}

}  // namespace
