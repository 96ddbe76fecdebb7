/*
 * Follows a scene from engine objects to pixels. The fixture fills a content folder with a model,
 * a texture and an animation, the tests place objects, and Frame or Run has the engine build a
 * draw list, which stays in the host's renderer. Draw hands that last list to the OpenGL renderer
 * and reads the picture back, while PixelOf projects a world point through the same list's camera.
 * Both therefore need a frame built first, and a change to an object shows only after the next
 * one.
 */
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "desktop/gl_scene.hpp"
#include "engine/animation/animator.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

// Fixture scenes built by the engine's render stage, drawn by the OpenGL renderer: what the engine
// hands over is what the picture shows.
namespace {

namespace ts = testing_support;
using ts::Picture;

// "Rest" plays the strip's Lift clip: its root rises one unit over two seconds.
constexpr const char* kStrip = R"({"parameters": [], "defaultState": "Rest",
    "states": [{"name": "Rest", "length": 2, "looping": true, "clip": "Lift"}], "transitions": []})";

class GlEngineSceneTest : public testing_support::ContentFixture,
                          public ::testing::WithParamInterface<host::ScreenSize> {
protected:
    // A skip or a failed assertion returns from here at once, and GoogleTest then leaves out the
    // test body, so the tests use the window and the renderer without checking them.
    void SetUp() override {
        window = std::make_unique<ts::GlWindow>(GetParam().Width, GetParam().Height);
        if (!window->Ok()) GTEST_SKIP() << window->Reason();
        std::string error;
        renderer = desktop::GlRenderer::Create({ts::kShaders, 4}, error);
        ASSERT_TRUE(renderer) << error;
        // Both sides get one size: PixelOf combines the engine's camera with this size, and its
        // pixels match the picture only while the two agree.
        renderer->SetScreen(GetParam());
        host.Renderer.SetSize(GetParam());
        for (const char* file : {"models/cube.glb", "models/two_bone.glb", "textures/checker.png"}) {
            std::filesystem::create_directories((content.Dir() / file).parent_path());
            std::filesystem::copy_file(ts::kFixtures / file, content.Dir() / file);
        }
        content.Write("animation/Strip.json", kStrip);
        engine::Object& camera = engine.CreateObject("Camera");
        camera.SetPosition({0, 1.5f, -6});
        camera.AddComponent<engine::Camera>();
    }
    void TearDown() override {
        // The renderer goes first, while the context that holds its OpenGL objects still exists.
        renderer.reset();
        window.reset();
    }
    // The frame the engine just built, drawn and read back.
    Picture Draw() {
        renderer->Draw(host.Renderer.Last());
        Picture p{GetParam().Width, GetParam().Height, {}};
        EXPECT_TRUE(renderer->ReadPixels(p.Pixels));
        return p;
    }
    // Fractions are cut off, and y counts down from the top row. With no camera in the last frame,
    // at(0) throws.
    glm::ivec2 PixelOf(glm::vec3 world) const {
        const glm::vec2 p = ts::Project(host.Renderer.Last().Cameras.at(0), GetParam(), world);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }

    // Members are destroyed in reverse order, so declaring the window first also keeps it alive
    // longer than the renderer.
    std::unique_ptr<ts::GlWindow> window;
    std::unique_ptr<desktop::GlRenderer> renderer;
};

// Loose in red, since lighting may darken the surface, but strict in green and blue.
bool IsRed(Picture::Rgb c) {
    return c.R > 120 && c.G < 60 && c.B < 60;
}

TEST_P(GlEngineSceneTest, ASkinnedModelIsDrawnInThePoseOfTheClipItsAnimatorPlays) {
    engine::Object& hero = engine.CreateObject("Hero");
    auto* body = engine.CreateObject("Body", &hero).AddComponent<engine::MeshRenderer>();
    body->Mesh = "models/two_bone.glb#Strip";
    body->Material().Color = {1, 0, 0, 1};
    std::string error;
    auto* animator = hero.AddComponent<engine::Animator>();
    animator->SetModel(engine.Assets().Get<engine::Model>("models/two_bone.glb", error));
    animator->SetController(engine.Assets().Get<engine::AnimatorController>("Strip", error));
    ASSERT_TRUE(animator->GetModel() && animator->Controller()) << error;

    Frame();
    // Found once and used for both pictures, as the camera stays where it is. The strip must cover
    // only the lower point at rest and only the upper one when lifted.
    const glm::ivec2 foot = PixelOf({0, 0.3f, 0}), overhead = PixelOf({0, 2.6f, 0});
    Picture p = Draw();
    EXPECT_TRUE(IsRed(p.At(foot.x, foot.y)));
    EXPECT_FALSE(IsRed(p.At(overhead.x, overhead.y)));

    // The clip rises half a unit per second, and the run ends short of two seconds, where the loop
    // would drop the strip back to its start.
    Run(1.75);  // lifted by 0.875 units
    ASSERT_NEAR(animator->StateTime(), 1.875f, 0.2f);
    p = Draw();
    EXPECT_FALSE(IsRed(p.At(foot.x, foot.y)));
    EXPECT_TRUE(IsRed(p.At(overhead.x, overhead.y)));
}

TEST_P(GlEngineSceneTest, AModelsCubeShowsItsTextureShiftedByItsRenderersOffset) {
    auto* crate = engine.CreateObject("Crate").AddComponent<engine::MeshRenderer>();
    crate->Mesh = "models/cube.glb";
    crate->Owner().SetPosition({0, 1.5f, -3.5f});
    crate->Material().Texture = "textures/checker.png";
    // The face towards the camera shows the checker's four quarters; half a texture width of offset
    // swaps the left and right ones.
    Frame();
    // Both points lie on the plane half a unit in front of the crate's centre (-3.5 - 0.5 = -4), a
    // quarter unit to each side and above the middle, so each falls inside one quarter of the
    // checker and not on an edge.
    const glm::ivec2 left = PixelOf({-0.25f, 1.75f, -4.0f}), right = PixelOf({0.25f, 1.75f, -4.0f});
    const Picture plain = Draw();
    crate->Material().MainTextureOffset = {0.5f, 0};
    Frame();
    const Picture shifted = Draw();
    const auto same = [](Picture::Rgb x, Picture::Rgb y) {
        return std::abs(x.R - y.R) < 12 && std::abs(x.G - y.G) < 12 && std::abs(x.B - y.B) < 12;
    };
    const auto show = [](Picture::Rgb c) {
        return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
    };
    const Picture::Rgb pl = plain.At(left.x, left.y), pr = plain.At(right.x, right.y);
    const Picture::Rgb sl = shifted.At(left.x, left.y), sr = shifted.At(right.x, right.y);
    SCOPED_TRACE("plain " + show(pl) + " " + show(pr) + " shifted " + show(sl) + " " + show(sr));
    // Without this check a crate in one flat colour would pass the two comparisons that follow.
    EXPECT_FALSE(same(pl, pr));
    EXPECT_TRUE(same(sl, pr));
    EXPECT_TRUE(same(sr, pl));
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, GlEngineSceneTest,
                         ::testing::Values(host::ScreenSize{320, 240}, host::ScreenSize{240, 320}),
                         [](const ::testing::TestParamInfo<host::ScreenSize>& size) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the sizes are joined by an "x", as in 320x240.
                             return std::to_string(size.param.Width) + "x" +
                                    std::to_string(size.param.Height);
                         });

}  // namespace
