#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/ads.hpp"

namespace platform {

// What the viewer of a full-screen ad does with it.
enum class AdViewer {
    Watch,   // watches to the end of the countdown; the ad then ends as watched
    Click,   // clicks it once it starts, then watches to the end
    Skip,    // skips it as soon as it starts
    Close,   // closes it as soon as it starts (a video closed early counts as skipped)
    Person,  // does nothing by itself: Close, Skip and Click come from a person (the desktop overlay)
};
const char* AdViewerName(AdViewer viewer);  // "watch", "click", "skip", "close", "person"
bool ParseAdViewer(const std::string& name, AdViewer& out);

// Both ad networks in test mode, simulated: deterministic, scriptable, and answering only from Pump, on the
// main loop. Time is the network's own: each Pump is one frame of FrameSeconds, or the time a host's clock
// gives (never the wall clock), so a headless run and a test see the same reports at the same frames.
//
// By default every load fills after DefaultLoadSeconds and every show is watched to the end. A script
// changes that per ad unit (first network) or placement (second network), both called a name here: no fill,
// the load time, the next load or show failing with an error name and message, and what the viewer does
// at the next shows. A second-network placement whose name contains "Rewarded" is a rewarded video.
//
// A full-screen ad being shown and the banners on screen are readable (Showing, Banners), so a host can
// draw them as test overlays and route the pointer to Close, Skip and Click.
class SimulatedAds final : public host::BannerAds, public host::PlacementAds {
public:
    static constexpr double kDefaultLoadSeconds = 0.5;
    static constexpr double kInterstitialSeconds = 3;
    static constexpr double kRewardedSeconds = 5;
    static constexpr double kAppOpenSeconds = 3;
    static constexpr double kDefaultFrameSeconds = 1.0 / 60;

    struct Failure {
        std::string Error;    // the network's error name, e.g. "NO_FILL", "INTERNAL_ERROR"
        std::string Message;  // its message
    };

    // What is being shown full screen.
    struct FullScreen {
        enum class Kind { Interstitial, Rewarded, AppOpen };
        Kind Type = Kind::Interstitial;
        std::string Name;            // ad unit id or placement
        bool SecondNetwork = false;  // a placement of the second network
        double Seconds = 0;          // its whole length
        double SecondsLeft = 0;      // the countdown to its end; 0 once watched to the end
        bool Watched() const { return SecondsLeft <= 0; }
    };
    static const char* KindName(FullScreen::Kind kind);  // "interstitial", "rewarded", "app-open"

    // A banner view that has loaded and is not hidden.
    struct Banner {
        host::AdId Id = host::kNoAd;
        std::string Unit;
        Size BannerSize = Size::AdaptiveFullWidth;
        host::AdPosition Position = host::AdPosition::Bottom;
    };

    SimulatedAds();
    ~SimulatedAds() override;

    // --- the script ---
    // The network's time: FrameSeconds more at each Pump, or, once a clock is given, that clock read at each
    // Pump (a host with frames of varying length gives the engine's unscaled time).
    void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }
    void SetClock(std::function<double()> seconds) { clock_ = std::move(seconds); }
    void SetDefaultLoadSeconds(double seconds) { defaultLoadSeconds_ = seconds; }
    void SetDefaultViewer(AdViewer viewer) { defaultViewer_ = viewer; }
    void SetFill(const std::string& name, bool fill);
    void SetLoadSeconds(const std::string& name, double seconds);
    void SetShowSeconds(const std::string& name, double seconds);
    void FailNextLoad(const std::string& name, Failure failure);
    void FailNextShow(const std::string& name, Failure failure);
    void FailInitialization(Failure failure);                    // the next Initialize reports this
    void QueueViewer(const std::string& name, AdViewer viewer);  // for the next show of that name

    // --- what a host draws, and the person's hand on it ---
    const std::optional<FullScreen>& Showing() const { return showing_; }
    std::vector<Banner> Banners() const;  // in the order they were created
    // The same without building a list, for a host drawing them every frame.
    template <class F>
    void ForEachBanner(F&& visit) const {
        for (const auto& [id, b] : banners_) {
            if (b.Loaded && !b.Hidden) visit(b.View);
        }
    }
    void Close();  // leaves the ad: watched if its countdown is over, skipped before
    void Skip();   // leaves it as skipped
    void Click();  // a click on it; it goes on
    bool Initialized() const { return initialized_; }
    bool TestMode() const { return testMode_; }

