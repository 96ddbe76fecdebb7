/*
 * Checks how PNG textures, sprites and fonts are turned into asset data, and how bad input is
 * refused. Good files are compared by pixels, rectangles and glyph metrics. Bad ones must give a
 * null result or false, plus an error that starts with the asset's name and mentions the fault.
 * Texture and font tests read the fixture files directly, while sprite tests write small JSON
 * files into a temporary content directory that holds a copy of the checker texture.
 */
#include "engine/assets/texture_asset.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/assets/font_asset.hpp"
#include "support/engine_fixture.hpp"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

// Gives the file's bytes unchanged, or an empty vector if it cannot be opened, so a caller that
// indexes into the result must check its size first.
std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the four RGBA bytes of one pixel out of tightly packed rows. In a texture 4 wide, (3, 3)
// starts at (3 * 4 + 3) * 4 = 60. Nothing is range checked, so x and y must lie inside the
// texture.
std::vector<std::uint8_t> Pixel(const host::TextureData& t, int x, int y) {
    const auto at = t.Pixels.begin() + (y * t.Width + x) * 4;
    return {at, at + 4};
}

TEST(TextureAsset, DecodesAPngIntoStraightRgbaRowsFromTheTop) {
    engine::AssetStore store(kFixtures);
    std::string error;
    const auto texture = engine::LoadTextureData(store, "textures/checker.png", error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->Name, "textures/checker.png");
    EXPECT_EQ(texture->Width, 4);
    EXPECT_EQ(texture->Height, 4);
    // The four corners all differ, so a flipped or mirrored image would show. The last one is half
    // transparent yet keeps its colour at 255; premultiplied alpha would have brought it down to
    // 128.
    EXPECT_EQ(Pixel(*texture, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(*texture, 3, 0), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(*texture, 0, 3), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(*texture, 3, 3), (std::vector<std::uint8_t>{255, 255, 255, 128}));
    EXPECT_EQ(texture.get(), engine::LoadTextureData(store, "textures/checker.png", error).get());
}

TEST(TextureAsset, RefusesWhatIsNotAWholeSanePng) {
    const std::vector<std::uint8_t> png = ReadFixture("textures/checker.png");
    // The cases below cut the file at byte 33 and overwrite bytes from 16 on, which needs a file
    // that was found and is long enough.
    ASSERT_GT(png.size(), 40u);
    std::vector<std::uint8_t> huge = png;  // IHDR's width, big-endian at byte 16
    // Bytes 0, 1, 0, 0 read as 1 * 256 * 256 = 65536. The header's checksum is left as it was, and
    // the case expects no more than the word "PNG" in the error. The search is case sensitive, so
    // the ".png" in the file name cannot satisfy it.
    huge[16] = 0;
    huge[17] = 1;
    huge[18] = 0;
    huge[19] = 0;
    std::vector<std::uint8_t> broken = png;
    // The signature and header take 33 bytes and the next chunk's length and type another 8, hence
    // 41. The last 12 bytes are the empty closing chunk. Sparing both ends keeps the file
    // recognisable as a PNG, so the fault lies in the data.
    for (std::size_t i = 41; i < broken.size() - 12; ++i) broken[i] ^= 0x5a;  // the pixel data
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"no bytes", {}, "not a PNG file"},
        {"a glTF file", ReadFixture("models/cube.glb"), "not a PNG file"},
        {"only the header", std::vector<std::uint8_t>(png.begin(), png.begin() + 33), "broken PNG data"},
        {"65536 pixels wide", huge, "PNG"},
        {"garbled pixel data", broken, "broken PNG data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::TextureData out;
        std::string error;
        EXPECT_FALSE(engine::DecodePng(c.bytes, "textures/bad.png", out, error));
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the error begins with the name.
        EXPECT_EQ(error.rfind("textures/bad.png: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

class SpriteAsset : public testing_support::ContentFixture {
protected:
    SpriteAsset() {
        std::filesystem::create_directories(content.Dir() / "textures");
        std::filesystem::copy_file(kFixtures / "textures/checker.png",
                                   content.Dir() / "textures/checker.png");
    }
};

TEST_F(SpriteAsset, IsAWholePngOrARectangleWithNineSliceBorders) {
    std::string error;
    const auto whole = engine.Assets().Get<engine::Sprite>("textures/checker.png", error);
    ASSERT_TRUE(whole) << error;
    // Rect is x, y, width and height in pixels, whereas Uv gives two opposite corners as fractions
    // of the texture.
    EXPECT_EQ(whole->Rect, (host::Float4{0, 0, 4, 4}));
    EXPECT_EQ(whole->Border, (host::Float4{0, 0, 0, 0}));
    EXPECT_EQ(whole->Uv(), (host::Float4{0, 0, 1, 1}));

    content.Write("sprites/corner.json",
                  R"({"texture": "textures/checker.png", "rect": [2, 0, 2, 4], "border": [1, 1, 0, 2]})");
    const auto corner = engine.Assets().Get<engine::Sprite>("sprites/corner.json", error);
    ASSERT_TRUE(corner) << error;
    EXPECT_EQ(corner->Texture.get(), whole->Texture.get());  // one texture, shared
    EXPECT_EQ(corner->Border, (host::Float4{1, 1, 0, 2}));
    // From x = 2 and width 2 in a texture 4 wide, u runs from 2 / 4 = 0.5 to (2 + 2) / 4 = 1. The
    // third number is therefore the right edge; a width would have been 0.5.
    EXPECT_EQ(corner->Uv(), (host::Float4{0.5f, 0, 1, 1}));
}

TEST_F(SpriteAsset, ReportsAMalformedSpriteFileNamingItAndTheFault) {
    struct Case {
        const char* what;
        const char* json;
        const char* expected;
    };
    // Each row breaks one rule. The rectangle starting at 2 with size 4 would end at 6 in a
    // texture of 4. The borders of 3 and 2 lie on opposite sides and add up to 5, more than the 4
    // pixels of a sprite that names no rect and so covers the whole texture.
    const Case cases[] = {
        {"no texture", R"({"rect": [0, 0, 1, 1]})", "needs a \"texture\""},
        {"a missing texture", R"({"texture": "textures/none.png"})", "no such file"},
        {"a rect past the texture", R"({"texture": "textures/checker.png", "rect": [2, 2, 4, 4]})",
         "\"rect\" must lie inside the 4x4 texture"},
        {"borders wider than the rect", R"({"texture": "textures/checker.png", "border": [3, 0, 2, 0]})",
         "\"border\" is wider or taller"},
        {"a border that is not four numbers", R"({"texture": "textures/checker.png", "border": [1, 1]})",
         "\"border\" must be four numbers"},
        {"an unknown key", R"({"texture": "textures/checker.png", "slices": 9})", "unknown key \"slices\""},
        {"not JSON", "{", "not valid JSON"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh file name for each case, bad0, bad1 and so on, keeps one case's result from
        // answering for another.
        const std::string name = "sprites/bad" + std::to_string(n++) + ".json";
        content.Write(name, c.json);
        std::string error;
        EXPECT_FALSE(engine.Assets().Get<engine::Sprite>(name, error));
        EXPECT_EQ(error.rfind("sprite \"" + name + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(FontAsset, RasterisesTheLatinCharactersIntoAnAtlasWithTheirMetrics) {
    engine::AssetStore store(kFixtures);
    std::string error;
    const auto font = store.Get<engine::Font>("fonts/DejaVuSans.ttf", error);
    ASSERT_TRUE(font) << error;
    const host::FontData& f = font->Data;
    EXPECT_EQ(f.PixelSize, engine::kDefaultFontPixels);
    EXPECT_GT(f.Ascent, 0);
    EXPECT_GT(f.Descent, 0);
    // Ascent and descent may each have been rounded to whole pixels, so the line height is allowed
    // to fall one short of their sum.
    EXPECT_GE(f.LineHeight, f.Ascent + f.Descent - 1);
    const host::GlyphMetrics* a = f.Find('A');
    const host::GlyphMetrics* e = f.Find(0xE9);  // é
    const host::GlyphMetrics* space = f.Find(' ');
    // The glyphs are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(a && e && space);
    EXPECT_EQ(f.Find(0x4E2D), nullptr);  // outside the atlas's range
    EXPECT_GT(a->Advance, 0);
    EXPECT_GT(space->Advance, 0);
    EXPECT_EQ(space->Width, 0);
    // 'A' stands on the baseline and is about a cap height tall.
    EXPECT_NEAR(a->BearingY, a->Height, 1);
    EXPECT_GT(a->Height, engine::kDefaultFontPixels / 2);
    // Its bitmap is in the atlas: coverage in alpha inside its box, white everywhere.
    int covered = 0;
    for (int y = a->AtlasY; y < a->AtlasY + a->Height; ++y) {
        for (int x = a->AtlasX; x < a->AtlasX + a->Width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * f.Atlas.Width + x) * 4;
            covered += f.Atlas.Pixels[at + 3] > 128 ? 1 : 0;
            // An assertion rather than an expectation, so that a wrong atlas stops at its first
            // bad pixel instead of reporting each one.
            ASSERT_EQ(f.Atlas.Pixels[at], 255);
        }
    }
    // The strokes of an 'A' leave much of its box empty, so a fifth of the pixels at more than
    // half coverage is enough to tell a drawn glyph from a blank one.
    EXPECT_GT(covered, a->Width * a->Height / 5);

    // The size after '@' makes this a different asset from the plain name, which is why both fonts
    // can be held and compared here.
    const auto small = store.Get<engine::Font>("fonts/DejaVuSans.ttf@24", error);
    ASSERT_TRUE(small) << error;
    EXPECT_EQ(small->Data.PixelSize, 24);
    EXPECT_LT(small->Data.Find('A')->Advance, a->Advance);
}

TEST(FontAsset, RefusesBadSizesAndFilesThatAreNotFonts) {
    engine::AssetStore store(kFixtures);
    const char* const names[] = {"fonts/DejaVuSans.ttf@2", "fonts/DejaVuSans.ttf@big",
                                 "fonts/DejaVuSans.ttf@", "textures/checker.png", "fonts/none.ttf"};
    // Paired with names by index, so the two arrays must stay the same length. A size that is too
    // small, not a number or left out gets the same message.
    const char* const expected[] = {"from 4 to 256", "from 4 to 256", "from 4 to 256", "not a font",
                                    "no such file"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        std::string error;
        EXPECT_FALSE(store.Get<engine::Font>(names[i], error));
        EXPECT_EQ(error.rfind("font \"" + std::string(names[i]) + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(expected[i]), std::string::npos) << error;
    }
}

}  // namespace
