#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// The UI art as tools/make_ui_art draws it and content/ui holds it.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;
const std::string kFont = (kContent / "fonts" / "Comfortaa-Bold.ttf").string();

using testing_support::ReadBytes;

int RunTool(const fs::path& output, const std::string& font = kFont) {
    return testing_support::RunProgram(MAKE_UI_ART, {output.string(), font});
}

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(UiArtTool, WritesTheCommittedFilesByteForByteAndNothingElse) {
    // One run: a tool that drew differently from run to run would differ from the committed files too.
    testing_support::TempContent first;
    ASSERT_EQ(RunTool(first.Dir()), 0);
    const std::set<std::string> fresh = FilesIn(first.Dir() / "ui");
    // Run `cmake --build <build dir> --target ui_art` after changing the tool; remove what it no longer
    // writes.
    EXPECT_EQ(fresh, FilesIn(kContent / "ui"));
    for (const std::string& file : fresh) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = ReadBytes(first.Dir() / "ui" / file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadBytes(kContent / "ui" / file))
            << "content/ui/" << file << " is not what the tool writes";
    }
}

TEST(UiArtTool, RefusesAMissingFontAnUnwritableFolderOrNoArguments) {
    testing_support::TempContent out;
    EXPECT_EQ(RunTool(out.Dir(), (out.Dir() / "no_such_font.ttf").string()), 1);
    std::ofstream(out.Dir() / "file") << "not a folder";
    EXPECT_EQ(RunTool(out.Dir() / "file"), 1);
    EXPECT_EQ(testing_support::RunProgram(MAKE_UI_ART, {}), 2);
}

// The sprites the screens name: each loads as the engine loads it.
const char* const kSliced[] = {"button_green", "button_blue", "button_orange", "button_red",
                               "button_grey",  "panel",       "panel_dark",    "panel_header",
                               "bar_back",     "bar_fill",    "level_button"};
const char* const kIcons[] = {
    "coin",      "heart", "heart_empty", "star",   "star_empty", "lock",  "pause",    "settings",  "shop",
    "home",      "next",  "restart",     "play",   "back",       "close", "music_on", "music_off", "sound_on",
    "sound_off", "video", "quality",     "web",    "quit",       "jump",  "punch",    "sword",     "spin",
    "fire",      "bomb",  "check",       "camera", "laser",      "clock"};

struct Pixels {
    const host::TextureData& T;
    int At(int x, int y, int c) const {
        return T.Pixels[(static_cast<std::size_t>(y) * T.Width + x) * 4 + c];
    }
};

// A stretched 9-slice repeats the columns between its left and right borders, so they must be alike or a
// wide button shows a smear; its corners are clear (rounded) and its middle is filled.
TEST(UiArt, NineSlicesStretchWithoutASmearAndHaveRoundCorners) {
    engine::AssetStore store(kContent);
    for (const char* name : kSliced) {
        SCOPED_TRACE(name);
        std::string error;
        const auto sprite = store.Get<engine::Sprite>(std::string("ui/") + name + ".json", error);
        ASSERT_TRUE(sprite) << error;
        const Pixels p{*sprite->Texture};
        const int w = p.T.Width, h = p.T.Height;
        const int left = static_cast<int>(sprite->Border.X), right = w - static_cast<int>(sprite->Border.Z);
        ASSERT_GT(left, 8);
        ASSERT_LT(left, right);
        for (int y = 0; y < h; ++y) {
            for (int x = left; x < right; ++x) {
                for (int c = 0; c < 4; ++c)
                    ASSERT_LE(std::abs(p.At(x, y, c) - p.At(left, y, c)), 2) << x << "," << y;
            }
        }
        EXPECT_EQ(p.At(0, 0, 3), 0);
        EXPECT_EQ(p.At(w - 1, 0, 3), 0);
        EXPECT_GT(p.At(w / 2, h / 2, 3), 200);
    }
}

// Icons are square, 128 px, and drawn whole: nothing of a shape or its outline cut at the picture's edge.
TEST(UiArt, IconsAndRoundPicturesAreWholeInsideTheirSquare) {
    engine::AssetStore store(kContent);
    std::vector<std::pair<std::string, int>> pictures;
    for (const char* icon : kIcons) pictures.emplace_back(std::string("ui/icon_") + icon + ".png", 128);
    for (int i = 0; i < 6; ++i) {
        pictures.emplace_back("ui/item_cap_" + std::to_string(i) + ".png", 128);
        pictures.emplace_back("ui/item_glasses_" + std::to_string(i) + ".png", 128);
    }
    for (const char* round : {"button_round", "joystick_base", "hero_zemko", "hero_tavik", "glow", "ray"})
        pictures.emplace_back(std::string("ui/") + round + ".png", 0);
    pictures.emplace_back("ui/joystick_knob.png", 128);
    pictures.emplace_back("ui/title.png", 0);
    for (const auto& [name, side] : pictures) {
        SCOPED_TRACE(name);
        std::string error;
        const auto sprite = store.Get<engine::Sprite>(name, error);
        ASSERT_TRUE(sprite) << error;
        const Pixels p{*sprite->Texture};
        if (side > 0) {
            EXPECT_EQ(p.T.Width, side);
            EXPECT_EQ(p.T.Height, side);
        }
        int edge = 0, solid = 0;
        for (int i = 0; i < p.T.Width; ++i) {
            edge = std::max({edge, p.At(i, 0, 3), p.At(i, p.T.Height - 1, 3)});
        }
        for (int i = 0; i < p.T.Height; ++i) {
            edge = std::max({edge, p.At(0, i, 3), p.At(p.T.Width - 1, i, 3)});
        }
        for (int y = 0; y < p.T.Height; ++y)
            for (int x = 0; x < p.T.Width; ++x) solid += p.At(x, y, 3) > 128;
        EXPECT_LE(edge, 40) << "a shape runs off the picture";
        EXPECT_GT(solid, p.T.Width * p.T.Height / 50) << "next to nothing drawn";
    }
}

// Full-screen pictures cover their whole rectangle: the backdrop and the two curtain halves.
TEST(UiArt, ScreenPicturesAreOpaque) {
    engine::AssetStore store(kContent);
    for (const char* name : {"ui/background.png", "ui/trans_left.png", "ui/trans_right.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        const auto sprite = store.Get<engine::Sprite>(name, error);
        ASSERT_TRUE(sprite) << error;
        const Pixels p{*sprite->Texture};
        int least = 255;
        for (int y = 0; y < p.T.Height; ++y)
            for (int x = 0; x < p.T.Width; ++x) least = std::min(least, p.At(x, y, 3));
        EXPECT_EQ(least, 255);
    }
}

}  // namespace
