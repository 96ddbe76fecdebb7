#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The heroes' models and what they wear, as tools/make_hero_model writes them into content/models/.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;
const char* const kFiles[] = {"hero.glb", "tavik.glb", "caps.glb", "glasses.glb"};

using testing_support::ReadBytes;

// Runs the tool with the output folder as its one argument; its exit status.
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

// Every triangle wound clockwise seen from outside: in the game's left-handed space the right-handed
// cross product of a front face's edges points inward, against the face's normal.
void ExpectWoundClockwise(const host::MeshData& mesh) {
    for (std::size_t t = 0; t + 2 < mesh.Indices.size(); t += 3) {
        const std::uint32_t a = mesh.Indices[t], b = mesh.Indices[t + 1], c = mesh.Indices[t + 2];
        const host::Float3 n =
            Cross(Sub(mesh.Positions[b], mesh.Positions[a]), Sub(mesh.Positions[c], mesh.Positions[a]));
        ASSERT_LT(Dot(n, mesh.Normals[a]), 0) << mesh.Name << " triangle " << t / 3;
    }
}

struct HeroFile {
    const char* File;
    const char* Mesh;
};
void PrintTo(const HeroFile& h, std::ostream* os) {
    *os << h.File;
}

class HeroModelTest : public ::testing::TestWithParam<HeroFile> {
protected:
    HeroModelTest() : store(kContent) {
        std::string error;
        model = store.Get<engine::Model>(std::string("models/") + GetParam().File, error);
        EXPECT_TRUE(model) << error;
        if (model) mesh = model->FindMesh(GetParam().Mesh);
        EXPECT_NE(mesh, nullptr);
    }
    engine::AssetStore store;
    std::shared_ptr<engine::Model> model;
    const host::MeshData* mesh = nullptr;
};

TEST(HeroModelTool, WritesTheCommittedFilesByteForByte) {
    testing_support::TempContent out;
    fs::create_directories(out.Dir() / "first");
    fs::create_directories(out.Dir() / "second");
    ASSERT_EQ(RunTool(out.Dir() / "first"), 0);
    ASSERT_EQ(RunTool(out.Dir() / "second"), 0);
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> fresh = ReadBytes(out.Dir() / "first" / file);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(fresh, ReadBytes(out.Dir() / "second" / file));
        // Run `cmake --build <build dir> --target hero_model` after changing the tool.
        EXPECT_TRUE(fresh == ReadBytes(kContent / "models" / file))
            << "content/models/" << file << " is not what tools/make_hero_model writes";
    }
}

TEST(HeroModelTool, RefusesAnythingButOneOutputFolder) {
    testing_support::TempContent out;
    out.Write("a_file.glb", "x");
    EXPECT_NE(RunTool(out.Dir() / "a_file.glb"), 0) << "an output that is a file";
    EXPECT_NE(RunTool(out.Dir() / "missing"), 0) << "a folder that is not there";
    EXPECT_FALSE(fs::exists(out.Dir() / "missing"));
    // No argument at all: the usage, and a failing status.
    EXPECT_EQ(testing_support::RunProgram(MAKE_HERO_MODEL, {}), 2);
}

TEST_P(HeroModelTest, IsASkinnedFigureOfAFewHundredTrianglesInFlatColours) {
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
    EXPECT_EQ(names.count("Skin") + names.count("Eyes"), 2u);
    EXPECT_GE(names.size(), 5u);
    // Each vertex follows one joint whole.
    for (const host::Float4& w : mesh->Weights) EXPECT_EQ(w.X, 1);
}

