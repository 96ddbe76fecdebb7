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

}  // namespace game
