#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ads/monetization_manager.hpp"
#include "engine/animation/animator.hpp"
#include "engine/components/button.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"
#include "front_end/level_handler.hpp"
#include "front_end/player_selection.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace front_end_test {

// The shipped character and level selection scenes in a content folder of the test's own, which adds the
// two scenes they lead to and that others build ("MainMenu" and "Loading", empty here), so that leaving
// can be seen. Each scene carries its own run-wide copies, so it plays alone as it would after the splash.
// Frames are 1/64 s, exact in binary.
class SelectionScenes : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    static constexpr double kFrame = 1.0 / 64;
    static constexpr double kPanel = 0.5;  // TransPanelTime of both scenes
    static constexpr const char* kClick = "sounds/generic_button.wav";
    static constexpr const char* kPlayClick = "sounds/play_button.wav";
    static constexpr const char* kTransition = "sounds/ui_transition.wav";

    SelectionScenes() : GameFixture(content.Dir()) {
        const std::filesystem::path game = GAME_CONTENT_DIR;
        for (const char* dir :
             {"animation", "data", "prefabs", "sounds", "models", "textures", "fonts", "ui"}) {
            if (std::filesystem::exists(game / dir))
                std::filesystem::create_directory_symlink(game / dir, content.Dir() / dir);
        }
        content.CopyFromGame("scenes/PlayerSelection.json");
        content.CopyFromGame("scenes/LevelSelection.json");
        content.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
        content.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
    }

    // The progress record every scene refers to; changes before a load are what the player has stored.
    game::GameData& Progress() {
        std::string error;
        auto data = engine.Assets().Get<game::GameData>("GameData", error);
        if (!data) ADD_FAILURE() << error;
        return *data;
    }
    game::GameManager& Manager() { return *game::GameManager::instance.Get(); }
    game::MonetizationManager& Ads() { return *game::MonetizationManager::instance.Get(); }

    void Load(const char* scene) { ASSERT_TRUE(engine.LoadSceneNow(scene)); }
    void Play(double seconds) { Run(seconds, kFrame); }
    void Step() { Frame(kFrame); }
    std::string Scene() const { return engine.ActiveSceneName(); }

    engine::Object& At(const std::string& path) {
        engine::Object* o = engine.Find(path, true);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObject("missing " + path);
    }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    float ScaleOf(const std::string& path) { return At(path).LocalScale(); }
    float FillOf(const std::string& path) { return At(path).GetComponent<engine::Image>()->Fill(); }
    bool Interactable(const std::string& path) {
        return At(path).GetComponent<engine::Button>()->Interactable;
    }
    bool Click(const std::string& path) { return engine.ClickButton(path); }

    std::size_t Played(const char* clip) const { return host.Audio.Played(clip); }
    std::size_t Logged(std::string_view text) const { return host.Log.Count(text); }
    // Errors the two screens logged (the content they show may log its own meanwhile).
    std::size_t Errors() const {
        return host.Log.Count(host::LogLevel::Error, "PlayerSelection:") +
               host.Log.Count(host::LogLevel::Error, "LevelHandler:");
    }
    // The ad networks' notes (shows, banners destroyed), in the order the requests were made.
    std::size_t Noted(std::string_view text) const {
        const auto& notes = host.Ads.Journal();
        return static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.find(text) != std::string::npos;
        }));
    }
    // Index of the first note containing `text` at or after `from`; the journal's size when none.
    std::size_t NoteAt(std::string_view text, std::size_t from = 0) const {
        const auto& notes = host.Ads.Journal();
        for (std::size_t i = from; i < notes.size(); ++i) {
            if (notes[i].find(text) != std::string::npos) return i;
        }
        return notes.size();
    }
    // Saves of the progress record: the cloud save logs each document it keeps.
    std::size_t Saves() const { return host.Log.Count("{\"LevelCompleted\":"); }

    // Runs frames until the predicate holds; false when it does not within `limit` seconds.
    template <class Done>
    bool PlayUntil(Done done, double limit) {
        for (double t = 0; t < limit; t += kFrame) {
            if (done()) return true;
            Step();
        }
        return done();
    }
};

}  // namespace front_end_test
