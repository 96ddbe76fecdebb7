/*
 * Turns a TrueType file into one RGBA atlas with a table of glyph metrics. LoadAsset splits the
 * asset name into a path and a pixel size, reads the bytes and hands them to RasteriseFont. That
 * function first renders the glyphs into bitmaps of their own, then places them, and only then
 * allocates the atlas, because its height is known only once the last glyph has its place.
 * Failures come back as false or null, with the reason in `error`.
 */
#include "engine/assets/font_asset.hpp"

#include <algorithm>
#include <charconv>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/assets.hpp"
#include "engine/assets/file_bytes.hpp"

namespace engine {

namespace {

constexpr int kAtlasWidth = 512;
constexpr int kPadding = 1;  // between glyphs, so that filtering never bleeds a neighbour in

// Frees FreeType's library and face on every way out.
struct FreeTypeFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    ~FreeTypeFace() {
        // The face goes first: closing the library destroys the faces it still holds, so the
        // reverse order would free the face twice.
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
};

}  // namespace

bool RasteriseFont(std::span<const std::uint8_t> bytes, const std::string& name, int pixelSize,
                   host::FontData& out, std::string& error) {
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.Library) != 0) {
        error = name + ": FreeType cannot start";
        return false;
    }
    if (FT_New_Memory_Face(ft.Library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft.Face) != 0) {
        error = name + ": not a font FreeType can read";
        return false;
    }
    // A width of 0 tells FreeType to use the height for both. Faces with only fixed-size bitmaps
    // are refused, since they have no outlines to draw at a chosen size.
    if (!FT_IS_SCALABLE(ft.Face) || FT_Set_Pixel_Sizes(ft.Face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = name + ": cannot be drawn at " + std::to_string(pixelSize) + " pixels";
        return false;
    }
    struct Bitmap {
        host::GlyphMetrics Metrics;
        std::vector<std::uint8_t> Coverage;
    };
    std::vector<Bitmap> glyphs;
    const auto add = [&](std::uint32_t codepoint) {
        const FT_UInt index = FT_Get_Char_Index(ft.Face, codepoint);
        // Index 0 is the face's "missing character" glyph. Skipping it keeps that box out of the
        // atlas once per absent character; the space alone is let through.
        if (index == 0 && codepoint != ' ') return;
        if (FT_Load_Glyph(ft.Face, index, FT_LOAD_RENDER) != 0) return;
        const FT_GlyphSlot g = ft.Face->glyph;
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        Bitmap b;
        b.Metrics.Codepoint = codepoint;
        b.Metrics.Width = static_cast<int>(g->bitmap.width);
        b.Metrics.Height = static_cast<int>(g->bitmap.rows);
        b.Metrics.BearingX = g->bitmap_left;
        b.Metrics.BearingY = g->bitmap_top;
        // FreeType counts advances in 64ths of a pixel: 1664 becomes 26.0. The same holds for the
        // ascender, descender and line height below.
        b.Metrics.Advance = static_cast<float>(g->advance.x) / 64.0f;
        // A glyph wider than 510 pixels fits no row once both margins are taken off, and the
        // packing below relies on this check to stay inside the atlas.
        if (b.Metrics.Width > kAtlasWidth - 2 * kPadding) return;
        b.Coverage.resize(static_cast<std::size_t>(b.Metrics.Width) *
                          static_cast<std::size_t>(b.Metrics.Height));
        for (int y = 0; y < b.Metrics.Height; ++y) {
            // FreeType's rows are `pitch` bytes apart, which can differ from the width, so they
            // are copied one by one into a tightly packed array.
            const unsigned char* row = g->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * g->bitmap.pitch;
            std::copy(row, row + b.Metrics.Width,
                      b.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * b.Metrics.Width);
        }
        glyphs.push_back(std::move(b));
    };
    for (std::uint32_t c = 32; c <= 126; ++c) add(c);
    for (std::uint32_t c = 160; c <= 255; ++c) add(c);
    if (glyphs.empty()) {
        error = name + ": has none of the Latin characters";
        return false;
    }
    // Shelf packing, rows as high as their tallest glyph.
    int x = kPadding, y = kPadding, shelf = 0;
    for (Bitmap& b : glyphs) {
        // A 30 pixel glyph at x = 490 would need 521 columns, so it opens a new row at x = 1,
        // below the tallest glyph of the row just closed. At x = 481 it needs exactly 512 and
        // still fits.
        if (x + b.Metrics.Width + kPadding > kAtlasWidth) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        b.Metrics.AtlasX = x;
        b.Metrics.AtlasY = y;
        x += b.Metrics.Width + kPadding;
        shelf = std::max(shelf, b.Metrics.Height);
    }
    // The height is the smallest power of two that holds the last row and its margin: y = 101 with
    // a row 40 high needs 142, which gives 256.
    int height = 1;
    while (height < y + shelf + kPadding) height *= 2;
    out.Name = name;
    out.PixelSize = pixelSize;
    const FT_Size_Metrics& m = ft.Face->size->metrics;
    out.Ascent = static_cast<float>(m.ascender) / 64.0f;
    // FreeType gives the descender as a negative number below the baseline; here it becomes a
    // positive distance.
    out.Descent = -static_cast<float>(m.descender) / 64.0f;
    out.LineHeight = static_cast<float>(m.height) / 64.0f;
    out.Atlas.Name = name + " atlas";
    out.Atlas.Width = kAtlasWidth;
    out.Atlas.Height = height;
    out.Atlas.Pixels.assign(static_cast<std::size_t>(kAtlasWidth) * static_cast<std::size_t>(height) * 4, 0);
    for (std::size_t i = 0; i < out.Atlas.Pixels.size(); i += 4) {  // white, coverage in alpha
        out.Atlas.Pixels[i] = out.Atlas.Pixels[i + 1] = out.Atlas.Pixels[i + 2] = 255;
    }
    out.Glyphs.clear();
    for (const Bitmap& b : glyphs) {
        for (int row = 0; row < b.Metrics.Height; ++row) {
            for (int col = 0; col < b.Metrics.Width; ++col) {
                // Four bytes per pixel, with alpha last: column 5 of row 2 is at (2 * 512 + 5) * 4
                // + 3 = 4119.
                const std::size_t at = (static_cast<std::size_t>(b.Metrics.AtlasY + row) * kAtlasWidth +
                                        static_cast<std::size_t>(b.Metrics.AtlasX + col)) *
                                           4 +
                                       3;
                out.Atlas.Pixels[at] = b.Coverage[static_cast<std::size_t>(row * b.Metrics.Width + col)];
            }
        }
        out.Glyphs.push_back(b.Metrics);
    }
    std::sort(
        out.Glyphs.begin(), out.Glyphs.end(),
        [](const host::GlyphMetrics& a, const host::GlyphMetrics& b) { return a.Codepoint < b.Codepoint; });
    return true;
}

std::shared_ptr<Font> Font::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    std::string file = name;
    int pixels = kDefaultFontPixels;
    // "fonts/A.ttf@32" gives the file "fonts/A.ttf" and 32 pixels. Whatever follows the last '@'
    // must be a number to its very end, so "@32px" and a bare "@" are refused.
    if (const std::size_t at = name.rfind('@'); at != std::string::npos) {
        file = name.substr(0, at);
        const char* first = name.data() + at + 1;
        const char* last = name.data() + name.size();
        const auto [end, ec] = std::from_chars(first, last, pixels);
        if (ec != std::errc() || end != last || pixels < 4 || pixels > 256) {
            error =
                "font \"" + name + "\": the size after '@' must be a whole number of pixels from 4 to 256";
            return nullptr;
        }
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(store.ContentDir() / file, bytes, error)) {
        error = "font \"" + name + "\": " + error;
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    // The full name goes in, size included, so two sizes of one file carry different font and
    // atlas names.
    if (!RasteriseFont(bytes, name, pixels, font->Data, error)) {
        error = "font \"" + name + "\": " + error;
        return nullptr;
    }
    return font;
}

}  // namespace engine
