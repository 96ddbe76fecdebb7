/*
 * Writes small sound files into a temporary content folder and loads them by relative name through
 * an asset store. WAVE input is built byte by byte, while Ogg input is the game's own menu music,
 * whole or cut. One test checks the length and path of clips that load, the other the error text
 * for files that don't.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// Audio clips as the asset store reads them: WAVE and Ogg Vorbis, told apart by their first bytes.
namespace {

namespace fs = std::filesystem;

// Emits the lowest byte first, as RIFF number fields require, and drops whatever lies above
// `bytes`: Le(22050, 2) gives 0x22 then 0x56.
std::string Le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
    return s;
}

// A mono 16-bit WAVE of `samples` silent samples at `rate`.
std::string Wave(int rate, std::uint32_t samples) {
    // The RIFF size counts everything after its own field: 36 header bytes plus two per sample.
    // For 11025 samples that is 22086, with 22050 in the data chunk.
    return "RIFF" + Le(36 + samples * 2, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(rate, 4) +
           Le(rate * 2, 4) + Le(2, 2) + Le(16, 2) + "data" + Le(samples * 2, 4) +
           std::string(samples * 2, '\0');
}

// Built from the byte range, so zero bytes inside the file don't end the string.
std::string Bytes(const fs::path& file) {
    const std::vector<std::uint8_t> b = testing_support::ReadBytes(file);
    return {b.begin(), b.end()};
}

TEST(AudioClipAsset, ReadsTheLengthOfWaveAndOggVorbisFiles) {
    testing_support::TempContent content;
    content.Write("sounds/half.wav", Wave(22050, 11025));
    const std::string music = Bytes(fs::path(GAME_CONTENT_DIR) / "sounds" / "main_menu_music.ogg");
    ASSERT_FALSE(music.empty());
    content.Write("sounds/menu.ogg", music);
    content.Write("sounds/menu_named_wav.wav", music);  // the bytes decide, not the name
    engine::AssetStore store(content.Dir());
    struct Case {
        const char* Name;
        float Seconds;
    };
    // The menu loop is eight bars of four beats at 112 a minute.
    const float menu = 8 * 4 * 60.0f / 112;
    // 11025 samples at 22050 a second last 0.5 s; the 32 beats of the menu loop last about 17.14
    // s.
    for (const Case& c : {Case{"sounds/half.wav", 0.5f}, Case{"sounds/menu.ogg", menu},
                          Case{"sounds/menu_named_wav.wav", menu}}) {
        SCOPED_TRACE(c.Name);
        std::string error;
        const auto clip = store.Get<engine::AudioClip>(c.Name, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_NEAR(clip->Length, c.Seconds, 0.01);
        EXPECT_EQ(clip->Path, (content.Dir() / c.Name).string());
    }
}

TEST(AudioClipAsset, RefusesBrokenFilesWithTheirNameAndKind) {
    testing_support::TempContent content;
    const std::string music = Bytes(fs::path(GAME_CONTENT_DIR) / "sounds" / "main_menu_music.ogg");
    content.Write("sounds/cut.ogg", music.substr(0, 60));  // headers cut short
    // Only the opening signature is right, which is enough to choose the Ogg message over the
    // general one.
    content.Write("sounds/garbage.ogg", "OggS" + std::string(200, 'x'));
    content.Write("sounds/empty.wav", "");
    content.Write("sounds/text.wav", "not a sound at all");
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format make 36, so the cut falls just
    // before "data".
    content.Write("sounds/no_data.wav", Wave(22050, 10).substr(0, 36));  // fmt but no data chunk
    engine::AssetStore store(content.Dir());
    struct Case {
        const char* Name;
        const char* Said;
    };
    for (const Case& c : {Case{"sounds/cut.ogg", "not a readable Ogg Vorbis file"},
                          Case{"sounds/garbage.ogg", "not a readable Ogg Vorbis file"},
                          Case{"sounds/empty.wav", "not a readable WAVE or Ogg Vorbis file"},
                          Case{"sounds/text.wav", "not a readable WAVE or Ogg Vorbis file"},
                          Case{"sounds/no_data.wav", "not a readable WAVE or Ogg Vorbis file"},
                          Case{"sounds/missing.ogg", "not a readable WAVE or Ogg Vorbis file"}}) {
        SCOPED_TRACE(c.Name);
        // Fresh for each case, so an earlier message can't satisfy the checks below.
        std::string error;
        EXPECT_FALSE(store.Get<engine::AudioClip>(c.Name, error));
        EXPECT_NE(error.find(c.Name), std::string::npos) << error;
        EXPECT_NE(error.find(c.Said), std::string::npos) << error;
    }
}

}  // namespace
