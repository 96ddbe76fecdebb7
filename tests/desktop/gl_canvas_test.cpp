#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/gl_scene.hpp"

// Canvases in the OpenGL renderer: quads filled, sliced and tinted, text and quads in one order.
namespace {

namespace ts = testing_support;
using ts::Picture;

class GlCanvasTest : public ts::GlRendererTest {};

host::DrawList CanvasList(host::ScreenSize screen, float scale = 1) {
    host::DrawList list;
    list.Screen = screen;
    host::CanvasPass canvas;
    canvas.Scale = scale;
    list.Canvases.push_back(canvas);
    return list;
}
void EndCanvas(host::DrawList& list) {
    list.Canvases.back().Quads = {0, static_cast<std::uint32_t>(list.Quads.size())};
    list.Canvases.back().Texts = {0, static_cast<std::uint32_t>(list.Texts.size())};
}

TEST_P(GlCanvasTest, AFilledQuadCoversItsFillOfItsWidthFromTheLeftInItsTint) {
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    const host::ScreenRect rect{std::round(w * 0.1f), std::round(h * 0.2f), std::round(w * 0.8f),
                                std::round(h * 0.2f)};
    const int row = static_cast<int>(rect.Y + rect.Height / 2);
    for (const float fill : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(fill);
        host::DrawList list = CanvasList(screen);
        host::UiQuad quad;
        quad.Rect = rect;
        quad.Color = {0.5f, 0.5f, 1, 1};
        quad.Fill = fill;
        list.Quads.push_back(quad);
        EndCanvas(list);
        const Picture p = Render(list);
        int covered = 0;
        for (int x = 0; x < p.Width; ++x) {
            const Picture::Rgb c = p.At(x, row);
            if (c.B == 0) continue;
            ++covered;
            EXPECT_NEAR(c.R, 128, 2);
            EXPECT_NEAR(c.B, 255, 1);
            EXPECT_GE(static_cast<float>(x), rect.X);
        }
        EXPECT_NEAR(covered, fill * rect.Width, 1.5f);
        // Nothing above or below the rectangle.
        EXPECT_EQ(p.At(static_cast<int>(rect.X + 2), static_cast<int>(rect.Y) - 2).B, 0);
        EXPECT_EQ(p.At(static_cast<int>(rect.X + 2), static_cast<int>(rect.Y + rect.Height) + 2).B, 0);
    }
}

TEST_P(GlCanvasTest, ANineSlicedQuadKeepsItsBordersAtTheirSizeWhileTheMiddleStretches) {
    // 8 x 8 texture pixels: a red frame two pixels wide around a green middle.
    const std::uint32_t r = 0xff0000ff, g = 0x00ff00ff;
    const host::TextureData panel =
        ts::CellTexture(8, 8, {{r, r, r, r}, {r, g, g, r}, {r, g, g, r}, {r, r, r, r}});
    const host::ScreenRect rect{20, 20, 160, 100};
    for (const bool sliced : {false, true}) {
        SCOPED_TRACE(sliced ? "sliced" : "stretched");
        host::DrawList list = CanvasList(screen, 3);  // borders 2 texture pixels = 6 screen pixels
        host::UiQuad quad;
        quad.Rect = rect;
        quad.Texture = &panel;
        if (sliced) quad.Border = {2, 2, 2, 2};
        list.Quads.push_back(quad);
        EndCanvas(list);
        const Picture p = Render(list);
        const auto red = [](Picture::Rgb c) { return c.R > 200 && c.G < 50; };
        const auto green = [](Picture::Rgb c) { return c.G > 200 && c.R < 50; };
        const int midY = static_cast<int>(rect.Y + rect.Height / 2),
                  midX = static_cast<int>(rect.X + rect.Width / 2);
        EXPECT_TRUE(red(p.At(static_cast<int>(rect.X) + 2, midY)));               // left edge
        EXPECT_TRUE(red(p.At(static_cast<int>(rect.X + rect.Width) - 3, midY)));  // right edge
        EXPECT_TRUE(red(p.At(midX, static_cast<int>(rect.Y) + 2)));               // top edge
        EXPECT_TRUE(green(p.At(midX, midY)));                                     // the middle
        // 25 pixels in: inside the stretched frame (160 * 2 / 8 = 40 pixels wide), past the sliced one.
        EXPECT_EQ(green(p.At(static_cast<int>(rect.X) + 25, midY)), sliced);
        EXPECT_EQ(red(p.At(midX, static_cast<int>(rect.Y) + 20)), !sliced);
    }
}

TEST_P(GlCanvasTest, QuadsAndTextsOfACanvasAreDrawnInTheirSharedOrder) {
    std::string error;
    const host::FontData font = ts::FixtureFont(32, error);
    ASSERT_GT(font.Atlas.Width, 0) << error;
    const host::ScreenRect rect{10, 10, 200, 60};
    for (const bool textOnTop : {false, true}) {
        SCOPED_TRACE(textOnTop ? "text over the quad" : "quad over the text");
        host::DrawList list = CanvasList(screen);
        // An opaque blue cover and a white label in the same place.
        host::UiQuad cover;
        cover.Rect = rect;
        cover.Color = {0, 0, 1, 1};
        cover.Order = textOnTop ? 1 : 2;
        list.Quads.push_back(cover);
        host::TextRun run;
        run.Rect = rect;
        run.Font = &font;
        run.PixelSize = 32;
        run.Color = {1, 1, 1, 1};
        run.Align = host::TextAlign::Center;
        run.VerticalAlign = host::TextVerticalAlign::Middle;
        list.TextChars = "MMMM";
        run.Text = {0, 4};
        run.Order = textOnTop ? 2 : 1;
        list.Texts.push_back(run);
        EndCanvas(list);
        const Picture p = Render(list);
        int white = 0;
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.Width; ++x) white += p.At(x, y).R > 200 ? 1 : 0;
        }
        if (textOnTop) {
            EXPECT_GT(white, 50);
        } else {
            EXPECT_EQ(white, 0);
        }
        EXPECT_EQ(renderer->LastFrame().UiBatches, 2);  // the plain quad, then the font's atlas
    }
}

TEST_P(GlCanvasTest, TextWithoutAFontIsDrawnInTheFallbackFontOrNotAtAll) {
    std::string error;
    const host::FontData fallback = ts::FixtureFont(24, error);
    ASSERT_GT(fallback.Atlas.Width, 0) << error;
    for (const bool withFallback : {false, true}) {
        SCOPED_TRACE(withFallback ? "with a fallback font" : "without");
        desktop::GlRendererOptions options{ts::kShaders, 0};
        if (withFallback) options.FallbackFont = &fallback;
        const auto own = desktop::GlRenderer::Create(options, error);
        ASSERT_TRUE(own) << error;
        own->SetScreen(screen);
        host::DrawList list = CanvasList(screen);
        host::TextRun run;
        run.Rect = {0, 0, static_cast<float>(screen.Width), static_cast<float>(screen.Height)};
        run.PixelSize = 24;
        list.TextChars = "Fallback";
        run.Text = {0, 8};
        list.Texts.push_back(run);
        EndCanvas(list);
        own->Draw(list);
        Picture p{screen.Width, screen.Height, {}};
        ASSERT_TRUE(own->ReadPixels(p.Pixels));
        int lit = 0;
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.Width; ++x) lit += p.At(x, y).R > 128 ? 1 : 0;
        }
        EXPECT_EQ(lit > 20, withFallback) << lit;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, GlCanvasTest, ts::kGlSetups, ts::SetupName);

}  // namespace
