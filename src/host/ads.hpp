#pragma once

#include <functional>
#include <string>

namespace host {

// The first ad network: banners, interstitials and app-open ads addressed by ad unit id.
class BannerAds {
public:
    enum class Size { AdaptiveFullWidth, MediumRectangle };
    enum class Position { Bottom, TopRight };
    struct Events {
        std::function<void(const std::string& unit)> Loaded;
        std::function<void(const std::string& unit, const std::string& reason)> Failed;
        std::function<void(const std::string& unit)> Closed;  // full-screen ads only
        std::function<void(const std::string& unit)> Presented;
    };
    virtual ~BannerAds() = default;
    virtual void SetEvents(Events events) = 0;
    virtual void ShowBanner(const std::string& unit, Size size, Position position) = 0;
    virtual void HideBanner(const std::string& unit) = 0;
    virtual void LoadInterstitial(const std::string& unit) = 0;
    virtual bool IsInterstitialReady(const std::string& unit) const = 0;
    virtual void ShowInterstitial(const std::string& unit) = 0;
    virtual void LoadAppOpen(const std::string& unit) = 0;
    virtual void ShowAppOpen(const std::string& unit) = 0;
};

// The second ad network: placements under one game id, with a listener for its reports.
class PlacementAds {
public:
    struct Listener {
        std::function<void()> InitializationComplete;
        std::function<void(const std::string& error)> InitializationFailed;
        std::function<void(const std::string& placement)> Loaded;
        std::function<void(const std::string& placement, const std::string& error)> LoadFailed;
        std::function<void(const std::string& placement)> ShowStart;
        std::function<void(const std::string& placement)> ShowClick;
        std::function<void(const std::string& placement, const std::string& error)> ShowFailed;
        std::function<void(const std::string& placement, bool completed)> ShowComplete;
    };
    virtual ~PlacementAds() = default;
    virtual void Initialize(const std::string& gameId, bool testMode, Listener listener) = 0;
    virtual void Load(const std::string& placement) = 0;
    virtual void Show(const std::string& placement) = 0;
};

}  // namespace host
