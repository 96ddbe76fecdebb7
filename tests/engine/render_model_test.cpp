/*
 * Runs the engine on a small content folder and reads back the draw list that its last frame
 * handed to the renderer. The fixture copies in model and texture files, writes an animator
 * controller and sets up one camera. Each test then adds mesh renderers, steps frames and looks up
 * what was drawn by the address of the renderer it came from. The tests follow a renderer's own
 * texture and tint, the materials that come with a model, and the joint matrices an animator
 * produces. A draw holds ranges into lists shared by the whole frame, so materials and poses are
 * read through that frame's draw list.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

// Meshes and textures from files (made by tools/make_fixture_assets), as the render stage draws them.
namespace {

// The copies are taken from the build tree, so the asset files must have been generated there
// before these tests run.
const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

// "Rest" plays the strip's Lift clip: its root rises one unit over two seconds.
constexpr const char* kStrip = R"({"parameters": [], "defaultState": "Rest",
    "states": [{"name": "Rest", "length": 2, "looping": true, "clip": "Lift"}], "transitions": []})";

class RenderModelTest : public testing_support::ContentFixture {
protected:
    // A test body starts with its files in place and a camera ten units back from the origin, so
    // meshes left at the origin are in view.
    RenderModelTest() {
        for (const char* file :
             {"models/cube.glb", "models/two_bone.glb", "models/two_materials.glb", "textures/checker.png"}) {
            // copy_file does not create folders, so the models and textures folders must exist
            // first; creating one that is already there is not an error.
            std::filesystem::create_directories((content.Dir() / file).parent_path());
            std::filesystem::copy_file(kFixtures / file, content.Dir() / file);
        }
        content.Write("animation/Strip.json", kStrip);
        engine::Object& camera = engine.CreateObject("Camera");
        camera.SetPosition({0, 1, -10});
        camera.AddComponent<engine::Camera>();
    }
    // The mesh string takes three forms in these tests: a model file, a file with "#" and the name
    // of a mesh in it, or a built-in shape such as "Cube".
    engine::MeshRenderer& AddMesh(const char* name, const char* mesh, engine::Object* parent = nullptr) {
        auto* r = engine.CreateObject(name, parent).AddComponent<engine::MeshRenderer>();
        r->Mesh = mesh;
        return *r;
    }
};

TEST_F(RenderModelTest, AModelsMeshIsDrawnWithItsTextureAndItsRenderersOffset) {
    engine::MeshRenderer& crate = AddMesh("Crate", "models/cube.glb");
    crate.Material().Texture = "textures/checker.png";
    crate.Material().MainTextureOffset = {0.25f, 0};
    engine::MeshRenderer& other = AddMesh("OtherCrate", "models/cube.glb");
    other.Owner().SetPosition({3, 0, 0});
    Frame();
    const host::MeshDraw* draw = host.Renderer.MeshOf(&crate);
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(draw->Mesh, nullptr);
    // rfind with position 0 can match just at the start, so this is a prefix test: the mesh name
    // may carry more after the file's path.
    EXPECT_EQ(draw->Mesh->Name.rfind("models/cube.glb", 0), 0u) << draw->Mesh->Name;
    EXPECT_FALSE(draw->Mesh->Indices.empty());
    ASSERT_NE(draw->Texture, nullptr);
    EXPECT_GT(draw->Texture->Width, 0);
    // Four entries per pixel and no row padding: a 4 by 4 picture would have 64.
    EXPECT_EQ(draw->Texture->Pixels.size(), std::size_t(draw->Texture->Width * draw->Texture->Height * 4));
    EXPECT_EQ(draw->TextureOffset, (host::Float2{0.25f, 0}));
    // Loaded once: both renderers draw the same mesh data.
    ASSERT_NE(host.Renderer.MeshOf(&other), nullptr);
    EXPECT_EQ(host.Renderer.MeshOf(&other)->Mesh, draw->Mesh);
    // The draw's texture is the one set on the renderer. This crate set none, so it stays null
    // although the model's own material has a texture.
    EXPECT_EQ(host.Renderer.MeshOf(&other)->Texture, nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(RenderModelTest, EachPrimitiveOfAModelsMeshIsDrawnWithItsOwnMaterial) {
    engine::MeshRenderer& pair = AddMesh("Pair", "models/two_materials.glb#Pair");
    pair.Material().Color = {0.5f, 1, 1, 1};
    engine::MeshRenderer& crate = AddMesh("Crate", "models/cube.glb");
    engine::MeshRenderer& box = AddMesh("Box", "Cube");
    // A second camera: both passes name the same materials.
    engine.CreateObject("Camera2").AddComponent<engine::Camera>()->Depth = 1;
    Frame();
    const host::DrawList& list = host.Renderer.Last();
    ASSERT_EQ(list.Cameras.size(), 2u);

    const host::MeshDraw* draw = host.Renderer.MeshOf(&pair);
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->Mesh->Primitives.size(), 3u);
    // The renderer's tint stays its own; the renderer multiplies it by each primitive's colour.
    EXPECT_EQ(draw->Color, (host::Rgba{0.5f, 1, 1, 1}));
    // One material per primitive, in the order of the mesh's primitives, which is why the loop
    // below can compare by index.
    const auto materials = list.MaterialsOf(*draw);
    ASSERT_EQ(materials.size(), 3u);
    struct Expected {
        host::Rgba Color;
        bool Textured;
        bool FromTheModel;
    };
    // The third primitive has no material in the model: it still takes up an entry, with the
    // default colour and a null source, so the later indices stay aligned.
    const Expected expected[] = {
        {{0, 0, 1, 1}, false, true}, {{1, 1, 1, 0.5f}, true, true}, {{}, false, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(materials[i].BaseColor, expected[i].Color);
        EXPECT_EQ(materials[i].Texture != nullptr, expected[i].Textured);
        EXPECT_EQ(materials[i].Source != nullptr, expected[i].FromTheModel);
    }
    EXPECT_NE(materials[0].Source, materials[1].Source);
    ASSERT_NE(materials[1].Texture, nullptr);
    EXPECT_EQ(materials[1].Texture->Width, 4);
    EXPECT_EQ(materials[1].Texture->Name, "models/two_materials.glb#checker");
    // The renderer has no texture of its own, so the model's is the one drawn.
    EXPECT_EQ(draw->Texture, nullptr);

    for (const host::CameraPass& pass : list.Cameras) {
        for (const host::MeshDraw& d : list.MeshesOf(pass)) {
            if (d.Source == &pair) {
                // Equal start positions mean that the second camera's pass reuses the entries of
                // the first instead of adding the same three again.
                EXPECT_EQ(d.Materials.First, draw->Materials.First);
            }
        }
    }

    // The cube's one primitive has the file's red, textured material; a built-in shape has none.
    ASSERT_NE(host.Renderer.MeshOf(&crate), nullptr);
    const auto cubeMaterials = list.MaterialsOf(*host.Renderer.MeshOf(&crate));
    ASSERT_EQ(cubeMaterials.size(), 1u);
    EXPECT_EQ(cubeMaterials[0].BaseColor, (host::Rgba{1, 0, 0, 1}));
    EXPECT_NE(cubeMaterials[0].Texture, nullptr);
    ASSERT_NE(host.Renderer.MeshOf(&box), nullptr);
    EXPECT_EQ(host.Renderer.MeshOf(&box)->Materials.Count, 0u);

    // Drawing another mesh drops the old model's materials.
    pair.Mesh = "Quad";
    Frame();
    ASSERT_NE(host.Renderer.MeshOf(&pair), nullptr);
    // "Quad" is a built-in shape, so the count falls from 3 to 0; a range kept from the earlier
    // frame would show here.
    EXPECT_EQ(host.Renderer.MeshOf(&pair)->Materials.Count, 0u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

TEST_F(RenderModelTest, ASkinnedMeshIsDrawnInThePoseOfTheClipItsAnimatorPlays) {
    engine::Object& hero = engine.CreateObject("Hero");
    engine::MeshRenderer& body = AddMesh("Body", "models/two_bone.glb#Strip", &hero);
    std::string error;
    auto* animator = hero.AddComponent<engine::Animator>();
    animator->SetModel(engine.Assets().Get<engine::Model>("models/two_bone.glb", error));
    // The controller is fetched by its bare name, without the folder and extension it was written
    // with, whereas the model is fetched by its path.
    animator->SetController(engine.Assets().Get<engine::AnimatorController>("Strip", error));
    ASSERT_TRUE(animator->GetModel() && animator->Controller()) << error;

    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        const host::MeshDraw* draw = host.Renderer.MeshOf(&body);
        ASSERT_NE(draw, nullptr);
        ASSERT_TRUE(draw->Mesh->Skinned());
        const auto pose = host.Renderer.Last().PoseOf(*draw);
        const auto skin = animator->SkinMatrices();
        // The pose needs exactly one matrix per joint of the mesh, or the vertices' joint indices
        // would not fit it.
        ASSERT_EQ(pose.size(), draw->Mesh->JointCount());
        ASSERT_EQ(pose.size(), skin.size());
        // Compared exactly, not nearly: the draw list must carry the animator's matrices
        // unchanged.
        for (std::size_t j = 0; j < pose.size(); ++j) EXPECT_EQ(pose[j], skin[j]);
        // The clip lifts the root by half a unit a second: its skinning matrix carries that lift.
        EXPECT_NEAR(pose[0](1, 3), animator->StateTime() / 2, 1e-5f);
    }
    // Proves that the clip really advanced. With the time stuck at 0 the lift check in the loop
    // would compare 0 with 0 and pass.
    EXPECT_GT(animator->StateTime(), 0.5f);
}

}  // namespace