TEST_P(HeroModelTest, StandsOnTheGroundInsideTheHerosCapsuleFacingForward) {
    ASSERT_TRUE(model && mesh);
    // The hero's character controller: a capsule 2 tall, of radius 0.5, from the ground up.
    EXPECT_NEAR(mesh->BoundsMin.Y, 0, 1e-5f);
    EXPECT_GT(mesh->BoundsMax.Y, 1.6f);
    EXPECT_LE(mesh->BoundsMax.Y, 2.0f);
    for (const host::Float3& p : mesh->Positions) {
        ASSERT_LE(std::hypot(p.X, p.Z), 0.5f) << p.X << ", " << p.Z;
    }
    // The eyes are on the front of the head, towards +z, and the shoes' toes reach further forward than
    // their heels reach back.
    const host::MeshPrimitive* eyes = nullptr;
    for (const host::MeshPrimitive& p : mesh->Primitives) {
        if (model->Materials[static_cast<std::size_t>(p.Material)].Name == "Eyes") eyes = &p;
    }
    ASSERT_NE(eyes, nullptr);
    for (std::uint32_t i = eyes->FirstIndex; i < eyes->FirstIndex + eyes->IndexCount; ++i) {
        EXPECT_GT(mesh->Positions[mesh->Indices[i]].Z, 0.1f);
    }
    float toes = -1e9f, heels = 1e9f;
    for (const host::MeshPrimitive& p : mesh->Primitives) {
        if (model->Materials[static_cast<std::size_t>(p.Material)].Name != "Shoes") continue;
        for (std::uint32_t i = p.FirstIndex; i < p.FirstIndex + p.IndexCount; ++i) {
            const host::Float3 at = mesh->Positions[mesh->Indices[i]];
            if (at.Y > 0.2f) continue;  // Zemko's hair is of the shoes' leather
            toes = std::max(toes, at.Z);
            heels = std::min(heels, at.Z);
        }
    }
    EXPECT_GT(toes, -heels);
}

TEST_P(HeroModelTest, EveryTriangleIsWoundClockwiseSeenFromOutside) {
    ASSERT_TRUE(model && mesh);
    ExpectWoundClockwise(*mesh);
}

TEST_P(HeroModelTest, HasAClipOfTheLengthOfEveryStateTheHerosControllersPlay) {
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
    // Locomotion, jumping, both attack sets and the spin are played; the death, the twin shot and the throw
    // wait for states that play them.
    for (const char* clip : {"Run", "SwingC", "PunchLeft", "Spin"}) EXPECT_EQ(played.count(clip), 1u) << clip;
    EXPECT_EQ(played.size() + 3, model->Clips.size());
    for (const char* clip : {"Die", "Shoot", "Throw"}) EXPECT_NE(model->FindClip(clip), nullptr) << clip;
}

