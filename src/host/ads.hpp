#pragma once

#include <cstdint>
#include <string>

#include "host/handler.hpp"
#include "host/main_loop_service.hpp"

namespace host {

// An ad object a network handed out (a banner view, an interstitial, an app-open ad). 0 is none; ids are
// never reused within a run, so an id kept after its object was dropped names nothing.
using AdId = std::uint64_t;
inline constexpr AdId kNoAd = 0;

// Where the first network puts a banner view.
enum class AdPosition { Bottom, BottomLeft, BottomRight, Center, Top, TopLeft, TopRight };

// The first ad network, addressed by ad unit ids: banner views, interstitials and app-open ads. Every
// report is a Handler and runs on the main loop, from Pump, never inside the call that caused it.
class BannerAds : public virtual MainLoopService {
public:
    enum class Size { AdaptiveFullWidth, MediumRectangle };  // full width ("smart"), 300 by 250
    enum class Orientation { Portrait, Landscape };

    // What a shown app-open ad reports. Paid carries the currency code and the value in millionths.
    struct AppOpenReports {
        Handler<void()> Presented;
        Handler<void()> Dismissed;
        Handler<void(const std::string& message)> FailedToPresent;
        Handler<void()> ImpressionRecorded;
        Handler<void(const std::string& currency, std::int64_t value)> Paid;
    };

    // Banner views: created where they will stand, shown once loaded, until hidden or destroyed.
    virtual AdId CreateBanner(const std::string& unit, Size size, AdPosition position) = 0;
    virtual void LoadBanner(AdId banner) = 0;
    virtual void HideBanner(AdId banner) = 0;
    virtual void DestroyBanner(AdId banner) = 0;

    // Interstitials: one object per request; `closed` runs when the viewer leaves it.
    virtual AdId CreateInterstitial(const std::string& unit, Handler<void()> closed) = 0;
    virtual void LoadInterstitial(AdId interstitial) = 0;
    virtual bool IsInterstitialLoaded(AdId interstitial) const = 0;
    virtual void ShowInterstitial(AdId interstitial) = 0;
    virtual void DestroyInterstitial(AdId interstitial) = 0;

    // App-open ads: `loaded` gets the ad and an empty message, or no ad and the network's message.
    virtual void LoadAppOpen(const std::string& unit, Orientation orientation,
                             Handler<void(AdId ad, const std::string& error)> loaded) = 0;
    // Subscribes the reports to the ad and shows it; an ad is shown at most once.
    virtual void ShowAppOpen(AdId ad, AppOpenReports reports) = 0;
};

// The second ad network: placements under one game id. Errors come as the network's error name and its
// message. Every report runs on the main loop, from Pump.
class PlacementAds : public virtual MainLoopService {
public:
    enum class CompletionState { Skipped, Completed, Unknown };

    struct InitializationListener {
        Handler<void()> Complete;
        Handler<void(const std::string& error, const std::string& message)> Failed;
    };
    struct LoadListener {
        Handler<void(const std::string& placement)> Loaded;
        Handler<void(const std::string& placement, const std::string& error, const std::string& message)>
            Failed;
    };
    struct ShowListener {
        Handler<void(const std::string& placement, const std::string& error, const std::string& message)>
            Failed;
        Handler<void(const std::string& placement)> Start;
        Handler<void(const std::string& placement)> Click;
        Handler<void(const std::string& placement, CompletionState state)> Complete;
    };

    virtual void Initialize(const std::string& gameId, bool testMode, InitializationListener listener) = 0;
    virtual void Load(const std::string& placement, LoadListener listener) = 0;
    virtual void Show(const std::string& placement, ShowListener listener) = 0;
};

inline const char* CompletionStateName(PlacementAds::CompletionState state) {
    switch (state) {
        case PlacementAds::CompletionState::Skipped:
            return "SKIPPED";
        case PlacementAds::CompletionState::Completed:
            return "COMPLETED";
        case PlacementAds::CompletionState::Unknown:
            break;
    }
    return "UNKNOWN";
}

}  // namespace host
