#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/handle.hpp"
#include "host/ads.hpp"

namespace engine {
class Engine;
class Object;
}  // namespace engine

namespace game {

// The first network's app-open ad: loaded once the ad mediation starts, shown when the main menu starts
// if it is under 4 hours old on the UTC clock. A plain object, not a behaviour: created on first use for
// the run (the engine) that asks for it, and kept for that run.
class AppOpenAdManager final : public engine::Trackable {
public:
    static AppOpenAdManager& Instance(engine::Engine& engine);
    ~AppOpenAdManager();
    AppOpenAdManager(const AppOpenAdManager&) = delete;
    AppOpenAdManager& operator=(const AppOpenAdManager&) = delete;

    bool IsAdAvailable() const;
    void LoadAd();
    void ShowAdIfAvailable();

    // The unit comes from the settings (AppOpenAdUnitId) and stays for the run.
    const std::string AD_UNIT_ID;
    host::AdId ad = host::kNoAd;
    std::optional<std::chrono::system_clock::time_point> loadTime;  // UTC
    bool isShowingAd = false;

    static constexpr double kMaxAgeHours = 4.0;

private:
    AppOpenAdManager(engine::Engine& engine, std::string unit);
    void OnAdLoaded(host::AdId loaded, const std::string& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const std::string& message);
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const std::string& currency, std::int64_t value);

    // Kept past the end of the process on purpose: handles are torn down before statics would be.
    static AppOpenAdManager* instance;

    engine::Engine& engine_;
    engine::Ref<engine::Object> anchor_;  // lives as long as the run: gone means a new run
    bool showAsked_ = false;              // shown and not yet presented, dismissed or refused
};

}  // namespace game