TEST_P(HeroModelTest, EveryClipMovesTheFigureAndKeepsItOnItsFeet) {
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

// The controllers' events land where the clips show them: the fists are out and the weapon hand has swung
// between the events that show and hide their contact volumes, and each footstep comes as a foot is down.
TEST_P(HeroModelTest, TheControllersEventsFallOnTheirClipsKeyFrames) {
    ASSERT_TRUE(model && mesh);
    const engine::Skeleton& skeleton = model->Skeleton;
    std::vector<engine::JointTransform> local;
    std::vector<glm::mat4> models(skeleton.Count());
    std::vector<host::Mat4> pose(skeleton.Count());
    const auto sample = [&](const engine::SkeletalClip& clip, float time) {
        local = skeleton.Rest;
        clip.Sample(time, local);
        engine::SkinMatrices(skeleton, local, models, pose);
    };
    // Where a hand is: the end of the forearm, 0.28 below its joint in the bind pose.
    const auto hand = [&](const char* forearm) {
        const glm::vec4 at =
            models[static_cast<std::size_t>(skeleton.Find(forearm))] * glm::vec4(0, -0.28f, 0, 1);
        return glm::vec3(at);
    };
    const auto lowestFoot = [&] {
        float lowest = 1e9f;
        for (std::size_t v = 0; v < mesh->Positions.size(); ++v)
            lowest = std::min(lowest, Posed(*mesh, pose, v).Y);
        return lowest;
    };
    int checked = 0;
    for (const char* controller : {"HeroBareHand", "HeroWeapon"}) {
        std::string error;
        const auto c = store.Get<engine::AnimatorController>(controller, error);
        ASSERT_TRUE(c) << error;
        for (const engine::AnimatorLayer& layer : c->Layers) {
            for (const engine::AnimatorState& state : layer.States) {
                const engine::SkeletalClip* clip = state.Clip.empty() ? nullptr : model->FindClip(state.Clip);
                if (!clip) continue;
                SCOPED_TRACE(std::string(controller) + " " + state.Name);
                const auto eventTime = [&](const char* function) {
                    for (const engine::AnimationEvent& e : state.Events)
                        if (e.Function == function) return e.Time;
                    return -1.0f;
                };
                // Hands out between the volume's events; at rest at the clip's start.
                const struct {
                    const char *On, *Off, *Forearm;
                } volumes[] = {{"PunchActive", "PunchDisActive", "LowerArm.R"},
                               {"LeftPunchActive", "LeftPunchDisActive", "LowerArm.L"},
                               {"WeaponActiveCol", "WeaponDisActiveCol", "LowerArm.R"}};
                for (const auto& v : volumes) {
                    const float on = eventTime(v.On), off = eventTime(v.Off);
                    if (on < 0) continue;
                    ASSERT_GT(off, on);
                    sample(*clip, 0);
                    const glm::vec3 start = hand(v.Forearm);
                    sample(*clip, (on + off) / 2);
                    const glm::vec3 hit = hand(v.Forearm);
                    // A fist strikes forward; the weapon sweeps across (at least a quarter unit either way).
                    EXPECT_GT(glm::length(hit - start), 0.25f) << v.On;
                    if (std::string(v.On) != "WeaponActiveCol") {
                        EXPECT_GT(hit.z, start.z + 0.25f) << v.On;
                    }
                    ++checked;
                }
                // Each footstep within a couple of centimetres of the lowest a foot comes in the cycle.
                float lowestInCycle = 1e9f;
                for (int step = 0; step <= 28; ++step) {
                    sample(*clip, clip->Duration * float(step) / 28);
                    lowestInCycle = std::min(lowestInCycle, lowestFoot());
                }
                for (const engine::AnimationEvent& e : state.Events) {
                    if (e.Function != "ZemkoFootStep") continue;
                    sample(*clip, e.Time);
                    EXPECT_LT(lowestFoot(), lowestInCycle + 0.025f) << "footstep at " << e.Time;
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked,
              (2 + 2) + (3 + 2));  // both fists and the footsteps; three weapon hits and the footsteps
}

INSTANTIATE_TEST_SUITE_P(BothHeroes, HeroModelTest,
                         ::testing::Values(HeroFile{"hero.glb", "Hero"}, HeroFile{"tavik.glb", "Tavik"}));

// The two heroes share a skeleton and its clips, and a head that every cap and pair of glasses fits; the
// rest of them differs.
TEST(HeroModels, ShareTheSkeletonClipsAndHeadButNotTheLook) {
    engine::AssetStore store(kContent);
    std::string error;
    const auto zemko = store.Get<engine::Model>("models/hero.glb", error);
    const auto tavik = store.Get<engine::Model>("models/tavik.glb", error);
    ASSERT_TRUE(zemko && tavik) << error;
    EXPECT_EQ(zemko->Skeleton.JointNames, tavik->Skeleton.JointNames);
    for (std::size_t j = 0; j < zemko->Skeleton.Count(); ++j) {
        EXPECT_EQ(zemko->Skeleton.Rest[j].Translation, tavik->Skeleton.Rest[j].Translation) << j;
    }
    ASSERT_EQ(zemko->Clips.size(), tavik->Clips.size());
    for (std::size_t c = 0; c < zemko->Clips.size(); ++c) {
        EXPECT_EQ(zemko->Clips[c].Name, tavik->Clips[c].Name);
        EXPECT_EQ(zemko->Clips[c].Duration, tavik->Clips[c].Duration);
    }
    // The skin of the head, as bound to the Head joint: the same box on both.
    const int head = zemko->Skeleton.Find("Head");
    ASSERT_GE(head, 0);
    const auto headBounds = [&](const engine::Model& m, const char* meshName) {
        const host::MeshData* mesh = m.FindMesh(meshName);
        std::array<float, 6> b = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        if (!mesh) return b;
        for (const host::MeshPrimitive& p : mesh->Primitives) {
            if (m.Materials[static_cast<std::size_t>(p.Material)].Name != "Skin") continue;
            for (std::uint32_t i = p.FirstIndex; i < p.FirstIndex + p.IndexCount; ++i) {
                const std::uint32_t v = mesh->Indices[i];
                if (mesh->Joints[v][0] != head) continue;
                const host::Float3 q = mesh->Positions[v];
                b = {std::min(b[0], q.X), std::min(b[1], q.Y), std::min(b[2], q.Z),
                     std::max(b[3], q.X), std::max(b[4], q.Y), std::max(b[5], q.Z)};
            }
        }
        return b;
    };
    const auto zemkoHead = headBounds(*zemko, "Hero"), tavikHead = headBounds(*tavik, "Tavik");
    EXPECT_NEAR(zemkoHead[0], -0.14f, 1e-5f);
    EXPECT_NEAR(zemkoHead[4], 1.78f, 1e-5f);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(zemkoHead[k], tavikHead[k], 0.04f) << k;
    // Another palette and another figure.
    EXPECT_NE(zemko->Materials[1].BaseColor.G, tavik->Materials[1].BaseColor.G);
    EXPECT_NE(zemko->FindMesh("Hero")->Positions.size(), tavik->FindMesh("Tavik")->Positions.size());
}

// Caps and glasses: six each, static meshes in the Head joint's space (the head a 0.28 box from the joint
// up, with hair to 0.3; the eyes at 0.165 up, their front at z 0.155).
struct WearableKind {
    const char* File;
    const char* Prefix;
};
void PrintTo(const WearableKind& w, std::ostream* os) {
    *os << w.File;
}

class WearablesTest : public ::testing::TestWithParam<WearableKind> {
protected:
    WearablesTest() : store(kContent) {
        std::string error;
        model = store.Get<engine::Model>(std::string("models/") + GetParam().File, error);
        EXPECT_TRUE(model) << error;
    }
    engine::AssetStore store;
    std::shared_ptr<engine::Model> model;
};

TEST_P(WearablesTest, SixDistinctItemsThatSitOnTheHead) {
    ASSERT_TRUE(model);
    const bool caps = std::string(GetParam().Prefix) == "Cap";
    std::set<std::vector<std::string>> looks;  // the colours of each item
    std::set<std::size_t> sizes;
    for (int i = 0; i < 6; ++i) {
        const std::string name = GetParam().Prefix + std::to_string(i);
        SCOPED_TRACE(name);
        const host::MeshData* mesh = model->FindMesh(name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(mesh->Skinned());
        EXPECT_GE(mesh->Indices.size() / 3, 12u);
        EXPECT_LE(mesh->Indices.size() / 3, 3000u);
        ExpectWoundClockwise(*mesh);
        std::vector<std::string> colours;
        for (const host::MeshPrimitive& p : mesh->Primitives) {
            colours.push_back(model->Materials[static_cast<std::size_t>(p.Material)].Name);
        }
        looks.insert(colours);
        sizes.insert(mesh->Positions.size());
        if (caps) {
            // Over the crown, resting on it, wider than the head, clear of the eyes.
            EXPECT_GT(mesh->BoundsMin.Y, 0.15f);
            EXPECT_LT(mesh->BoundsMin.Y, 0.3f);
            EXPECT_GT(mesh->BoundsMax.Y, 0.34f);
            EXPECT_LT(mesh->BoundsMin.X, -0.14f);
            EXPECT_GT(mesh->BoundsMax.X, 0.14f);
            EXPECT_LT(mesh->BoundsMin.Z, -0.14f);
            EXPECT_GT(mesh->BoundsMax.Z, 0.14f);
            for (const host::Float3& p : mesh->Positions) {
                EXPECT_FALSE(p.Z > 0.14f && p.Y < 0.195f) << p.X << ", " << p.Y << ", " << p.Z;
                EXPECT_LE(std::hypot(p.X, p.Z), 0.45f);
            }
        } else {
            // Across the eyes, in front of the face or beside and behind the head, never through it.
            EXPECT_LT(mesh->BoundsMin.Y, 0.165f);
            EXPECT_GT(mesh->BoundsMax.Y, 0.165f);
            EXPECT_LT(mesh->BoundsMin.X, -0.1f);
            EXPECT_GT(mesh->BoundsMax.X, 0.1f);
            for (const host::Float3& p : mesh->Positions) {
                // In front of the eyes, and of the nose where it stands out (x within 0.025).
                const bool inFront = p.Z >= (std::fabs(p.X) <= 0.026f ? 0.176f : 0.156f),
                           beside = std::fabs(p.X) >= 0.144f, behind = p.Z <= -0.144f;
                EXPECT_TRUE(inFront || beside || behind) << p.X << ", " << p.Y << ", " << p.Z;
            }
        }
    }
    // Six designs: no two share both their colours and their shape.
    EXPECT_GE(looks.size() + sizes.size(), 9u);
    EXPECT_EQ(model->FindMesh(GetParam().Prefix + std::string("6")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(CapsAndGlasses, WearablesTest,
                         ::testing::Values(WearableKind{"caps.glb", "Cap"},
                                           WearableKind{"glasses.glb", "Glasses"}));

}  // namespace
