/*
 * Loads scenes whose objects carry the game's own behaviours, advances the engine, and compares
 * the draw list the renderer recorded last with the state of the components behind it. One fixture
 * writes a small scene into a content folder of its own for each test; the other loads the test
 * level by name. In both, a scene must be loaded and at least one frame run before the recorded
 * list is read.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/components/canvas.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

// The game's own behaviours and scenes, as the render stage draws them.
namespace {

// ContentHolder comes first among the bases because bases are constructed in that order: the
// content folder has to exist before GameFixture is handed its path.
class RenderLevelTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    RenderLevelTest() : GameFixture(content.Dir()) {}
    // Takes the JSON of one or more objects, separated by commas. It must not be empty, because
    // the camera put in front already ends with a comma.
    bool Load(const std::string& objects) {
        content.Scene("Level", R"({"objects": [{"name": "Camera", "position": [0, 0, -10],
            "components": [{"type": "Camera"}]}, )" +
                                   objects + "]}");
        return engine.LoadSceneNow("Level");
    }
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
};

TEST_F(RenderLevelTest, AScrollingSurfaceIsDrawnWithTheOffsetOfRealTimeEvenWhilePaused) {
    ASSERT_TRUE(Load(R"({"name": "Lava", "components": [
        {"type": "MeshRenderer", "fields": {"Mesh": "Plane", "Material": {"Texture": "textures/lava.png"}}},
        {"type": "textureScrolling", "fields": {"offSetX": 0.5, "offSetY": -0.25}}]})"));
    const auto* lava = engine.Find("Lava")->GetComponent<engine::MeshRenderer>();
    Run(1);
    // An offset driven by scaled time would stop here at 0.5 and fail the check for 1.0 below.
    engine.SetTimeScale(0);
    Run(1);
    const host::MeshDraw* draw = host.Renderer.MeshOf(lava);
    ASSERT_NE(draw, nullptr);
    EXPECT_FLOAT_EQ(draw->TextureOffset.X, 1.0f);  // two seconds of real time at 0.5 widths a second
    EXPECT_FLOAT_EQ(draw->TextureOffset.Y, -0.5f);
    // The texture file is not there: reported once, naming it, and the surface drawn in its colour.
    EXPECT_EQ(draw->Texture, nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, "textures/lava.png"), 1u);
}

TEST_F(RenderLevelTest, TheFinishMarkerDrainsTheColourOfThePicture) {
    ASSERT_TRUE(Load(R"({"name": "PostProcessing", "components": [{"type": "PostProcessVolume",
            "fields": {"Profile": {"ColorGrading": {"Saturation": 20}}}}]},
        {"name": "FinishMarker", "tag": "CheckPoint", "components": [{"type": "FinishRotate"}]})"));
    // Bound before the frame but read after it, so the comparison below sees the saturation the
    // marker has changed by then, not the 20 of the scene.
    const auto& grading =
        engine.Find("PostProcessing")->GetComponent<engine::PostProcessVolume>()->Profile().ColorGrading();
    Frame();
    ASSERT_EQ(Drawn().Cameras.size(), 1u);
    EXPECT_TRUE(Drawn().Cameras[0].Grade.Enabled);
    EXPECT_FLOAT_EQ(Drawn().Cameras[0].Grade.Saturation, -55);  // 20 + (-100 - 20) x 5 x 0.125
    EXPECT_EQ(Drawn().Cameras[0].Grade.Saturation, grading.Saturation);
    Run(2);
    // The value closes in on -100 by steps, so a remaining gap under 0.1 is enough.
    EXPECT_LT(Drawn().Cameras[0].Grade.Saturation, -99.9f);
}

// The test level's heads-up coin counter: anchored at the canvas's top-right corner, 40 units in from
// the right edge and 28 down from the top, 200 x 64 units (its layout), with a 48-unit font.
class RenderHudTest : public testing_support::GameFixture {
protected:
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
};

TEST_F(RenderHudTest, TheCoinCounterIsDrawnWithItsTextAtItsCornerOnADesktopAndAPhone) {
    for (const host::ScreenSize screen : {host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}}) {
        SCOPED_TRACE(screen.Width);
        host.Renderer.SetSize(screen);
        ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
        Run(1);
        engine::Object* label = engine.Find("Canvas/Hud/CoinsText");
        ASSERT_NE(label, nullptr);
        const engine::Text& text = *label->GetComponent<engine::Text>();
        const host::TextRun* run = host.Renderer.TextRunOf(&text);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(Drawn().TextOf(*run), text.Value);
        EXPECT_EQ(host.Renderer.FindText(text.Value), run);

        const host::CanvasPass* hud = nullptr;
        for (const host::CanvasPass& pass : Drawn().Canvases) {
            // The pass is matched by the Canvas component two levels above the label, so its place
            // in the list does not matter.
            if (pass.Source == label->Parent()->Parent()->GetComponent<engine::Canvas>()) hud = &pass;
        }
        ASSERT_NE(hud, nullptr);
        // Using the recorded scale keeps the expectations valid for both screens: at scale 1 and
        // width 1920 the label's right edge is 1880 and its left edge 1680.
        const float s = hud->Scale;
        EXPECT_FLOAT_EQ(run->Rect.X + run->Rect.Width, float(screen.Width) - 40 * s);
        EXPECT_FLOAT_EQ(run->Rect.Y, 28 * s);
        EXPECT_FLOAT_EQ(run->Rect.Width, 200 * s);
        EXPECT_FLOAT_EQ(run->Rect.Height, 64 * s);
        EXPECT_FLOAT_EQ(run->PixelSize, 48 * s);
    }
}

}  // namespace
