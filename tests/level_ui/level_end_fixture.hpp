#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/components/button.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/level_complete_handler.hpp"
#include "level_ui/level_fail_handler.hpp"
#include "level_ui/pause_panel_handler.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace level_ui_test {

// The shipped test level with its in-level screens, in a content folder of the test's own that adds the
// two scenes a level leaves for ("Loading" and "MainMenu", empty here), so that leaving can be seen.
// Frames are 1/64 s, exact in binary, so that real and scaled times land on frame boundaries.
class LevelEndTest : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    static constexpr double kFrame = 1.0 / 64;

    LevelEndTest() : GameFixture(content.Dir()) {
        const std::filesystem::path game = GAME_CONTENT_DIR;
        for (const char* dir :
             {"animation", "data", "prefabs", "sounds", "models", "textures", "fonts", "ui"}) {
            if (std::filesystem::exists(game / dir))
                std::filesystem::create_directory_symlink(game / dir, content.Dir() / dir);
        }
        content.CopyFromGame("scenes/GameplayTest.json");
        content.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
        content.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
    }

    void SetUp() override { Load(); }

    // Each load plays on a device with nothing saved yet, as a first level would.
    void Load() {
        host.Prefs().DeleteKey("GameData");
        host.Prefs().DeleteKey("UnlockLevels");
        ASSERT_TRUE(engine.LoadSceneNow("GameplayTest"));
        ui = game::UIManager::instance.Get();
        level = game::GameplayHandler::instance.Get();
        manager = game::GameManager::instance.Get();
        ASSERT_TRUE(ui && level && manager);
    }

    // The opening slide, the cinematic skipped, the closing slide and the count-down: play is on.
    void StartPlay() {
        Play(0.75);
        level->DisActiveCinematic();
        Play(1.75);
        ASSERT_TRUE(Controls().Enabled());
    }

    void Play(double seconds) { Run(seconds, kFrame); }
    void Step() { Frame(kFrame); }

    engine::Object& At(const std::string& path) {
        engine::Object* o = engine.Find(path, true);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObject("missing " + path);
    }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    float ScaleOf(const std::string& path) { return At(path).LocalScale(); }
    float FillOf(const std::string& path) { return At(path).GetComponent<engine::Image>()->Fill(); }
    std::string TextOf(const std::string& path) { return At(path).GetComponent<engine::Text>()->Value; }
    engine::Canvas& Controls() { return *At("PlayerControls").GetComponent<engine::Canvas>(); }
    float TimeScale() const { return engine.GetTime().TimeScale; }

    // Saves of the progress record: the cloud save logs each document it keeps.
    std::size_t Saves() const { return host.Log.Count("{\"LevelCompleted\":"); }
    std::size_t Errors() const { return host.Log.Count(host::LogLevel::Error); }

    game::LevelCompleteHandler* Complete() {
        return At("Screens/LevelSuccessPanel").GetComponent<game::LevelCompleteHandler>();
    }
    game::LevelFailHandler* Fail() {
        return At("Screens/LevelFailPanel").GetComponent<game::LevelFailHandler>();
    }
    game::GameData& Progress() { return *manager->GData; }

    // Runs frames until the predicate holds; false when it does not within `limit` seconds.
    template <class Done>
    bool PlayUntil(Done done, double limit) {
        for (double t = 0; t < limit; t += kFrame) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    game::UIManager* ui = nullptr;
    game::GameplayHandler* level = nullptr;
    game::GameManager* manager = nullptr;
};

}  // namespace level_ui_test
