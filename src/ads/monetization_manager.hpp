#pragma once

#include <memory>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "host/ads.hpp"
#include "state/game_data.hpp"

namespace game {

// The seven screen positions a layout may give the banner.
enum class BannerAdPos { Bottom, BottomLeft, BottomRight, Center, Top, TopLeft, TopRight };

// The ad mediation over the two ad networks, kept for the whole run: banners, the big banner and three
// interstitial slots on the first network, an interstitial and a rewarded placement on the second. It is
// the second network's listener; a rewarded video watched to the end grants what the reward flags on
// GameManager ask for, in a fixed order, then saves.
class MonetizationManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(MonetizationManager)
public:
    static void Describe(engine::ClassBuilder<MonetizationManager>& c);
    void Awake() override;
    void Start() override;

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

    // The mediation's own steps.
    void showIntertialPriorityInstertial();
    void RequestInterstitialAds1();
    void RequestInterstitialAds2();
    void RequestInterstitialAds3();
    void Interstitial_OnAdClosed();
    void LoadUnityInterstitial();
    void ShowUnityInterstitial();
    void LoadAd();
    void ShowAd();
    void AssignBannerPoitions();

    // The second network's reports.
    void OnInitializationComplete();
    void OnInitializationFailed(const std::string& error, const std::string& message);
    void OnUnityAdsAdLoaded(const std::string& placementId);
    void OnUnityAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                const std::string& message);
    void OnUnityAdsShowFailure(const std::string& placementId, const std::string& error,
                               const std::string& message);
    void OnUnityAdsShowStart(const std::string& placementId);
    void OnUnityAdsShowClick(const std::string& placementId);
    void OnUnityAdsShowComplete(const std::string& placementId, host::PlacementAds::CompletionState state);

    static engine::Ref<MonetizationManager> instance;

    host::AdId bannerAd = host::kNoAd;
    host::AdId BigBanner = host::kNoAd;
    BannerAdPos BannerAdPosition = BannerAdPos::Bottom;
    host::AdPosition BannerAdPOSITIONS = host::AdPosition::BottomRight;
    host::AdId interstitial1 = host::kNoAd;
    host::AdId interstitial2 = host::kNoAd;
    host::AdId interstitial3 = host::kNoAd;
    std::string PlacementID = "banner";
    bool TestAds = true;
    std::shared_ptr<GameData> Gdata;
    bool UnityReady = false;
    bool RewardedAd = false;
    std::string interstitialPlacementID = "Interstitial_Android";
    std::string _androidAdUnitId = "Rewarded_Android";

private:
    bool SlotLoaded(host::AdId slot) const;
    bool AnySlotLoaded() const;
    void RequestSlot(host::AdId& slot, const std::string& unit);
    host::PlacementAds::LoadListener LoadListener();
    host::PlacementAds::ShowListener ShowListener();
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::BannerAdPos> {
    static constexpr std::pair<game::BannerAdPos, const char*> Values[] = {
        {game::BannerAdPos::Bottom, "Bottom"},
        {game::BannerAdPos::BottomLeft, "BottomLeft"},
        {game::BannerAdPos::BottomRight, "BottomRight"},
        {game::BannerAdPos::Center, "Center"},
        {game::BannerAdPos::Top, "Top"},
        {game::BannerAdPos::TopLeft, "TopLeft"},
        {game::BannerAdPos::TopRight, "TopRight"}};
};
}  // namespace engine
