/*
 * Follows how often the engine flushes its preferences as the application resumes, pauses, quits
 * and shuts down. The preferences double keeps its values in memory and counts calls to Flush, so
 * the running total after each event shows whether that event flushed.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "host/null_services.hpp"

namespace {

// Counts flushes: what reached storage is what a crash or a killed app keeps.
class CountingPrefs final : public host::Preferences {
public:
    int GetInt(std::string_view key, int fallback) const override { return inner_.GetInt(key, fallback); }
    std::string GetString(std::string_view key, std::string_view fallback) const override {
        return inner_.GetString(key, fallback);
    }
    bool HasKey(std::string_view key) const override { return inner_.HasKey(key); }
    void SetInt(std::string_view key, int value) override { inner_.SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override { inner_.SetString(key, value); }
    void DeleteKey(std::string_view key) override { inner_.DeleteKey(key); }
    bool Flush() override {
        ++Flushes;
        return true;
    }
    int Flushes = 0;

private:
    host::MemoryPreferences inner_;
};

TEST(ApplicationEvents, GoingToTheBackgroundQuittingAndShuttingDownFlushThePreferences) {
    CountingPrefs prefs;
    {
        // The inner scope ends the engine's life while prefs still exists: the engine holds a
        // pointer to it, and the total goes from 2 to 3 when the closing brace destroys the
        // engine.
        engine::Engine engine(host::WithNullServices({.Prefs = &prefs}), engine::EngineConfig{});
        engine.OnApplicationPause(false);
        EXPECT_EQ(prefs.Flushes, 0) << "coming back changes nothing";
        engine.OnApplicationPause(true);
        EXPECT_EQ(prefs.Flushes, 1);
        engine.OnApplicationQuit();
        EXPECT_EQ(prefs.Flushes, 2);
    }
    EXPECT_EQ(prefs.Flushes, 3);
}

}  // namespace
