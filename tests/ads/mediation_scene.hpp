#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "gameplay/level_events.hpp"
#include "platform/common/simulated_ads.hpp"
#include "state/game_manager.hpp"
#include "state/play_fab_manager.hpp"
#include "support/counting_prefs.hpp"
#include "support/engine_fixture.hpp"

namespace ads_testing {

using testing_support::CountingPrefs;

// Stands in for the screens that ask for rewards: hears every reward event, in order, with the number of
// saves made by then.
class RewardProbe final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(RewardProbe)
public:
    void Awake() override {
        game::LevelEvents::LevelUnlockReward.AddListener(*this, &RewardProbe::Unlock);
        game::LevelEvents::CompleteCoinReward.AddListener(*this, &RewardProbe::CompleteCoins);
        game::LevelEvents::FailCoinReward.AddListener(*this, &RewardProbe::FailCoins);
        game::LevelEvents::SkipLevelReward.AddListener(*this, &RewardProbe::Skip);
        game::LevelEvents::OnTimeReward.AddListener(*this, &RewardProbe::Time);
    }
    void Unlock() { Hear("unlock"); }
    void CompleteCoins() { Hear("complete coins"); }
    void FailCoins() { Hear("fail coins"); }
    void Skip() { Hear("skip level"); }
    void Time() { Hear("time"); }
    std::vector<std::string> Heard;
    static inline std::vector<std::string> AllHeard;  // by every probe, across scenes

private:
    void Hear(const char* what) {
        Heard.push_back(what);
        AllHeard.push_back(what);
    }
};

// The run-wide objects of the splash scene (game manager, ad mediation, cloud save) on the simulated ad
// networks, with a probe for the reward events in a second, scene-level object.
class MediationScene : public testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    MediationScene() : GameFixture(content.Dir()), prefs(host.Prefs()) {
        engine.Services().Prefs = &prefs;
        host.Ads.SetClock([this] { return engine.GetTime().UnscaledTime; });
        content.CopyFromGame("data/GameData.json");
        content.Write("data/Settings.json", R"({"TitleId": "T1", "AppOpenAdUnitId": "open-unit"})");
        content.Scene("Splash", R"({"objects": [
            {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
            {"name": "MonetizationManager", "components": [
                {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "PlayFabManager", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "Screen"}]})");
        content.Scene("Other", R"({"objects": [{"name": "OtherScreen"},
            {"name": "PlayFabManager", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]}]})");
    }
    ~MediationScene() override { engine.Services().Prefs = &host.Prefs(); }

    // Loads the splash scene and runs until the second network has started and both placements loaded.
    void Begin(bool waitForLoads = true) {
        ASSERT_TRUE(engine.LoadSceneNow("Splash"));
        probe = engine.FindObjectOfType<RewardProbe>();
        if (!probe) probe = engine.Find("Screen")->AddComponent<RewardProbe>();
        Frame();
        if (waitForLoads) Run(2 * platform::SimulatedAds::kDefaultLoadSeconds + kStep);
    }
    std::shared_ptr<game::GameData> Data() {
        std::string error;
        return engine.Assets().Get<game::GameData>("GameData", error);
    }
    game::MonetizationManager& Ads() { return *game::MonetizationManager::instance.Get(); }
    game::GameManager& Manager() { return *game::GameManager::instance.Get(); }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : host.Log.Lines()) n += l.Message == line ? 1 : 0;
        return n;
    }
    int Notes(const std::string& line) const {
        int n = 0;
        for (const auto& l : host.Ads.Journal()) n += l == line ? 1 : 0;
        return n;
    }

    CountingPrefs prefs;
    RewardProbe* probe = nullptr;
};

}  // namespace ads_testing
