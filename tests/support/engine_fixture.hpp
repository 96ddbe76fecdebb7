#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "platform/headless/headless_host.hpp"

namespace testing_support {

// A content folder of its own for a test: scenes, templates and data files written from JSON text.
class TempContent {
public:
    TempContent();
    ~TempContent();
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;
    const std::filesystem::path& Dir() const { return dir_; }
    void Write(const std::string& relativePath, const std::string& text) const;
    void Scene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }
    void Prefab(const std::string& name, const std::string& json) const { Write("prefabs/" + name + ".json", json); }
    // Copies a file of the game's own content folder (e.g. "data/GameData.json") into this one.
    void CopyFromGame(const std::string& relativePath) const;

private:
    std::filesystem::path dir_;
};

// An engine on the headless host with an explicit frame step. `RegisterGame` makes the game's classes
// known to layouts.
class EngineFixture : public ::testing::Test {
protected:
    explicit EngineFixture(std::filesystem::path contentDir = GAME_CONTENT_DIR);
    ~EngineFixture() override;

    // Runs whole frames of `step` seconds for `seconds` (rounded to the nearest frame).
    void Run(double seconds, double step = kStep);
    void Frame(double step = kStep) { engine.Tick(step); }
    bool Logged(const std::string& text) const { return host.Log.Contains(text); }

    static constexpr double kStep = 0.125;  // exact in binary: times land on frame boundaries

    platform::HeadlessHost host;
    engine::Engine engine;
};

// An engine reading a content folder of the test's own, written by the test.
struct ContentHolder {
    TempContent content;
};
class ContentFixture : protected ContentHolder, public EngineFixture {
protected:
    ContentFixture() : EngineFixture(content.Dir()) {}
};

// Same, reading the game's real content folder and with the game's classes registered.
class GameFixture : public EngineFixture {
protected:
    GameFixture();
    explicit GameFixture(std::filesystem::path contentDir);
};

// Resets the run-wide statics that the game's singletons keep between engines in one test process.
void ResetGameStatics();

}  // namespace testing_support
