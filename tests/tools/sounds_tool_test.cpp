#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// The music and effects as tools/make_sounds writes them and content/sounds holds them.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;

using testing_support::ReadBytes;

int RunTool(const fs::path& output) {
    return testing_support::RunProgram(MAKE_SOUNDS, {output.string()});
}

TEST(SoundsTool, WritesTheCommittedFilesByteForByte) {
    // One run: a tool that drew differently from run to run would differ from the committed files too.
    testing_support::TempContent first;
    ASSERT_EQ(RunTool(first.Dir()), 0);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(first.Dir() / "sounds")) {
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        ++files;
        const std::vector<std::uint8_t> fresh = ReadBytes(entry.path());
        ASSERT_FALSE(fresh.empty());
        // Run `cmake --build <build dir> --target sounds` after changing the tool.
        EXPECT_TRUE(fresh == ReadBytes(kContent / "sounds" / file))
            << "content/sounds/" << file << " is not what the tool writes";
    }
    EXPECT_GE(files, 30u);
}

TEST(SoundsTool, RefusesAnUnwritableFolderOrNoArgument) {
    testing_support::TempContent out;
    std::ofstream(out.Dir() / "file") << "not a folder";
    EXPECT_EQ(RunTool(out.Dir() / "file"), 1);
    EXPECT_EQ(testing_support::RunProgram(MAKE_SOUNDS, {}), 2);
}

// Decoded samples of a sound, mono, -1..1; empty when unreadable.
struct Decoded {
    int Rate = 0;
    std::vector<float> S;
};

Decoded Decode(const fs::path& file) {
    Decoded d;
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    if (bytes.size() > 44 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        d.Rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
            d.S.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8) / 32768.0f);
        return d;
    }
    OggVorbis_File vorbis;
    if (ov_fopen(file.string().c_str(), &vorbis) != 0) return d;
    d.Rate = static_cast<int>(ov_info(&vorbis, -1)->rate);
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&vorbis, &pcm, 4096, &section)) > 0;)
        d.S.insert(d.S.end(), pcm[0], pcm[0] + n);
    ov_clear(&vorbis);
    return d;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<std::size_t>(1, to - from)));
}

// Energy near `hz` over a stretch, by correlation with a windowed sine and cosine (a one-bin Fourier sum).
double Band(const Decoded& d, std::size_t from, std::size_t length, double hz) {
    double re = 0, im = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * double(i) / double(length));
        const double a = 2 * 3.14159265358979 * hz * double(i) / d.Rate;
        re += w * d.S[from + i] * std::cos(a);
        im += w * d.S[from + i] * std::sin(a);
    }
    return std::hypot(re, im) / double(length);
}

// Music is a loop that plays on without a gap: never quiet for a beat, joining its end to its start without a
// click, and more than one tone: its pitch content changes from bar to bar.
TEST(GameMusic, LoopsWithoutAGapOrClickAndMovesBetweenChords) {
    struct Case {
        const char* File;
        double Bpm;
    };
    for (const Case& c :
         {Case{"sounds/main_menu_music.ogg", 112}, Case{"sounds/level_selection_music.ogg", 96},
          Case{"sounds/gameplay_music.ogg", 150}}) {
        SCOPED_TRACE(c.File);
        const Decoded d = Decode(kContent / c.File);
        ASSERT_GT(d.Rate, 0);
        const double bar = 4 * 60.0 / c.Bpm;
        EXPECT_NEAR(double(d.S.size()) / d.Rate, 8 * bar, 0.01) << "eight bars";
        const auto beat = static_cast<std::size_t>(d.Rate * 60.0 / c.Bpm);
        for (std::size_t at = 0; at + beat <= d.S.size(); at += beat)
            EXPECT_GT(Rms(d.S, at, at + beat), 0.03) << "quiet beat at " << double(at) / d.Rate << " s";
        // The join: the step from the last sample to the first is like the steps inside, not a click.
        double step = 0;
        for (std::size_t i = 1; i < d.S.size(); ++i) step += std::fabs(d.S[i] - d.S[i - 1]);
        step /= double(d.S.size() - 1);
        EXPECT_LE(std::fabs(d.S.front() - d.S.back()), 6 * step);
        // Chords: the bass's strongest pitch moves from bar to bar.
        const auto barSamples = static_cast<std::size_t>(bar * d.Rate);
        std::set<int> loudest;
        for (int b = 0; b < 8; ++b) {
            int best = 0;
            double most = 0;
            for (int note = 36; note < 60; ++note) {  // C2 to B3, where the bass plays
                const double hz = 440 * std::pow(2.0, (note - 69) / 12.0);
                const double e = Band(d, std::size_t(b) * barSamples, barSamples / 2, hz);
                if (e > most) most = e, best = note;
            }
            loudest.insert(best % 12);
        }
        EXPECT_GE(loudest.size(), 3u) << "the bass moves through at least three chords";
    }
}

// Every clip the scenes' clip source names is present and loads; effects are short, loud enough to hear
// and not clipped.
TEST(GameSounds, EveryClipOfTheClipSourceLoadsAndEffectsAreShortAndClean) {
    engine::Json layout;
    std::string error;
    ASSERT_TRUE(engine::ReadJsonFile(kContent / "prefabs" / "AudioClips.json", layout, error)) << error;
    const engine::Json& fields = layout["objects"][0]["components"][0]["fields"];
    ASSERT_EQ(fields.size(), 29u) << "one clip per field of AudioClipsSource";
    engine::AssetStore store(kContent);
    for (const auto& [field, value] : fields.items()) {
        SCOPED_TRACE(field);
        const std::string name = value.get<std::string>();
        const auto clip = store.Get<engine::AudioClip>(name, error);
        ASSERT_TRUE(clip) << error;
        if (field == "MainMenuClip" || field == "LevelSelectionClip" || field == "GamePlayClip") {
            EXPECT_NE(name.find(".ogg"), std::string::npos) << "music is Ogg Vorbis";
            continue;
        }
        EXPECT_LE(clip->Length, 2.5f);
        const Decoded d = Decode(kContent / name);
        ASSERT_FALSE(d.S.empty());
        float peak = 0;
        for (float v : d.S) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.5f);
        EXPECT_LT(peak, 0.99f) << "clipped";
        EXPECT_LT(std::fabs(d.S.back()), 0.02f) << "ends in a click";
    }
}

}  // namespace