    // What happened on the networks' side, one line each, and a hook that hears each line as it comes.
    const std::vector<std::string>& Journal() const { return journal_; }
    std::function<void(const std::string&)> OnNote;
    // One line describing what is showing and which banners stand.
    std::string Describe() const;

    // --- host::BannerAds ---
    host::AdId CreateBanner(const std::string& unit, Size size, host::AdPosition position) override;
    void LoadBanner(host::AdId banner) override;
    void HideBanner(host::AdId banner) override;
    void DestroyBanner(host::AdId banner) override;
    host::AdId CreateInterstitial(const std::string& unit, host::Handler<void()> closed) override;
    void LoadInterstitial(host::AdId interstitial) override;
    bool IsInterstitialLoaded(host::AdId interstitial) const override;
    void ShowInterstitial(host::AdId interstitial) override;
    void DestroyInterstitial(host::AdId interstitial) override;
    void LoadAppOpen(const std::string& unit, Orientation orientation,
                     host::Handler<void(host::AdId, const std::string&)> loaded) override;
    void ShowAppOpen(host::AdId ad, AppOpenReports reports) override;

    // --- host::PlacementAds ---
    void Initialize(const std::string& gameId, bool testMode, InitializationListener listener) override;
    void Load(const std::string& placement, LoadListener listener) override;
    void Show(const std::string& placement, ShowListener listener) override;

    void Pump() override;

private:
    struct Script {
        std::optional<bool> Fill;
        std::optional<double> LoadSeconds;
        std::optional<double> ShowSeconds;
        std::deque<Failure> LoadFailures;
        std::deque<Failure> ShowFailures;
        std::deque<AdViewer> Viewers;
    };
    struct BannerView {
        Banner View;
        bool Loaded = false;
        bool Hidden = false;
    };
    struct Interstitial {
        std::string Unit;
        host::Handler<void()> Closed;
        bool Loading = false;
        bool Loaded = false;
        bool Shown = false;
    };
    struct AppOpen {
        std::string Unit;
        bool Shown = false;
        AppOpenReports Reports;
    };
    struct Timed {
        double Due;
        std::uint64_t Order;
        std::function<void()> Fire;
    };
    // The show in progress: what ends it and whom it reports to.
    struct ShowState {
        host::AdId Id = host::kNoAd;  // interstitial or app-open ad; none for a placement
        ShowListener Listener;        // a placement's
        AdViewer Viewer = AdViewer::Watch;
        bool Started = false;      // its start was reported
        double StartedAt = 0;      // the network's time then: the countdown runs from here
        std::uint64_t Serial = 0;  // which show: a hand meant for one ad never ends the next
        bool Clicked = false;
    };

    Script& ScriptOf(const std::string& name) { return scripts_[name]; }
    bool Fills(const std::string& name) const;
    double LoadSecondsOf(const std::string& name) const;
    double ShowSecondsOf(const std::string& name, FullScreen::Kind kind) const;
    std::optional<Failure> TakeLoadFailure(const std::string& name);
    std::optional<Failure> TakeShowFailure(const std::string& name);
    AdViewer TakeViewer(const std::string& name);
    void After(double seconds, std::function<void()> fire);
    void Note(const std::string& line);
    void BeginShow(FullScreen view, ShowState show);
    void EndShow(bool watched);
    void Started();

    double now_ = 0;
    double frameSeconds_ = kDefaultFrameSeconds;
    std::function<double()> clock_;
    double defaultLoadSeconds_ = kDefaultLoadSeconds;
    AdViewer defaultViewer_ = AdViewer::Watch;
    std::map<std::string, Script> scripts_;
    std::optional<Failure> initFailure_;
    bool initialized_ = false;
    bool testMode_ = true;
    host::AdId nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t nextShow_ = 1;
    std::map<host::AdId, BannerView> banners_;
    std::map<host::AdId, Interstitial> interstitials_;
    std::map<host::AdId, AppOpen> appOpens_;
    std::map<std::string, bool> placementsLoaded_;
    std::vector<Timed> pending_;
    std::vector<Timed> due_;
    std::optional<FullScreen> showing_;
    ShowState show_;
    std::vector<std::string> journal_;
};

}  // namespace platform
