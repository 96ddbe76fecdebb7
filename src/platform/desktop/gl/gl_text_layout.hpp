#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "host/draw_list.hpp"

namespace desktop {

// The next code point of UTF-8 text at `pos`, which it moves past; a malformed sequence (a stray
// continuation byte, a lead byte without all its continuation bytes) reads as one U+FFFD.
inline std::uint32_t NextCodepoint(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(pos);
    if (first < 0x80) {
        ++pos;
        return first;
    }
    const int extra = (first >> 5) == 6 ? 1 : (first >> 4) == 14 ? 2 : (first >> 3) == 30 ? 3 : -1;
    ++pos;
    if (extra < 0) return 0xFFFD;
    std::uint32_t cp = first & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(pos) & 0x3Fu);
        ++pos;
    }
    return cp;
}

// Lays a label out in its rectangle at `pixelSize` (the font scaled from the size its atlas was drawn
// at): lines break at '\n' only; each line is aligned by `align` against the rectangle's edges or centre
// by its advance width, the block of lines by `vertical` (Top: the first baseline one ascent below the
// top; Bottom: the last baseline one descent above the bottom; Middle: the block of lines * line height
// centred, the ink of each line centred in its line). Pens and baselines land on whole pixels, so the
// atlas samples stay sharp. Calls emit(glyph, left, top, scale) for every glyph with a bitmap; a code
// point the atlas lacks is drawn as '?', or leaves a half-em gap. Allocates nothing.
template <class Emit>
void LayOutText(const host::FontData& font, std::string_view text, const host::ScreenRect& rect,
                float pixelSize, host::TextAlign align, host::TextVerticalAlign vertical, Emit&& emit) {
    const float scale =
        pixelSize > 0 && font.PixelSize > 0 ? pixelSize / static_cast<float>(font.PixelSize) : 1;
    const host::GlyphMetrics* fallback = font.Find('?');
    const auto glyphOf = [&](std::uint32_t cp) {
        const host::GlyphMetrics* g = font.Find(cp);
        return g != nullptr ? g : fallback;
    };
    const auto advanceOf = [&](std::uint32_t cp) {
        const host::GlyphMetrics* g = glyphOf(cp);
        return (g != nullptr ? g->Advance : static_cast<float>(font.PixelSize) * 0.5f) * scale;
    };
    int lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    const float ascent = font.Ascent * scale, descent = font.Descent * scale;
    const float lineHeight = (font.LineHeight > 0 ? font.LineHeight * scale : ascent + descent);
    float baseline = rect.Y + ascent;
    if (vertical == host::TextVerticalAlign::Bottom) {
        baseline = rect.Y + rect.Height - descent - static_cast<float>(lines - 1) * lineHeight;
    } else if (vertical == host::TextVerticalAlign::Middle) {
        const float blockTop = rect.Y + (rect.Height - static_cast<float>(lines) * lineHeight) * 0.5f;
        baseline = blockTop + (lineHeight - ascent - descent) * 0.5f + ascent;
    }
    baseline = std::round(baseline);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        float width = 0;
        for (std::size_t p = pos; p < end;) width += advanceOf(NextCodepoint(text, p));
        float pen = rect.X;
        if (align == host::TextAlign::Center) pen = rect.X + (rect.Width - width) * 0.5f;
        if (align == host::TextAlign::Right) pen = rect.X + rect.Width - width;
        pen = std::round(pen);
        for (std::size_t p = pos; p < end;) {
            const std::uint32_t cp = NextCodepoint(text, p);
            const host::GlyphMetrics* g = glyphOf(cp);
            if (g != nullptr && g->Width > 0 && g->Height > 0) {
                emit(*g, std::round(pen + static_cast<float>(g->BearingX) * scale),
                     baseline - static_cast<float>(g->BearingY) * scale, scale);
            }
            pen += advanceOf(cp);
        }
        baseline += std::round(lineHeight);
        pos = end + 1;
    }
}

}  // namespace desktop
