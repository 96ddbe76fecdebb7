#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/animation/skeleton.hpp"
#include "engine/assets.hpp"
#include "engine/assets/model_asset.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// The hero's model as tools/make_hero_model writes it and content/models/hero.glb holds it.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;

using testing_support::ReadBytes;

// Runs the tool with the output file as its one argument; its exit status.
int RunTool(const fs::path& output) {
    return testing_support::RunProgram(MAKE_HERO_MODEL, {output.string()});
}

host::Float3 Sub(host::Float3 a, host::Float3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
host::Float3 Cross(host::Float3 a, host::Float3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
float Dot(host::Float3 a, host::Float3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Where the skinning matrices put a bind-pose vertex of the mesh.
host::Float3 Posed(const host::MeshData& mesh, std::span<const host::Mat4> pose, std::size_t vertex) {
    const host::Float3 p = mesh.Positions[vertex];
    const float w[4] = {mesh.Weights[vertex].X, mesh.Weights[vertex].Y, mesh.Weights[vertex].Z,
                        mesh.Weights[vertex].W};
    host::Float3 out;
    for (std::size_t k = 0; k < 4; ++k) {
        if (w[k] == 0) continue;
        const host::Mat4& m = pose[mesh.Joints[vertex][k]];
        out.X += w[k] * (m(0, 0) * p.X + m(0, 1) * p.Y + m(0, 2) * p.Z + m(0, 3));
        out.Y += w[k] * (m(1, 0) * p.X + m(1, 1) * p.Y + m(1, 2) * p.Z + m(1, 3));
        out.Z += w[k] * (m(2, 0) * p.X + m(2, 1) * p.Y + m(2, 2) * p.Z + m(2, 3));
    }
    return out;
}

class HeroModelTest : public ::testing::Test {
protected:
    HeroModelTest() : store(kContent) {
        std::string error;
        model = store.Get<engine::Model>("models/hero.glb", error);
        EXPECT_TRUE(model) << error;
        if (model) mesh = model->FindMesh("Hero");
        EXPECT_NE(mesh, nullptr);
    }
    engine::AssetStore store;
    std::shared_ptr<engine::Model> model;
    const host::MeshData* mesh = nullptr;
};

TEST(HeroModelTool, WritesTheCommittedFileByteForByte) {
    testing_support::TempContent out;
    const fs::path first = out.Dir() / "first.glb", second = out.Dir() / "second.glb";
    ASSERT_EQ(RunTool(first), 0);
    ASSERT_EQ(RunTool(second), 0);
    const std::vector<std::uint8_t> fresh = ReadBytes(first);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh, ReadBytes(second));
    // Run `cmake --build <build dir> --target hero_model` after changing the tool.
    EXPECT_TRUE(fresh == ReadBytes(kContent / "models/hero.glb"))
        << "content/models/hero.glb is not what tools/make_hero_model writes";
}

TEST(HeroModelTool, RefusesAnythingButOneOutputFile) {
    testing_support::TempContent out;
    EXPECT_NE(RunTool(out.Dir()), 0) << "an output that is a folder";
    // No argument at all: the usage, and a failing status.
    EXPECT_EQ(testing_support::RunProgram(MAKE_HERO_MODEL, {}), 2);
}

TEST_F(HeroModelTest, IsASkinnedFigureOfAFewHundredTrianglesInFlatColours) {
    ASSERT_TRUE(model && mesh);
    ASSERT_TRUE(mesh->Skinned());
    const std::vector<std::string> joints = {"Hips",       "Spine",      "UpperLeg.L", "UpperLeg.R",
                                             "Head",       "UpperArm.L", "UpperArm.R", "LowerLeg.L",
                                             "LowerLeg.R", "LowerArm.L", "LowerArm.R"};
    EXPECT_EQ(model->Skeleton.JointNames, joints);
    EXPECT_EQ(mesh->JointCount(), joints.size());
    // One root; every other joint hangs below one that comes before it.
    EXPECT_EQ(std::count(mesh->JointParents.begin(), mesh->JointParents.end(), -1), 1);
    for (std::size_t j = 0; j < mesh->JointParents.size(); ++j) EXPECT_LT(mesh->JointParents[j], int(j));

    const std::size_t triangles = mesh->Indices.size() / 3;
    EXPECT_GE(triangles, 200u);
    EXPECT_LE(triangles, 1000u);
    // One primitive per flat colour, each its own material without a texture.
    ASSERT_EQ(mesh->Primitives.size(), model->Materials.size());
    std::set<std::string> names;
    for (std::size_t p = 0; p < mesh->Primitives.size(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(mesh->Primitives[p].Material, int(p));
        EXPECT_EQ(model->Materials[p].Texture, -1);
        EXPECT_EQ(model->Materials[p].BaseColor.A, 1);
        names.insert(model->Materials[p].Name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Eyes", "Shirt", "Shoes", "Skin", "Trousers"}));
    // Each vertex follows one joint whole.
    for (const host::Float4& w : mesh->Weights) EXPECT_EQ(w.X, 1);
}

TEST_F(HeroModelTest, StandsOnTheGroundInsideTheHerosCapsuleFacingForward) {
    ASSERT_TRUE(model && mesh);
    // The hero's character controller: a capsule 2 tall, of radius 0.5, from the ground up.
    EXPECT_NEAR(mesh->BoundsMin.Y, 0, 1e-5f);
    EXPECT_GT(mesh->BoundsMax.Y, 1.6f);
    EXPECT_LE(mesh->BoundsMax.Y, 2.0f);
    for (const host::Float3& p : mesh->Positions) {
        ASSERT_LE(std::hypot(p.X, p.Z), 0.5f) << p.X << ", " << p.Z;
    }
    // The eyes are on the front of the head, towards +z, and the toes reach further forward than the
    // heels reach back.
    const host::MeshPrimitive* eyes = nullptr;
    for (const host::MeshPrimitive& p : mesh->Primitives) {
        if (model->Materials[static_cast<std::size_t>(p.Material)].Name == "Eyes") eyes = &p;
    }
    ASSERT_NE(eyes, nullptr);
    for (std::uint32_t i = eyes->FirstIndex; i < eyes->FirstIndex + eyes->IndexCount; ++i) {
        EXPECT_GT(mesh->Positions[mesh->Indices[i]].Z, 0.1f);
    }
    EXPECT_GT(mesh->BoundsMax.Z, -mesh->BoundsMin.Z);
}

TEST_F(HeroModelTest, EveryTriangleIsWoundClockwiseSeenFromOutside) {
    ASSERT_TRUE(model && mesh);
    // The game's left-handed space: a front face is clockwise, so the right-handed cross product of its
    // edges points inward, against the face's normal.
    for (std::size_t t = 0; t + 2 < mesh->Indices.size(); t += 3) {
        const std::uint32_t a = mesh->Indices[t], b = mesh->Indices[t + 1], c = mesh->Indices[t + 2];
        const host::Float3 n =
            Cross(Sub(mesh->Positions[b], mesh->Positions[a]), Sub(mesh->Positions[c], mesh->Positions[a]));
        ASSERT_LT(Dot(n, mesh->Normals[a]), 0) << "triangle " << t / 3;
    }
}

TEST_F(HeroModelTest, HasAClipOfTheLengthOfEveryStateTheHerosControllersPlay) {
    ASSERT_TRUE(model && mesh);
    std::set<std::string> played;
    for (const char* controller : {"HeroBareHand", "HeroWeapon"}) {
        SCOPED_TRACE(controller);
        std::string error;
        const auto c = store.Get<engine::AnimatorController>(controller, error);
        ASSERT_TRUE(c) << error;
        for (const engine::AnimatorLayer& layer : c->Layers) {
            for (const engine::AnimatorState& state : layer.States) {
                if (state.Clip.empty()) continue;
                SCOPED_TRACE(state.Name);
                const engine::SkeletalClip* clip = model->FindClip(state.Clip);
                ASSERT_NE(clip, nullptr) << state.Clip;
                EXPECT_NEAR(clip->Duration, state.Length, 1e-5f);
                played.insert(state.Clip);
            }
        }
    }
    // Locomotion, jumping and both attack sets are played; only the death clip waits for its state.
    EXPECT_EQ(played.size() + 1, model->Clips.size());
    EXPECT_NE(model->FindClip("Die"), nullptr);
    EXPECT_EQ(played.count("Run"), 1u);
}

TEST_F(HeroModelTest, EveryClipMovesTheFigureAndKeepsItOnItsFeet) {
    ASSERT_TRUE(model && mesh);
    const engine::Skeleton& skeleton = model->Skeleton;
    std::vector<engine::JointTransform> local;
    std::vector<glm::mat4> models(skeleton.Count());
    std::vector<host::Mat4> pose(skeleton.Count());
    for (const engine::SkeletalClip& clip : model->Clips) {
        SCOPED_TRACE(clip.Name);
        ASSERT_GT(clip.Duration, 0);
        float furthest = 0;  // how far any vertex leaves its bind place
        for (int step = 0; step <= 10; ++step) {
            const float time = clip.Duration * float(step) / 10;
            local = skeleton.Rest;
            clip.Sample(time, local);
            engine::SkinMatrices(skeleton, local, models, pose);
            float lowest = 1e9f, highest = -1e9f;
            for (std::size_t v = 0; v < mesh->Positions.size(); ++v) {
                const host::Float3 p = Posed(*mesh, pose, v);
                lowest = std::min(lowest, p.Y);
                highest = std::max(highest, p.Y);
                const host::Float3 d = Sub(p, mesh->Positions[v]);
                furthest = std::max(furthest, std::sqrt(Dot(d, d)));
            }
            if (clip.Name == "Die") continue;  // falls to the ground
            SCOPED_TRACE(time);
            EXPECT_GT(lowest, -0.06f);  // the soles at most grazing the ground
            EXPECT_LT(highest, 2.3f);
        }
        EXPECT_GT(furthest, 0.02f);
    }
}

}  // namespace
