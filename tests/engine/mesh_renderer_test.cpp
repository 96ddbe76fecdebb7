/*
 * Checks that a MeshRenderer takes its mesh and material from a layout and that its material
 * belongs to it alone. The fixture writes a template, "Lava", and a scene with two copies of it
 * and a bare "Rock"; a test loads the scene and then compares or changes the materials through
 * Renderer. Nothing is drawn: the checks read fields.
 */
#include "engine/components/mesh_renderer.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class MeshRendererTest : public testing_support::ContentFixture {
protected:
    MeshRendererTest() {
        content.Prefab("Lava",
                       R"({"objects": [{"name": "Lava", "components": [{"type": "MeshRenderer", "fields": {
            "Mesh": "Plane",
            "Material": {"Texture": "textures/lava.png", "Color": [1, 0.5, 0], "MainTextureOffset": [0.25, 0]}}}]}]})");
        content.Scene(
            "Level", R"({"objects": [{"prefab": "Lava", "name": "LavaA"}, {"prefab": "Lava", "name": "LavaB"},
                                              {"name": "Rock", "components": [{"type": "MeshRenderer"}]}]})");
    }
    // Dereferences both lookups without a check, so the scene must be loaded and the named object
    // must be active and have a MeshRenderer. It returns the live component, so changes made
    // through it last.
    engine::MeshRenderer& Renderer(const char* name) {
        return *engine.Find(name)->GetComponent<engine::MeshRenderer>();
    }
};

TEST_F(MeshRendererTest, TheLayoutSetsTheMeshAndTheMaterial) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    const engine::MeshRenderer& lava = Renderer("LavaA");
    EXPECT_EQ(lava.Mesh, "Plane");
    EXPECT_EQ(lava.Material().Texture, "textures/lava.png");
    // The layout gives three numbers for the colour; alpha is then 1.
    EXPECT_EQ(lava.Material().Color, (engine::Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(lava.Material().MainTextureOffset, engine::Vec2(0.25f, 0));
    // The template sets the offset but not the scale, so the scale keeps its default.
    EXPECT_EQ(lava.Material().MainTextureScale, engine::Vec2(1, 1));
    const engine::MeshRenderer& rock = Renderer("Rock");  // left to its defaults: untextured white
    EXPECT_EQ(rock.Material().Texture, "");
    EXPECT_EQ(rock.Material().Color, engine::Color{});
    EXPECT_EQ(rock.Material().MainTextureOffset, engine::Vec2(0, 0));
}

TEST_F(MeshRendererTest, EachRendererChangesOnlyItsOwnMaterial) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    engine::MeshRenderer& a = Renderer("LavaA");
    a.Material().MainTextureOffset = {0.5f, 0.75f};
    // LavaB came from the same template as LavaA. If the two shared a material, this would read
    // 0.5, 0.75.
    EXPECT_EQ(Renderer("LavaB").Material().MainTextureOffset, engine::Vec2(0.25f, 0));
    // The template must keep its value as well, or copies made later would start from LavaA's
    // change.
    EXPECT_EQ(engine.Template("Lava")->GetComponent<engine::MeshRenderer>()->Material().MainTextureOffset,
              engine::Vec2(0.25f, 0));

    engine::Object* copy = engine.Instantiate(a.Owner());  // a copy starts from the material as it is now...
    engine::MeshRenderer& c = *copy->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(c.Material().MainTextureOffset, engine::Vec2(0.5f, 0.75f));
    c.Material().MainTextureOffset = {0, 0};  // ...and goes its own way
    EXPECT_EQ(a.Material().MainTextureOffset, engine::Vec2(0.5f, 0.75f));
}

TEST_F(MeshRendererTest, AnUnknownMaterialFieldIsALayoutError) {
    // The full name is "MainTextureOffset". Unknown keys are refused inside the nested material
    // too, not just among the component's own fields.
    content.Scene("Bad", R"({"objects": [{"name": "Rock", "components": [{"type": "MeshRenderer",
        "fields": {"Material": {"Offset": [1, 0]}}}]}]})");
    EXPECT_FALSE(engine.LoadSceneNow("Bad"));
    EXPECT_TRUE(Logged("unknown field \"Offset\""));
}

}  // namespace
