#include "support/engine_fixture.hpp"

#include <cerrno>
#include <cmath>
#include <fstream>

#include <stdlib.h>

#include "ads/monetization_manager.hpp"
#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "game/register_game.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"

namespace testing_support {

// A fresh folder of its own (mkdtemp), never one a crashed earlier run left behind under a recycled pid.
TempContent::TempContent() {
    std::string pattern = (std::filesystem::temp_directory_path() / "game-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error("cannot make a test folder", pattern,
                                                std::error_code(errno, std::generic_category()));
    dir_ = pattern;
}

TempContent::~TempContent() {
    std::error_code ignored;
    // The error_code form reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(dir_, ignored);
}

void TempContent::Write(const std::string& relativePath, const std::string& text) const {
    const auto file = dir_ / relativePath;
    std::filesystem::create_directories(file.parent_path());
    // A test that links the game's own files in and then writes a stand-in over one replaces the link,
    // never the game's file behind it.
    if (std::filesystem::is_symlink(file)) std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << text;
}

void TempContent::CopyFromGame(const std::string& relativePath) const {
    const auto to = dir_ / relativePath;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::filesystem::path(GAME_CONTENT_DIR) / relativePath, to,
                               std::filesystem::copy_options::overwrite_existing);
}

EngineFixture::EngineFixture(std::filesystem::path contentDir)
    : engine(host.Services(), engine::EngineConfig{.ContentDir = std::move(contentDir)}) {}

EngineFixture::~EngineFixture() = default;

void EngineFixture::Run(double seconds, double step) {
    // Rounding keeps a quotient that falls just below a whole number from losing a frame; 1 second
    // at 0.125 gives 8 frames, and 0.3 gives 2.
    const long frames = std::lround(seconds / step);
    for (long i = 0; i < frames; ++i) engine.Tick(step);
}

GameFixture::GameFixture() : GameFixture(GAME_CONTENT_DIR) {}

GameFixture::GameFixture(std::filesystem::path contentDir) : EngineFixture(std::move(contentDir)) {
    ResetGameStatics();
    game::RegisterGame(engine.Classes());
}

void ResetGameStatics() {
    game::SoundManager::ResetForTests();
}

}  // namespace testing_support
