/*
 * Keeps one app-open ad ready and shows it on request. LoadAd asks the ad service for an ad,
 * OnAdLoaded stores it with its load time, and ShowAdIfAvailable hands it over while it is fresh.
 * Dismissal or a failure to present drops the ad and starts the next load, so after the first
 * LoadAd the cycle feeds itself.
 */
#include "ads/app_open_ad_manager.hpp"

#include "engine/answer.hpp"
#include "engine/engine.hpp"
#include "state/game_settings.hpp"

namespace game {

AppOpenAdManager* AppOpenAdManager::instance = nullptr;

// The engine's address alone cannot tell runs apart, since a later engine may reuse it, so the
// anchor is tested as well. Replacing the manager deletes the old one, so callers should not keep
// the reference across runs.
AppOpenAdManager& AppOpenAdManager::Instance(engine::Engine& engine) {
    // A manager whose anchor is gone belonged to an engine that has ended: this is a new run.
    if (!instance || !instance->anchor_ || &instance->engine_ != &engine) {
        std::string error;
        const auto settings = engine.Assets().Get<GameSettings>(GameSettings::kAssetName, error);
        // Without a settings asset, the unit falls back to the default member value of
        // GameSettings.
        std::string unit = settings ? settings->AppOpenAdUnitId : GameSettings{}.AppOpenAdUnitId;
        if (!settings) {
            engine.Log().Warning("AppOpenAdManager: no settings (" + error + "); the ad unit \"" + unit +
                                 "\" is used");
        }
        delete instance;
        instance = new AppOpenAdManager(engine, std::move(unit));
    }
    return *instance;
}

AppOpenAdManager::AppOpenAdManager(engine::Engine& engine, std::string unit)
    : AD_UNIT_ID(std::move(unit)), engine_(engine) {
    engine::Object& anchor = engine.CreateObject("AppOpenAdManager");
    // The anchor has to outlive scene changes; otherwise the next Instance call would take its
    // loss for a new run and discard the loaded ad.
    engine.DontDestroyOnLoad(anchor);
    anchor_ = &anchor;
}

AppOpenAdManager::~AppOpenAdManager() = default;

bool AppOpenAdManager::IsAdAvailable() const {
    if (ad == host::kNoAd || !loadTime) return false;
    // The ratio makes the count fractional hours: 3 h 30 min gives 3.5 and passes, while exactly
    // 4.0 is already too old.
    const std::chrono::duration<double, std::ratio<3600>> age = engine_.Services().Clock->Now() - *loadTime;
    return age.count() < kMaxAgeHours;
}

void AppOpenAdManager::LoadAd() {
    engine_.Services().BannerAds->LoadAppOpen(AD_UNIT_ID, host::BannerAds::Orientation::Portrait,
                                              engine::AnswerTo(*this, &AppOpenAdManager::OnAdLoaded));
    engine_.Log().Info("Open App ID" + AD_UNIT_ID);
}

void AppOpenAdManager::OnAdLoaded(host::AdId loaded, const std::string& error) {
    // A failed load returns before touching ad and loadTime, and does not retry by itself.
    if (!error.empty() || loaded == host::kNoAd) {
        engine_.Log().Warning(engine::Format("Failed to load the ad. (reason: {0})", error));
        return;
    }
    ad = loaded;
    loadTime = engine_.Services().Clock->Now();
}

void AppOpenAdManager::ShowAdIfAvailable() {
    // Shown and not yet presented counts as showing too, so two quick menu starts cannot show it twice.
    if (!IsAdAvailable() || isShowingAd || showAsked_) return;
    // Set before the service is called, so a report arriving during that call is not overwritten
    // afterwards.
    showAsked_ = true;
    host::BannerAds::AppOpenReports reports;
    reports.Presented = engine::AnswerTo(*this, &AppOpenAdManager::HandleAdDidPresentFullScreenContent);
    reports.Dismissed = engine::AnswerTo(*this, &AppOpenAdManager::HandleAdDidDismissFullScreenContent);
    reports.FailedToPresent =
        engine::AnswerTo(*this, &AppOpenAdManager::HandleAdFailedToPresentFullScreenContent);
    reports.ImpressionRecorded = engine::AnswerTo(*this, &AppOpenAdManager::HandleAdDidRecordImpression);
    reports.Paid = engine::AnswerTo(*this, &AppOpenAdManager::HandlePaidEvent);
    engine_.Services().BannerAds->ShowAppOpen(ad, std::move(reports));
}

void AppOpenAdManager::HandleAdDidPresentFullScreenContent() {
    engine_.Log().Info("Displayed app open ad");
    isShowingAd = true;
}

void AppOpenAdManager::HandleAdDidDismissFullScreenContent() {
    engine_.Log().Info("Closed app open ad");
    // loadTime may stay, because kNoAd alone makes IsAdAvailable false until the next load
    // succeeds.
    ad = host::kNoAd;
    isShowingAd = false;
    showAsked_ = false;
    LoadAd();
}

void AppOpenAdManager::HandleAdFailedToPresentFullScreenContent(const std::string& message) {
    engine_.Log().Warning(engine::Format("Failed to present the ad (reason: {0})", message));
    ad = host::kNoAd;
    showAsked_ = false;
    LoadAd();
}

void AppOpenAdManager::HandleAdDidRecordImpression() {
    engine_.Log().Info("Recorded ad impression");
}

void AppOpenAdManager::HandlePaidEvent(const std::string& currency, std::int64_t value) {
    engine_.Log().Info(engine::Format("Received paid event. (currency: {0}, value: {1}", currency, value));
}

}  // namespace game
