#pragma once

#include <memory>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "state/game_data.hpp"

namespace game {

// The ad mediation over the two ad networks, kept for the whole run. For now it answers the calls the
// level flow makes; the placements come with the ad mediation itself.
class MonetizationManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(MonetizationManager)
public:
    static void Describe(engine::ClassBuilder<MonetizationManager>& c) {
        c.Field("Gdata", &MonetizationManager::Gdata);
    }
    void Awake() override;

    // What screens ask for; none takes arguments, so a button can bind any of them.
    void showBannerAd();
    void HideBannerAd();
    void ShowBigBannerAd();
    void HideBigBanner();
    void LoadInterstitial();
    void ShowGoogleInterstitialMediation();  // an interstitial, the first network preferred
    void ShowInterstitialMediation();        // an interstitial, the second network preferred
    void ShowRewardedVideoMediation();
    void RewardedVideoComplete();  // grants the pending rewards, then saves

    static engine::Ref<MonetizationManager> instance;
    std::shared_ptr<GameData> Gdata;
};

}  // namespace game
