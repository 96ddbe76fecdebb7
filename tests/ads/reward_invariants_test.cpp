// Thousands of random sequences of reward requests, network reports, scene changes and pauses, checked
// frame by frame against a model of the reward routing: a reward only for a rewarded video watched to the
// end, every flag set by then served once and in order, none twice, none for the interstitial placement,
// and whatever arrives for a screen that is gone dropped with its flag served all the same.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ads/mediation_scene.hpp"

namespace {

using ads_testing::MediationScene;
using ads_testing::RewardProbe;
using platform::AdViewer;

constexpr int kFlags = 5;
// In the routing's order, with the event each one raises as the probe names it.
constexpr const char* kHeardAs[kFlags] = {"unlock", "complete coins", "fail coins", "skip level", "time"};

bool& Flag(game::GameManager& m, int i) {
    bool* flags[kFlags] = {&m.forLevel, &m.forRewardCoinsONComplete, &m.forRewardCoinsFailed, &m.SkipLevel,
                           &m.forTime};
    return *flags[i];
}

class RewardInvariants : public MediationScene {
protected:
    RewardInvariants() {
        engine.Classes().Add<RewardProbe>();
        // Short shows, so a sequence sees many of them; a probe in the splash scene stands for its screens.
        host.Ads.SetShowSeconds("Rewarded_Android", 0.5);
        host.Ads.OnNote = [this](const std::string& line) {
            if (line == "watched rewarded \"Rewarded_Android\"") ++watched_;
        };
        host.Ads.SetShowSeconds("Interstitial_Android", 0.5);
        content.Scene("Splash", R"({"objects": [
            {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
            {"name": "MonetizationManager", "components": [
                {"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "PlayFabManager", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]},
            {"name": "Screen", "components": [{"type": "RewardProbe"}]}]})");
    }

    // The model of what the mediation must do.
    struct Model {
        bool RewardedAd = false;
        std::array<bool, kFlags> Flags{};
        int LevelCompleted = 0;
        std::vector<std::string> Heard;  // by the probes, over all scenes
    };

    int Watched() const { return watched_; }

    // One watched rewarded completion reaching the mediation, as the model sees it.
    void Complete(bool probeListening) {
        if (!model.RewardedAd) return;
        model.RewardedAd = false;
        for (int i = 0; i < kFlags; ++i) {
            if (!model.Flags[i]) continue;
            model.Flags[i] = false;
            if (i == 0) ++model.LevelCompleted;
            if (probeListening) model.Heard.push_back(kHeardAs[i]);
        }
    }

    // A frame, then the model's check: what was watched to the end in it is what may be granted.
    void Step() {
        const bool probeListening = engine.FindObjectOfType<RewardProbe>() != nullptr;
        const int watchedBefore = Watched();
        Frame();
        const int watched = Watched() - watchedBefore;
        ASSERT_LE(watched, 1) << "two rewarded videos ended in one frame";
        if (watched == 1) Complete(probeListening);
        Check();
    }

    void Check() {
        game::GameManager& m = Manager();
        for (int i = 0; i < kFlags; ++i) ASSERT_EQ(Flag(m, i), model.Flags[i]) << "flag " << kHeardAs[i];
        ASSERT_EQ(Ads().RewardedAd, model.RewardedAd);
        ASSERT_EQ(Data()->LevelCompleted, model.LevelCompleted);
        ASSERT_EQ(RewardProbe::AllHeard, model.Heard);
    }

    Model model;
    int watched_ = 0;
};

TEST_F(RewardInvariants, HoldOverThousandsOfRandomSequences) {
    constexpr std::uint32_t kSeed = 20261224;
    constexpr int kSequences = 3000;
    std::mt19937 random(kSeed);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " (std::mt19937)");
    RewardProbe::AllHeard.clear();
    Begin();
    model.LevelCompleted = Data()->LevelCompleted;
    const auto roll = [&random](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };

    for (int sequence = 0; sequence < kSequences; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        const int steps = 1 + roll(8);
        for (int step = 0; step < steps; ++step) {
            switch (roll(12)) {
                case 0:
                case 1:
                case 2: {  // a screen asks for a reward
                    const int flag = roll(kFlags);
                    Flag(Manager(), flag) = true;
                    model.Flags[flag] = true;
                    Ads().ShowRewardedVideoMediation();
                    model.RewardedAd = true;
                    break;
                }
                case 3: {  // how the viewer takes the next rewarded video
                    const AdViewer viewers[] = {AdViewer::Watch, AdViewer::Click, AdViewer::Skip,
                                                AdViewer::Close};
                    host.Ads.QueueViewer("Rewarded_Android", viewers[roll(4)]);
                    break;
                }
                case 4:
                    host.Ads.FailNextShow("Rewarded_Android", {"VIDEO_PLAYER_ERROR", "random"});
                    break;
                case 5:
                    if (roll(2))
                        Ads().ShowInterstitialMediation();
                    else
                        Ads().ShowGoogleInterstitialMediation();
                    break;
                case 6:  // the scene changes at the end of the coming frame, maybe with a report in it
                    engine.LoadScene(roll(2) ? "Other" : "Splash");
                    break;
                case 7:
                    engine.SetTimeScale(roll(2) ? 0.0f : 1.0f);
                    break;
                case 8: {  // the network repeats its last completion
                    const bool listening = engine.FindObjectOfType<RewardProbe>() != nullptr;
                    Ads().OnUnityAdsShowComplete("Rewarded_Android",
                                                 host::PlacementAds::CompletionState::Completed);
                    Complete(listening);
                    Check();
                    break;
                }
                case 9:  // a completion of the interstitial placement, or one skipped: never a grant
                    Ads().OnUnityAdsShowComplete(roll(2) ? "Interstitial_Android" : "Rewarded_Android",
                                                 roll(2) ? host::PlacementAds::CompletionState::Skipped
                                                         : host::PlacementAds::CompletionState::Unknown);
                    Check();
                    break;
                default:
                    break;
            }
            if (HasFatalFailure()) return;
            const int frames = roll(6);
            for (int f = 0; f < frames && !HasFatalFailure(); ++f) Step();
            if (HasFatalFailure()) return;
        }
        // Now and then everything on screen plays out.
        if (roll(4) == 0) {
            for (int f = 0; f < 8 && !HasFatalFailure(); ++f) Step();
            if (HasFatalFailure()) return;
        }
    }
    // The sequences did reach every path.
    EXPECT_GT(Watched(), 100);
    EXPECT_GT(RewardProbe::AllHeard.size(), 100u);
}

}  // namespace
