#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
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

// A square in the middle of the screen, half as tall as the screen, for the sweeps and turns below.
host::ScreenRect MiddleSquare(host::ScreenSize screen) {
    const float side = std::round(static_cast<float>(std::min(screen.Width, screen.Height)) * 0.5f);
    return {std::round((static_cast<float>(screen.Width) - side) / 2),
            std::round((static_cast<float>(screen.Height) - side) / 2), side, side};
}

// Whether the picture is lit at the point (fx, fy) of the rectangle, in halves of its size from its
// centre: -1, -1 is its top-left corner, 1, 1 its bottom-right one.
bool LitAt(const Picture& p, const host::ScreenRect& r, float fx, float fy) {
    const host::Float2 c = r.Center();
    return p.At(static_cast<int>(c.X + fx * r.Width / 2), static_cast<int>(c.Y + fy * r.Height / 2)).G > 128;
}

TEST_P(GlCanvasTest, ARadialFillSweepsClockwiseFromTheTopAndAVerticalOneRisesFromTheBottom) {
    const host::ScreenRect rect = MiddleSquare(screen);
    constexpr host::UiFillOrigin kTop = host::UiFillOrigin::Top;
    struct Case {
        const char* Name;
        host::UiFill Method;
        float Fill;
        float Angle;
        host::UiFillOrigin Origin;
        // Lit at the middles of the quarters: top-right, bottom-right, bottom-left, top-left.
        bool TopRight, BottomRight, BottomLeft, TopLeft;
    };
    const Case cases[] = {
        {"radial 0.25", host::UiFill::Radial360, 0.25f, 0, kTop, true, false, false, false},
        {"radial 0.5", host::UiFill::Radial360, 0.5f, 0, kTop, true, true, false, false},
        {"radial 0.75", host::UiFill::Radial360, 0.75f, 0, kTop, true, true, true, false},
        {"radial 1", host::UiFill::Radial360, 1, 0, kTop, true, true, true, true},
        // Other origins: the sweep starts at that side and still goes clockwise.
        {"radial 0.25 from the right", host::UiFill::Radial360, 0.25f, 0, host::UiFillOrigin::Right, false,
         true, false, false},
        {"radial 0.25 from the bottom", host::UiFill::Radial360, 0.25f, 0, host::UiFillOrigin::Bottom, false,
         false, true, false},
        {"radial 0.5 from the left", host::UiFill::Radial360, 0.5f, 0, host::UiFillOrigin::Left, true, false,
         false, true},
        // The sweep turns with the quad: a quarter turn counter-clockwise takes the top-right quarter to
        // the top-left.
        {"radial 0.25 turned", host::UiFill::Radial360, 0.25f, 1.5707964f, kTop, false, false, false, true},
        {"vertical 0.5", host::UiFill::Vertical, 0.5f, 0, kTop, false, true, true, false},
        {"horizontal 0.5", host::UiFill::Horizontal, 0.5f, 0, kTop, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        host::DrawList list = CanvasList(screen);
        host::UiQuad quad;
        quad.Rect = rect;
        quad.Color = {0, 1, 0, 1};
        quad.Method = c.Method;
        quad.Fill = c.Fill;
        quad.Angle = c.Angle;
        quad.Origin = c.Origin;
        list.Quads.push_back(quad);
        EndCanvas(list);
        const Picture p = Render(list);
        EXPECT_EQ(LitAt(p, rect, 0.5f, -0.5f), c.TopRight);
        EXPECT_EQ(LitAt(p, rect, 0.5f, 0.5f), c.BottomRight);
        EXPECT_EQ(LitAt(p, rect, -0.5f, 0.5f), c.BottomLeft);
        EXPECT_EQ(LitAt(p, rect, -0.5f, -0.5f), c.TopLeft);
        EXPECT_FALSE(LitAt(p, rect, 0, -1.2f));  // nothing outside the rectangle
        EXPECT_EQ(renderer->LastFrame().UiBatches, 1);
    }
}

TEST_P(GlCanvasTest, ARadialQuarterHasCrispEdgesAlongTheTopAndRightAxes) {
    const host::ScreenRect rect = MiddleSquare(screen);
    host::DrawList list = CanvasList(screen);
    host::UiQuad quad;
    quad.Rect = rect;
    quad.Color = {0, 1, 0, 1};
    quad.Method = host::UiFill::Radial360;
    quad.Fill = 0.25f;
    list.Quads.push_back(quad);
    EndCanvas(list);
    const Picture p = Render(list);
    const float px = 3 / rect.Width * 2;  // three pixels, in halves of the side
    // Either side of the 12 o'clock line, and of the 3 o'clock line, a few pixels away.
    EXPECT_TRUE(LitAt(p, rect, px, -0.8f));
    EXPECT_FALSE(LitAt(p, rect, -px, -0.8f));
    EXPECT_TRUE(LitAt(p, rect, 0.8f, -px));
    EXPECT_FALSE(LitAt(p, rect, 0.8f, px));
    // Across the whole lit quarter: lit everywhere inside, untouched beyond.
    int lit = 0, total = 0;
    for (int y = 0; y < p.Height; ++y) {
        for (int x = 0; x < p.Width; ++x) lit += p.At(x, y).G > 128 ? 1 : 0;
    }
    total = static_cast<int>(rect.Width * rect.Height / 4);
    EXPECT_NEAR(lit, total, rect.Width * 1.5f);
}

TEST_P(GlCanvasTest, AQuadTurnedByAnEighthCoversItsDiamondsTipsAndNotItsBoundingBoxsCorners) {
    const host::ScreenRect rect = MiddleSquare(screen);
    for (const float angle : {0.0f, 0.78539816f, -0.78539816f}) {
        SCOPED_TRACE(angle);
        const bool turned = angle != 0;
        host::DrawList list = CanvasList(screen);
        host::UiQuad quad;
        quad.Rect = rect;
        quad.Color = {0, 1, 0, 1};
        quad.Angle = angle;
        list.Quads.push_back(quad);
        // An ordinary quad beside it: still one batch, one draw call.
        host::UiQuad plain;
        plain.Rect = {2, 2, 6, 6};
        plain.Color = {0, 1, 0, 1};
        list.Quads.push_back(plain);
        EndCanvas(list);
        const Picture p = Render(list);
        // The tips of the diamond lie 1.41 half-sides out along the axes.
        for (const auto& [fx, fy] : {std::pair{1.3f, 0.0f}, {-1.3f, 0.0f}, {0.0f, 1.3f}, {0.0f, -1.3f}}) {
            EXPECT_EQ(LitAt(p, rect, fx, fy), turned) << fx << ", " << fy;
        }
        // The square's own corners are outside the diamond.
        for (const auto& [fx, fy] :
             {std::pair{0.85f, 0.85f}, {-0.85f, 0.85f}, {0.85f, -0.85f}, {-0.85f, -0.85f}}) {
            EXPECT_EQ(LitAt(p, rect, fx, fy), !turned) << fx << ", " << fy;
        }
        EXPECT_TRUE(LitAt(p, rect, 0, 0));
        EXPECT_EQ(renderer->LastFrame().UiBatches, 1);
    }
}

TEST_P(GlCanvasTest, ATurnedNineSlicedQuadKeepsItsFrameAlongItsOwnEdges) {
    // The red frame of an 8 x 8 panel, turned a quarter: the frame is still where the turned edges are.
    const std::uint32_t r = 0xff0000ff, g = 0x00ff00ff;
    const host::TextureData panel =
        ts::CellTexture(8, 8, {{r, r, r, r}, {r, g, g, r}, {r, g, g, r}, {r, r, r, r}});
    const host::ScreenRect rect{100, 60, 120, 60};  // wide, so the turn shows: 60 wide, 120 tall after it
    host::DrawList list = CanvasList(screen, 3);
    host::UiQuad quad;
    quad.Rect = rect;
    quad.Texture = &panel;
    quad.Border = {2, 2, 2, 2};
    quad.Angle = 1.5707964f;
    list.Quads.push_back(quad);
    EndCanvas(list);
    const Picture p = Render(list);
    const auto red = [](Picture::Rgb c) { return c.R > 200 && c.G < 50; };
    const auto green = [](Picture::Rgb c) { return c.G > 200 && c.R < 50; };
    const int cx = 160, cy = 90;
    EXPECT_TRUE(green(p.At(cx, cy)));
    EXPECT_TRUE(red(p.At(cx - 28, cy)));  // the turned frame's side, 30 from the centre
    EXPECT_TRUE(red(p.At(cx, cy - 58)));  // its end, 60 from the centre
    EXPECT_TRUE(green(p.At(cx, cy - 40)));
    EXPECT_EQ(p.At(cx - 50, cy).R, 0);  // where the unturned panel's side would be
}

INSTANTIATE_TEST_SUITE_P(Windows, GlCanvasTest, ts::kGlSetups, ts::SetupName);

}  // namespace
