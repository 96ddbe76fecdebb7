/*
 * Draws small handmade scenes and judges the renderer by the pixels it leaves and by its count of
 * batches. A test opens a camera pass with ListWith, appends its draws, closes the pass with
 * EndPass and calls Render, then samples the picture where PixelOf says a world point lands.
 * EndPass has to come after the last append, because it sets how many draws belong to the pass.
 * Draws point to their meshes and textures, so these must outlive the Render call.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/gl_scene.hpp"
#include "engine/render/builtin_meshes.hpp"

// How the OpenGL renderer batches draws and keeps the GPU copies of meshes and textures, and what it
// does with data it cannot draw; particles.
namespace {

namespace ts = testing_support;
using ts::Picture;

class GlResourcesTest : public ts::GlRendererTest {};

// The colour tests ask for one strong channel and two weak ones, so white, grey and mixed colours
// fail all three.
bool IsRed(Picture::Rgb c) {
    return c.R > 150 && c.G < 60 && c.B < 60;
}
bool IsGreen(Picture::Rgb c) {
    return c.G > 150 && c.R < 60 && c.B < 60;
}
// The pass's clear colour, about (77, 140, 230), has too much red and green to pass, so background
// is not taken for a blue surface.
bool IsBlue(Picture::Rgb c) {
    return c.B > 150 && c.R < 60 && c.G < 60;
}
std::string Show(Picture::Rgb c) {
    return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
}

TEST_P(GlResourcesTest, RepeatedMeshesWithOneTextureAndStateAreDrawnInOneCall) {
    const auto cube = engine::BuiltinMesh("Cube");
    const auto sphere = engine::BuiltinMesh("Sphere");
    const host::TextureData a = ts::CellTexture(2, 2, {{0xff0000ff}}),
                            b = ts::CellTexture(2, 2, {{0x00ff00ff}});
    const host::CameraPass pass = ts::CameraAt(screen, {0, 5, -12}, {0, 0, 0});
    struct Case {
        const char* Name;
        int Textures;      // 0: none; 1: all `a`; 2: `a` and `b` in turn
        bool WithSphere;   // one sphere among the cubes
        bool Transparent;  // one cube half see-through
        bool Mirrored;     // one cube scaled by -1 in x
        int Batches;
    };
    // Two textures alternate over 30 cubes, and the sphere sits fourth in the list. Joining only
    // neighbouring draws would give 30 and 3 batches, so the expected 2 also requires equal draws
    // to be gathered from across the list.
    for (const Case c :
         {Case{"plain", 0, false, false, false, 1}, Case{"one texture", 1, false, false, false, 1},
          Case{"two textures", 2, false, false, false, 2}, Case{"a sphere too", 0, true, false, false, 2},
          Case{"one transparent", 0, false, true, false, 2},
          Case{"one mirrored", 0, false, false, true, 2}}) {
        SCOPED_TRACE(c.Name);
        host::DrawList list = ListWith(pass);
        for (int i = 0; i < 30; ++i) {
            // A grid of six columns and five rows, 1.5 apart: i = 7 is column 1, row 1, at x =
            // -2.5 and z = -1.5.
            glm::mat4 world =
                glm::translate(glm::mat4(1), {float(i % 6) * 1.5f - 4, 0, float(i / 6) * 1.5f - 3});
            // The scale applies before the translation, so the cube is mirrored in place.
            // Mirroring reverses the winding of its triangles, which is why it cannot share the
            // state of the others.
            if (c.Mirrored && i == 7) world = glm::scale(world, {-1, 1, 1});
            host::MeshDraw d = ts::MeshAt(c.WithSphere && i == 3 ? *sphere : *cube, world, {1, 1, 1, 1});
            if (c.Textures > 0) d.Texture = c.Textures == 2 && i % 2 == 1 ? &b : &a;
            if (c.Transparent && i == 5) d.Color.A = 0.5f;
            list.Meshes.push_back(d);
        }
        ts::EndPass(list);
        Render(list);
        const desktop::GlRenderer::Stats stats = renderer->LastFrame();
        EXPECT_EQ(stats.MeshBatches, c.Batches);
        // Only an upper limit: differences that split the colour batches need not split the shadow
        // draws.
        EXPECT_LE(stats.ShadowDrawCalls, c.Batches);
        EXPECT_EQ(stats.UiBatches, 0);
    }
}

TEST_P(GlResourcesTest, EachPrimitiveIsDrawnWithItsModelsMaterialTimesTheRenderersTint) {
    // Left and right halves are two primitives.
    host::MeshData model;
    ts::AddQuad(model, {-2, -1}, {0, 1});
    ts::AddQuad(model, {0, -1}, {2, 1});
    // First index, index count and material slot. AddQuad adds six indices per quad, so the right
    // half starts at index 6.
    model.Primitives = {{0, 6, 0}, {6, 6, 1}};
    ts::Bounds(model);
    const host::TextureData green = ts::CellTexture(2, 2, {{0x00ff00ff}});
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -4}, {0, 0, 0});
    const glm::ivec2 left = PixelOf(pass, {-1, 0, 0}), right = PixelOf(pass, {1, 0, 0});

    struct Case {
        const char* Name;
        bool OwnTexture;     // the renderer's own texture wins over the model's
        bool WithMaterials;  // without: the whole mesh in the renderer's colour
        bool LeftRed, RightBlue, LeftGreen, RightGreen;
    };
    // The names are more than labels: the checks below are chosen by comparing them, and a name
    // matching neither comparison gets the checks for no materials.
    for (const Case c : {Case{"model materials", false, true, true, true, false, false},
                         Case{"own texture", true, true, false, false, false, false},
                         Case{"no materials", false, false, false, false, false, false}}) {
        SCOPED_TRACE(c.Name);
        host::DrawList list = ListWith(pass);
        host::MeshDraw d = ts::MeshAt(model, glm::mat4(1), {1, 1, 1, 1});
        if (c.WithMaterials) {
            list.Materials.push_back({{1, 0, 0, 1}, nullptr, nullptr});
            list.Materials.push_back({{0, 0, 1, 1}, &green, nullptr});  // blue times a green texture: black
            // The slots of the primitives count within this range, so slot 1 is the green-textured
            // material just added.
            d.Materials = {0, 2};
        }
        if (c.OwnTexture) {
            d.Texture = &green;
            // White in place of blue, so the right half shows the texture's own green. This entry
            // exists only if WithMaterials is set too.
            list.Materials[1].BaseColor = {1, 1, 1, 1};
        }
        list.Meshes.push_back(d);
        ts::EndPass(list);
        const Picture p = Render(list);
        const Picture::Rgb l = p.At(left.x, left.y), r = p.At(right.x, right.y);
        SCOPED_TRACE("left " + Show(l) + " right " + Show(r));
        if (c.Name == std::string("model materials")) {
            EXPECT_TRUE(IsRed(l));
            EXPECT_LT(r.R + r.G + r.B, 40);  // blue light through a green texture
            EXPECT_EQ(renderer->LastFrame().MeshBatches, 2);
        } else if (c.Name == std::string("own texture")) {
            EXPECT_LT(l.G, 40);  // red times green: dark
            EXPECT_TRUE(IsGreen(r));
        } else {
            EXPECT_GT(l.R, 180);  // white, lit
            EXPECT_GT(l.B, 180);
            EXPECT_GT(r.G, 180);
            // With no materials to tell them apart, both primitives go into one batch.
            EXPECT_EQ(renderer->LastFrame().MeshBatches, 1);
        }
    }
}

// The normals face -z in both windings, so winding alone cannot tell the renderer which side is
// the front.
TEST_P(GlResourcesTest, AOneSidedQuadShowsFromTheSideItsNormalsFaceHoweverItIsWound) {
    // The game's shapes wind their fronts clockwise, models from files counter-clockwise: both show
    // their front and hide their back.
    for (const bool clockwise : {true, false}) {
        for (const bool fromFront : {true, false}) {
            SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
            SCOPED_TRACE(fromFront ? "from the front" : "from behind");
            host::MeshData quad;
            ts::AddQuad(quad, {-2, -2}, {2, 2});
            // Swapping the last two corners of each triangle reverses it: 0,3,2 and 0,2,1 become
            // 0,2,3 and 0,1,2. The normals stay as they are.
            if (!clockwise)
                std::swap(quad.Indices[1], quad.Indices[2]), std::swap(quad.Indices[4], quad.Indices[5]);
            ts::Bounds(quad);
            const host::CameraPass pass = ts::CameraAt(screen, {0, 0, fromFront ? -5.0f : 5.0f}, {0, 0, 0});
            host::DrawList list = ListWith(pass);
            list.Meshes.push_back(ts::MeshAt(quad, glm::mat4(1), {1, 0, 0, 1}));
            ts::EndPass(list);
            const Picture p = Render(list);
            const glm::ivec2 centre = PixelOf(pass, {0, 0, 0});
            // Works in both directions: from the front the quad must be red, from behind it must
            // be missing.
            EXPECT_EQ(IsRed(p.At(centre.x, centre.y)), fromFront) << Show(p.At(centre.x, centre.y));
        }
    }
}

TEST_P(GlResourcesTest, ATextureIsUploadedOnceAndAgainWhenItsVersionChanges) {
    host::TextureData texture = ts::CellTexture(2, 2, {{0xff0000ff}});
    host::MeshData quad;
    ts::AddQuad(quad, {-2, -2}, {2, 2});
    ts::Bounds(quad);
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -5}, {0, 0, 0});
    const glm::ivec2 centre = PixelOf(pass, {0, 0, 0});
    // Captures by reference and builds a new list on each call, so edits to the texture or the
    // quad between calls reach the renderer through the same objects.
    const auto draw = [&] {
        host::DrawList list = ListWith(pass);
        host::MeshDraw d = ts::MeshAt(quad, glm::mat4(1));
        d.Texture = &texture;
        list.Meshes.push_back(d);
        ts::EndPass(list);
        const Picture p = Render(list);
        return p.At(centre.x, centre.y);
    };
    EXPECT_TRUE(IsRed(draw()));
    // Changed in place without a new version: the GPU copy stands.
    const host::TextureData blue = ts::CellTexture(2, 2, {{0x0000ffff}});
    // Both textures are 2 x 2, so the bytes fit exactly and the pixel buffer keeps its size and
    // place. Only the contents differ.
    std::copy(blue.Pixels.begin(), blue.Pixels.end(), texture.Pixels.begin());
    EXPECT_TRUE(IsRed(draw()));
    texture.Version++;
    EXPECT_TRUE(IsBlue(draw()));

    // A mesh moved in place shows where it is once its version says so.
    for (host::Float3& p : quad.Positions) p.X += 10;
    // The quad now spans x from 8 to 12, away from the sampled centre. Its version is still the
    // old one, so the next draw must show it in its former place.
    ts::Bounds(quad);
    EXPECT_TRUE(IsBlue(draw()));
    quad.Version++;
    EXPECT_FALSE(IsBlue(draw()));
}

TEST_P(GlResourcesTest, MeshesAndTexturesThatCannotBeDrawnAreLeftOutAndTheRestIsDrawn) {
    host::MeshData broken;
    ts::AddQuad(broken, {-2, -2}, {0, 2});
    // The quad has four vertices, so 3 is the highest valid index.
    broken.Indices[2] = 99;  // past its vertices
    ts::Bounds(broken);
    host::MeshData good;
    ts::AddQuad(good, {0, -2}, {2, 2});
    ts::Bounds(good);
    host::TextureData short_ = ts::CellTexture(4, 4, {{0xff0000ff}});
    // A 4 x 4 RGBA texture needs 64 bytes.
    short_.Pixels.resize(10);  // fewer bytes than its size says
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -5}, {0, 0, 0});
    host::DrawList list = ListWith(pass);
    // The broken mesh comes first, so leaving it out must not stop the draw after it.
    list.Meshes.push_back(ts::MeshAt(broken, glm::mat4(1), {1, 0, 0, 1}));
    // The tint is green and the texture red: sampling the texture would give black, so a green
    // result shows that it was left out.
    host::MeshDraw d = ts::MeshAt(good, glm::mat4(1), {0, 1, 0, 1});
    d.Texture = &short_;  // drawn untextured
    list.Meshes.push_back(d);
    ts::EndPass(list);
    const Picture p = Render(list);
    const glm::ivec2 left = PixelOf(pass, {-1, 0, 0}), right = PixelOf(pass, {1, 0, 0});
    EXPECT_FALSE(IsRed(p.At(left.x, left.y))) << Show(p.At(left.x, left.y));
    EXPECT_TRUE(IsGreen(p.At(right.x, right.y))) << Show(p.At(right.x, right.y));
}

TEST_P(GlResourcesTest, APlayingParticleSystemDrawsSparksAboveItsOrigin) {
    const host::CameraPass pass = ts::CameraAt(screen, {0, 1, -6}, {0, 1, 0});
    const auto render = [&](bool playing) {
        host::DrawList list = ListWith(pass);
        if (playing) {
            host::ParticleDraw system;
            system.Time = 0.8f;
            system.Duration = 1;
            system.Looping = true;
            list.Particles.push_back(system);
        }
        ts::EndPass(list);
        return Render(list);
    };
    // The two lists differ only in the particle system, so a clear difference between the pictures
    // comes from the sparks.
    const Picture still = render(false), sparks = render(true);
    const glm::ivec2 origin = PixelOf(pass, {0, 0, 0}), top = PixelOf(pass, {0, 2.5f, 0});
    int changedAbove = 0, changedBelow = 0;
    for (int y = 0; y < still.Height; ++y) {
        for (int x = 0; x < still.Width; ++x) {
            const Picture::Rgb a = still.At(x, y), b = sparks.At(x, y);
            // Differences adding up to less than 30 over the three channels count as unchanged.
            if (std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) < 30) continue;
            EXPECT_GE(b.R, a.R);  // warm sparks brighten the sky
            // Rows count downwards, so top.y is the smaller number. In a picture 240 rows high the
            // origin falls on row 154 and the top on row 68: rows 68 to 156 count as above, and
            // those from 175 on as below. The rows between belong to neither, which leaves room
            // for the size of a spark at the origin.
            if (y <= origin.y + 2 && y >= top.y) ++changedAbove;
            if (y > origin.y + 20) ++changedBelow;
        }
    }
    EXPECT_GT(changedAbove, 20);
    EXPECT_EQ(changedBelow, 0);
}

// Runs each test on desktop OpenGL in landscape and portrait, and on OpenGL ES.
INSTANTIATE_TEST_SUITE_P(Windows, GlResourcesTest, ts::kGlSetups, ts::SetupName);

}  // namespace
