#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/gl/gl_text_layout.hpp"

// Where the renderer puts each glyph of a label, worked out on the CPU (no context needed).
namespace {

// A font drawn at 10 pixels: every glyph 6 x 8 pixels with an advance of 7, 'A'..'Z', '?' and ' ' (no
// bitmap); ascent 8, descent 2, 12 pixels from baseline to baseline.
host::FontData BoxFont() {
    host::FontData font;
    font.PixelSize = 10;
    font.Ascent = 8;
    font.Descent = 2;
    font.LineHeight = 12;
    font.Atlas.Width = 64;
    font.Atlas.Height = 64;
    font.Atlas.Pixels.assign(64 * 64 * 4, 255);
    const auto glyph = [&](std::uint32_t cp, int w, int h) {
        host::GlyphMetrics g;
        g.Codepoint = cp;
        g.Width = w;
        g.Height = h;
        g.BearingX = 0;
        g.BearingY = h;
        g.Advance = 7;
        font.Glyphs.push_back(g);
    };
    glyph(' ', 0, 0);
    glyph('?', 6, 8);
    for (std::uint32_t c = 'A'; c <= 'Z'; ++c) glyph(c, 6, 8);
    return font;
}

struct Placed {
    std::uint32_t Codepoint;
    float Left, Top, Scale;
};

std::vector<Placed> Lay(const host::FontData& font, std::string_view text, host::ScreenRect rect, float size,
                        host::TextAlign align, host::TextVerticalAlign vertical) {
    std::vector<Placed> out;
    desktop::LayOutText(font, text, rect, size, align, vertical,
                        [&](const host::GlyphMetrics& g, float x, float y, float scale) {
                            out.push_back({g.Codepoint, x, y, scale});
                        });
    return out;
}

TEST(GlTextLayout, LinesAreAlignedInTheirRectangleByTheirAdvanceWidth) {
    const host::FontData font = BoxFont();
    const host::ScreenRect rect{100, 50, 70, 40};
    struct Case {
        host::TextAlign Align;
        host::TextVerticalAlign Vertical;
        float FirstLeft, FirstTop;
    };
    // "AB" is 14 pixels wide at size 10. Middle: the line's 12 pixels centred, its ink (8 + 2) centred in
    // them, so the baseline is 1 + 8 below the line's top.
    for (const Case c : {Case{host::TextAlign::Left, host::TextVerticalAlign::Top, 100, 50},
                         Case{host::TextAlign::Center, host::TextVerticalAlign::Middle, 128, 65},
                         Case{host::TextAlign::Right, host::TextVerticalAlign::Bottom, 156, 80}}) {
        SCOPED_TRACE(static_cast<int>(c.Align));
        const auto placed = Lay(font, "AB", rect, 10, c.Align, c.Vertical);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].Codepoint, 'A');
        EXPECT_FLOAT_EQ(placed[0].Left, c.FirstLeft);
        EXPECT_FLOAT_EQ(placed[0].Top, c.FirstTop);
        EXPECT_FLOAT_EQ(placed[1].Left, c.FirstLeft + 7);
        EXPECT_FLOAT_EQ(placed[1].Top, c.FirstTop);
    }
}

TEST(GlTextLayout, ABreakStartsALineOneLineHeightLowerAndEachLineIsAlignedOnItsOwn) {
    const host::FontData font = BoxFont();
    const auto placed =
        Lay(font, "ABC\nD", {0, 0, 100, 100}, 20, host::TextAlign::Center, host::TextVerticalAlign::Top);
    ASSERT_EQ(placed.size(), 4u);
    // Twice the drawn size: advances of 14, glyphs 16 high, lines 24 apart.
    EXPECT_FLOAT_EQ(placed[0].Scale, 2);
    EXPECT_FLOAT_EQ(placed[0].Left, 29);  // (100 - 42) / 2
    EXPECT_FLOAT_EQ(placed[0].Top, 0);    // baseline at the ascent, 16, less the glyph's 16
    EXPECT_FLOAT_EQ(placed[3].Left, 43);  // (100 - 14) / 2
    EXPECT_FLOAT_EQ(placed[3].Top, 24);
    // No break inside a line that overflows: lines end at '\n' only.
    const auto wide =
        Lay(font, "ABCDEFGHIJ", {0, 0, 30, 100}, 10, host::TextAlign::Left, host::TextVerticalAlign::Top);
    ASSERT_EQ(wide.size(), 10u);
    EXPECT_FLOAT_EQ(wide[9].Top, wide[0].Top);
}

TEST(GlTextLayout, MissingAndMalformedCharactersShowAsTheQuestionMark) {
    const host::FontData font = BoxFont();
    // A lower-case letter the font lacks, a character of two bytes it lacks, a lone continuation byte and
    // a truncated sequence at the end.
    const auto placed = Lay(font, "Aa\xC3\xA9\x80Z\xE2\x82", {0, 0, 200, 20}, 10, host::TextAlign::Left,
                            host::TextVerticalAlign::Top);
    std::string seen;
    for (const Placed& p : placed) seen += static_cast<char>(p.Codepoint);
    EXPECT_EQ(seen, "A???Z?");
    for (std::size_t i = 1; i < placed.size(); ++i) EXPECT_FLOAT_EQ(placed[i].Left - placed[i - 1].Left, 7);
}

TEST(GlTextLayout, SpacesAdvanceWithoutAGlyphAndEmptyTextPlacesNothing) {
    const host::FontData font = BoxFont();
    const auto placed =
        Lay(font, "A B", {0, 0, 100, 20}, 10, host::TextAlign::Left, host::TextVerticalAlign::Top);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FLOAT_EQ(placed[1].Left, 14);
    EXPECT_TRUE(
        Lay(font, "", {0, 0, 100, 20}, 10, host::TextAlign::Left, host::TextVerticalAlign::Top).empty());
    EXPECT_TRUE(
        Lay(font, "\n\n", {0, 0, 100, 20}, 10, host::TextAlign::Left, host::TextVerticalAlign::Top).empty());
}

}  // namespace
