#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace level_objects_test {

// A scene of the test's own, written from layout text, with the game's classes known to layouts. Frames
// are 0.125 s, so every moment a test names falls on a frame.
class LevelFixture : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    LevelFixture() : GameFixture(content.Dir()) {}

    // Builds and loads a scene of these objects (a JSON array of layout objects); false when it fails.
    bool LoadLevel(const std::string& objects) {
        const std::string name = "Level" + std::to_string(levels_++);
        content.Scene(name, R"({"objects": )" + objects + "}");
        return engine.LoadSceneNow(name);
    }
    engine::Object* At(const char* path) { return engine.Find(path, true); }

private:
    int levels_ = 0;
};

}  // namespace level_objects_test
