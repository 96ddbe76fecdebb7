#include "ads/monetization_manager.hpp"

#include "engine/engine.hpp"

namespace game {

engine::Ref<MonetizationManager> MonetizationManager::instance;

void MonetizationManager::Awake() {
    if (MonetizationManager* live = instance.Get(); live && live != this) {
        GetEngine().Destroy(Owner());
        return;
    }
    instance = this;
    GetEngine().DontDestroyOnLoad(Owner());
}

void MonetizationManager::HideBigBanner() {
    if (Gdata && Gdata->BannerAd) Services().BannerAds->HideBanner(Gdata->BigBan);
}

// Placeholders until the mediation lands: the screens can already call every operation.
void MonetizationManager::showBannerAd() {}
void MonetizationManager::HideBannerAd() {}
void MonetizationManager::ShowBigBannerAd() {}
void MonetizationManager::LoadInterstitial() {}
void MonetizationManager::ShowGoogleInterstitialMediation() {}
void MonetizationManager::ShowInterstitialMediation() {}
void MonetizationManager::ShowRewardedVideoMediation() {}
void MonetizationManager::RewardedVideoComplete() {}

}  // namespace game
