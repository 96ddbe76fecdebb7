/*
 * Draws small scenes with the OpenGL renderer and judges the result from sampled pixels and the
 * renderer's frame counters. A camera test builds a camera pass, opens it in a draw list, adds
 * mesh draws, closes it with EndPass and renders. World points are turned into pixel positions
 * with the same pass, so the samples follow the window size. The label test uses a canvas with no
 * camera, which leaves a black background to search for ink. Checks use margins between colours
 * rather than exact values, except where grey or black must be exact.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/gl_scene.hpp"
#include "engine/render/builtin_meshes.hpp"
#include "platform/desktop/gl/gl_renderer.hpp"

// The OpenGL renderer drawing hand-made draw lists into a real context: colours at the pixels where the
// scene puts them, for OpenGL 3.3 core and OpenGL ES 3.0 at two window sizes.
namespace {

using testing_support::Picture;
namespace ts = testing_support;

using ts::Setup;

// Adds nothing to the shared fixture. The type gives these tests a suite name of their own, which
// the instantiation at the end of the file pairs with the GL setups.
class GlSceneTest : public ts::GlRendererTest {};

// Brightness as one number from 0 to 765, with alpha left out. A difference of 120 is an average
// of 40 in each channel.
int Sum(Picture::Rgb c) {
    return c.R + c.G + c.B;
}
std::string Show(Picture::Rgb c) {
    return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
}

TEST_P(GlSceneTest, ABoxIsLitOnTheSideFacingTheSunAndDarkerOnTheOther) {
    const auto cube = engine::BuiltinMesh("Cube");
    // The camera stands on the negative z side and looks along +z, so the two faces it sees after
    // the turn are those with negative z.
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -4}, {0, 0, 0});
    host::DrawList list = ListWith(pass);
    // Turned 45 degrees: the face on the left looks towards the sun, the one on the right away from it.
    list.Meshes.push_back(ts::MeshAt(
        *cube, glm::rotate(glm::mat4(1), glm::radians(45.0f), glm::vec3(0, 1, 0)), {0.9f, 0.9f, 0.9f, 1}));
    ts::EndPass(list);
    const Picture p = Render(list);

    // For a cube of side 1 a face centre is 0.5 from the middle. Turned by 45 degrees it lies at
    // 0.5 * 0.707 = 0.354 along x and z, so both samples fall near the middle of a face, away from
    // the edges.
    const glm::ivec2 left = PixelOf(pass, {-0.35f, 0, -0.35f}), right = PixelOf(pass, {0.35f, 0, -0.35f});
    const Picture::Rgb lit = p.At(left.x, left.y), shaded = p.At(right.x, right.y);
    // Close to the top left corner, where the box does not reach at this distance.
    const Picture::Rgb sky = p.At(2, 2);
    SCOPED_TRACE("lit " + Show(lit) + " shaded " + Show(shaded) + " sky " + Show(sky));
    EXPECT_GT(Sum(lit), Sum(shaded) + 120);
    // Both faces are the box's grey, not the sky's blue.
    EXPECT_LT(std::abs(lit.R - lit.B), 25);
    // The shaded side may take a slight tint from the light around it, so red and blue need only
    // be close, not equal.
    EXPECT_LT(std::abs(shaded.R - shaded.B), 25);
    EXPECT_GT(sky.B, sky.R + 40);  // the sky overhead: the camera's blue background
    const host::ScreenSize s = renderer->Size();
    EXPECT_EQ(s, screen);
    EXPECT_EQ(renderer->LastFrame().MeshBatches, 1);
    // Six faces of two triangles each. A box submitted twice or lost would change this count even
    // if the pixels still looked right.
    EXPECT_EQ(renderer->LastFrame().Triangles, 12);
}

TEST_P(GlSceneTest, ABoxCastsItsShadowOnTheGroundAwayFromTheSun) {
    const auto cube = engine::BuiltinMesh("Cube");
    const auto plane = engine::BuiltinMesh("Plane");
    // Looking straight down makes the view direction parallel to the y axis, which therefore
    // cannot serve as the up vector. Passing +z as up makes +z point to the top of the picture.
    const host::CameraPass pass = ts::CameraAt(screen, {0, 10, 0}, {0, 0, 0}, {0, 0, 1});
    host::DrawList list = ListWith(pass);
    list.Meshes.push_back(ts::MeshAt(*plane, glm::mat4(1), {0.8f, 0.8f, 0.8f, 1}));
    list.Meshes.push_back(ts::MeshAt(*cube, glm::translate(glm::mat4(1), {0, 2, 0}), {0.8f, 0.2f, 0.2f, 1}));
    ts::EndPass(list);
    const Picture p = Render(list);

    // The sun is up, to the left and behind: the shadow of a box two units up falls right and ahead.
    const glm::ivec2 shadow = PixelOf(pass, {1.15f, 0, 1.3f}), open = PixelOf(pass, {-2.5f, 0, -2.5f});
    const Picture::Rgb inShadow = p.At(shadow.x, shadow.y), inSun = p.At(open.x, open.y);
    SCOPED_TRACE("shadow " + Show(inShadow) + " sun " + Show(inSun));
    EXPECT_GT(Sum(inSun), Sum(inShadow) + 90);
    EXPECT_LT(std::abs(inShadow.R - inShadow.G), 25);  // ground, not the red box
    EXPECT_EQ(renderer->LastFrame().ShadowDrawCalls, 2);
}

TEST_P(GlSceneTest, TheMaterialsTextureOffsetShiftsTheTexture) {
    // Left half red, right half green.
    const host::TextureData texture = ts::CellTexture(4, 4, {{0xff0000ff, 0x00ff00ff}});
    host::MeshData quad;
    // The quad is 4 units wide, so with the texture spread once across it the samples at x -1 and
    // 1 read at u 0.25 and 0.75, the middle of each colour and far from the seam.
    ts::AddQuad(quad, {-2, -2}, {2, 2});
    ts::Bounds(quad);
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -5}, {0, 0, 0});
    const glm::ivec2 leftPx = PixelOf(pass, {-1, 0, 0}), rightPx = PixelOf(pass, {1, 0, 0});

    struct Case {
        float Offset;
        bool LeftRed;
    };
    // The texture has to repeat for these to hold. Offset 0.5 takes the samples from 0.25 and 0.75
    // to 0.75 and 1.25, which wraps to 0.25, so the colours swap. Offset 1 comes back to the
    // start, and -0.5 takes 0.25 to -0.25, which wraps to 0.75.
    for (const Case c : {Case{0, true}, Case{0.5f, false}, Case{1, true}, Case{-0.5f, false}}) {
        SCOPED_TRACE(c.Offset);
        host::DrawList list = ListWith(pass);
        host::MeshDraw d = ts::MeshAt(quad, glm::mat4(1));
        // The draw holds a pointer, so the texture has to outlive the Render call. It is declared
        // outside the loop and shared by the four cases.
        d.Texture = &texture;
        d.TextureOffset = {c.Offset, 0};
        list.Meshes.push_back(d);
        ts::EndPass(list);
        const Picture p = Render(list);
        const Picture::Rgb left = p.At(leftPx.x, leftPx.y), right = p.At(rightPx.x, rightPx.y);
        SCOPED_TRACE("left " + Show(left) + " right " + Show(right));
        const auto red = [](Picture::Rgb x) { return x.R > 150 && x.G < 60 && x.B < 60; };
        const auto green = [](Picture::Rgb x) { return x.G > 150 && x.R < 60 && x.B < 60; };
        EXPECT_TRUE(c.LeftRed ? red(left) : green(left));
        EXPECT_TRUE(c.LeftRed ? green(right) : red(right));
    }
}

TEST_P(GlSceneTest, ASkinnedMeshIsDrawnWhereItsPoseTakesItNotInItsBindPose) {
    // Two stacked panels: the lower follows joint 0 (the root), the upper joint 1.
    host::MeshData strip;
    strip.Name = "strip";
    ts::AddQuad(strip, {-0.4f, 0}, {0.4f, 1});
    ts::AddQuad(strip, {-0.4f, 1}, {0.4f, 2});
    for (std::size_t i = 0; i < strip.Positions.size(); ++i) {
        // Each quad adds four vertices, so indices 0 to 3 are the lower panel and 4 to 7 the upper
        // one.
        const bool upper = i >= 4;
        strip.Joints.push_back({static_cast<std::uint16_t>(upper ? 1 : 0), 0, 0, 0});
        // The whole weight is on the first joint slot, so the panels move rigidly and the other
        // three slots have no effect.
        strip.Weights.push_back({1, 0, 0, 0});
    }
    // Joint 1 sits at y 1 in the bind pose, and its inverse bind matrix takes that away again. The
    // root is at the origin and needs the identity.
    strip.InverseBindMatrices = {host::Mat4{}, ts::ToHost(glm::translate(glm::mat4(1), {0, -1, 0}))};
    // One parent per joint: -1 marks the root, and joint 1 hangs from joint 0.
    strip.JointParents = {-1, 0};
    ts::Bounds(strip);
    ASSERT_TRUE(strip.Skinned());

    const host::CameraPass pass = ts::CameraAt(screen, {0, 1, -5}, {0, 1, 0});
    // The upper panel covers x -0.4 to 0.4 in the bind pose and 1.1 to 1.9 when posed. The two
    // ranges do not overlap, so each upper sample can be mesh in one case only.
    const glm::ivec2 lower = PixelOf(pass, {0, 0.5f, 0}), boundUpper = PixelOf(pass, {0, 1.5f, 0}),
                     posedUpper = PixelOf(pass, {1.5f, 1.5f, 0});
    const auto isMesh = [](Picture::Rgb c) { return c.R > 150 && c.G > 100 && c.B < 60; };
    for (const bool posed : {false, true}) {
        SCOPED_TRACE(posed ? "posed" : "bind pose");
        host::DrawList list = ListWith(pass);
        host::MeshDraw d = ts::MeshAt(strip, glm::mat4(1), {1, 0.8f, 0, 1});
        if (posed) {
            // The upper joint moved 1.5 units right of its bind place.
            list.PoseMatrices.push_back(host::Mat4{});  // one that is not this draw's, before its own
            // First matrix and count: this draw uses entries 1 and 2. A renderer that ignored the
            // start would give the upper joint the identity at entry 1 and leave the panel in its
            // bind place.
            d.Pose = {1, 2};
            list.PoseMatrices.push_back(host::Mat4{});
            // Pose matrices act on bind-pose vertices directly, with the inverse bind already
            // worked in. This one takes (0, 1.5) to (1.5, 1.5), the sampled point. Applying the
            // inverse bind once more would lower it to y 0.5 and miss.
            list.PoseMatrices.push_back(ts::ToHost(glm::translate(glm::mat4(1), {1.5f, 0, 0})));
        }
        list.Meshes.push_back(d);
        ts::EndPass(list);
        const Picture p = Render(list);
        SCOPED_TRACE("lower " + Show(p.At(lower.x, lower.y)) + " bound " +
                     Show(p.At(boundUpper.x, boundUpper.y)) + " posed " +
                     Show(p.At(posedUpper.x, posedUpper.y)));
        EXPECT_TRUE(isMesh(p.At(lower.x, lower.y)));
        EXPECT_EQ(isMesh(p.At(boundUpper.x, boundUpper.y)), !posed);
        EXPECT_EQ(isMesh(p.At(posedUpper.x, posedUpper.y)), posed);
    }
}

TEST_P(GlSceneTest, ASaturationOfMinusHundredTurnsThePictureGrey) {
    const auto cube = engine::BuiltinMesh("Cube");
    const host::CameraPass pass = ts::CameraAt(screen, {0, 0, -3}, {0, 0, 0});
    // The run at 0 is the control: it proves that the scene has colour to lose, without which the
    // count of 0 at -100 would mean little.
    for (const float saturation : {0.0f, -100.0f}) {
        SCOPED_TRACE(saturation);
        host::DrawList list = ListWith(pass);
        list.Cameras.back().Grade = {true, saturation};
        list.Meshes.push_back(ts::MeshAt(*cube, glm::mat4(1), {1, 0.1f, 0.1f, 1}));
        ts::EndPass(list);
        const Picture p = Render(list);
        int coloured = 0;
        // Every seventh pixel in both directions is enough and keeps the loop short. A 320 by 240
        // picture gives 46 * 35 = 1610 samples.
        for (int y = 0; y < p.Height; y += 7) {
            for (int x = 0; x < p.Width; x += 7) {
                const Picture::Rgb c = p.At(x, y);
                if (c.R != c.G || c.G != c.B) ++coloured;
            }
        }
        if (saturation == 0) {
            EXPECT_GT(coloured, 100);  // red box, blue sky
        } else {
            // Exact equality is asked for here: one sample whose channels differ by a single step
            // fails the test.
            EXPECT_EQ(coloured, 0);
        }
    }
}

TEST_P(GlSceneTest, ALabelsTextLiesInsideItsRectangleInItsColour) {
    std::string error;
    const host::FontData font = ts::FixtureFont(32, error);
    // An empty atlas means that the font did not load, and nothing below could be drawn, so the
    // test stops with the loader's message.
    ASSERT_GT(font.Atlas.Width, 0) << error;

    struct Case {
        host::TextAlign Align;
        host::TextVerticalAlign Vertical;
        float PixelSize;
    };
    for (const Case c : {Case{host::TextAlign::Left, host::TextVerticalAlign::Top, 24},
                         Case{host::TextAlign::Center, host::TextVerticalAlign::Middle, 32},
                         Case{host::TextAlign::Right, host::TextVerticalAlign::Bottom, 12}}) {
        SCOPED_TRACE(static_cast<int>(c.Align));
        SCOPED_TRACE(c.PixelSize);
        host::DrawList list;
        list.Screen = screen;
        host::CanvasPass canvas;
        // First entry and count in the list's Texts. The run is added further down, but before the
        // list is rendered.
        canvas.Texts = {0, 1};
        list.Canvases.push_back(canvas);
        host::TextRun run;
        const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
        // On a 320 by 240 screen this is x 64, y 72, width 192 and height 96, which leaves a
        // margin on each side where stray ink would be noticed.
        run.Rect = {w * 0.2f, h * 0.3f, w * 0.6f, h * 0.4f};
        run.Font = &font;
        run.PixelSize = c.PixelSize;
        run.Color = {1, 1, 0, 1};
        list.TextChars = "Hello Wg";
        // Offset and length in the characters shared by the list, here 0 and 8. The text is chosen
        // with a g, which reaches below the baseline and so tests the lower edge when aligned to
        // the bottom.
        run.Text = {0, static_cast<std::uint32_t>(list.TextChars.size())};
        run.Align = c.Align;
        run.VerticalAlign = c.Vertical;
        list.Texts.push_back(run);
        const Picture p = Render(list);

        int inside = 0, outside = 0;
        float sumX = 0, sumY = 0;
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.Width; ++x) {
                const Picture::Rgb px = p.At(x, y);
                if (px.R < 60) continue;  // background: no camera, black
                EXPECT_LT(px.B, 40);      // yellow text on black
                // Pixel x covers x to x + 1, so its centre is what is tested against the
                // rectangle.
                if (run.Rect.Contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) {
                    ++inside;
                    sumX += static_cast<float>(x);
                    sumY += static_cast<float>(y);
                } else {
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        // The alignment shows in where the ink sits.
        const float meanX = inside > 0 ? sumX / static_cast<float>(inside) : 0;
        // The check on the ink count does not end the test, so a label that drew nothing still
        // gets here and must not divide by zero.
        const float meanY = inside > 0 ? sumY / static_cast<float>(inside) : 0;
        const float middle = run.Rect.X + run.Rect.Width / 2, centreY = run.Rect.Y + run.Rect.Height / 2;
        if (c.Vertical == host::TextVerticalAlign::Top) {
            // With the 96 pixel high rectangle at y 72 the centre is 120, so the mean row has to
            // be above 120 - 14.4 = 105.6.
            EXPECT_LT(meanY, centreY - run.Rect.Height * 0.15f);
        } else if (c.Vertical == host::TextVerticalAlign::Middle) {
            EXPECT_NEAR(meanY, centreY, run.Rect.Height * 0.1f);
        } else {
            EXPECT_GT(meanY, centreY + run.Rect.Height * 0.15f);
        }
        if (c.Align == host::TextAlign::Left) {
            // With the 192 pixel wide rectangle at x 64 the middle is 160, so the mean column has
            // to be left of 160 - 19.2 = 140.8.
            EXPECT_LT(meanX, middle - run.Rect.Width * 0.1f);
        } else if (c.Align == host::TextAlign::Center) {
            EXPECT_NEAR(meanX, middle, run.Rect.Width * 0.1f);
        } else {
            EXPECT_GT(meanX, middle + run.Rect.Width * 0.1f);
        }
    }
}

TEST_P(GlSceneTest, AResizedScreenIsDrawnAndReadAtItsNewSize) {
    const auto cube = engine::BuiltinMesh("Cube");
    // One renderer goes through three sizes in turn, the last much taller than wide, so buffers
    // kept from an earlier size would show up.
    for (const host::ScreenSize size : {host::ScreenSize{200, 150}, screen, host::ScreenSize{96, 300}}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        renderer->SetScreen(size);
        EXPECT_EQ(renderer->Size(), size);
        host::DrawList list;
        list.Screen = size;
        // The camera is built for the new size, so its projection matches the new proportions.
        const host::CameraPass pass = ts::CameraAt(size, {0, 0, -4}, {0, 0, 0});
        ts::BeginPass(list, pass);
        list.Meshes.push_back(ts::MeshAt(*cube, glm::mat4(1), {1, 0, 0, 1}));
        ts::EndPass(list);
        renderer->Draw(list);
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(renderer->ReadPixels(rgba));
        // Picture indexes the bytes without a bounds check, so a wrong length has to stop the test
        // here. 200 by 150 must give 120000 bytes.
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size.Width * size.Height * 4));
        const Picture p{size.Width, size.Height, rgba};
        const Picture::Rgb centre = p.At(size.Width / 2, size.Height / 2), corner = p.At(1, 1);
        EXPECT_GT(centre.R, 150) << Show(centre);
        EXPECT_LT(centre.G, 60) << Show(centre);
        EXPECT_GT(corner.B, corner.R) << Show(corner);
    }
}

TEST_P(GlSceneTest, ANothingSizedScreenDrawsNothingAndReadsNothing) {
    renderer->SetScreen({0, 0});
    std::vector<std::uint8_t> rgba;
    EXPECT_FALSE(renderer->ReadPixels(rgba));  // nothing drawn yet
    host::DrawList list;
    // The camera is made for a 1 by 1 screen because a size of zero has no aspect ratio. The
    // renderer's own screen stays at 0 by 0.
    ts::BeginPass(list, ts::CameraAt({1, 1}, {0, 0, -4}, {0, 0, 0}));
    ts::EndPass(list);
    renderer->Draw(list);  // a minimised window: no crash, no picture
    EXPECT_FALSE(renderer->ReadPixels(rgba));
    EXPECT_EQ(renderer->LastFrame().DrawCalls, 0);
}

TEST_P(GlSceneTest, ALaterCameraDrawsInItsViewportOverTheFirst) {
    const auto cube = engine::BuiltinMesh("Cube");
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    host::DrawList list;
    list.Screen = screen;
    // The first camera sees the sky only; the second, in the right half, clears depth and sees a red box.
    ts::BeginPass(list, ts::CameraAt(screen, {0, 0, -4}, {0, 0, 0}));
    // BeginPass has put the camera at the back of the list, so its background is changed there.
    list.Cameras.back().ClearColor = {0.1f, 0.2f, 0.9f, 1};
    ts::EndPass(list);
    const host::ScreenSize half{screen.Width / 2, screen.Height};
    // Built for the half-width size, to match the proportions of the viewport it is given next.
    host::CameraPass second = ts::CameraAt(half, {0, 0, -3}, {0, 0, 0});
    second.Viewport = {w / 2, 0, w / 2, h};
    // Keeps the colour that the first camera left and resets the depth, so nothing from the first
    // pass can hide the box.
    second.Clear = host::ClearKind::DepthOnly;
    ts::BeginPass(list, second);
    list.Meshes.push_back(ts::MeshAt(*cube, glm::mat4(1), {1, 0, 0, 1}));
    ts::EndPass(list);
    const Picture p = Render(list);
    // Three quarters across is the middle of the right half: on a 320 wide screen column 239, in a
    // half that runs from 160 to 319.
    const Picture::Rgb left = p.AtFraction(0.25f, 0.5f), right = p.AtFraction(0.75f, 0.5f);
    EXPECT_GT(left.B, left.R + 40) << Show(left);  // the first camera's sky
    EXPECT_GT(right.R, 150) << Show(right);        // the box, in the middle of the right half
    EXPECT_LT(right.B, 60) << Show(right);
}

TEST_P(GlSceneTest, WhatNoCameraCoversIsBlackEveryFrame) {
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    // Two frames on the same renderer: sky left over from the first would show in the right half
    // of the second.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        host::DrawList list;
        list.Screen = screen;
        // The first frame covers the whole screen with sky; the second only its left half.
        host::CameraPass pass = ts::CameraAt(screen, {0, 0, -4}, {0, 0, 0});
        if (frame == 1) pass.Viewport = {0, 0, w / 2, h};
        ts::BeginPass(list, pass);
        ts::EndPass(list);
        const Picture p = Render(list);
        const Picture::Rgb right = p.AtFraction(0.75f, 0.5f);
        if (frame == 0) {
            EXPECT_GT(right.B, 100) << Show(right);
        } else {
            // No channel is negative, so a sum of 0 means that each one is exactly 0.
            EXPECT_EQ(right.R + right.G + right.B, 0) << Show(right);
        }
        EXPECT_GT(p.AtFraction(0.25f, 0.5f).B, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, GlSceneTest, ts::kGlSetups, ts::SetupName);

}  // namespace
