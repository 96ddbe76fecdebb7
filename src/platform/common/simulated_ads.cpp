/*
 * Plays scripted ads for two networks on a simulated clock, without fetching or drawing anything.
 * Requests validate, then queue their outcome through After, and Pump moves the clock, fires what
 * is due and advances the ad on screen. Both networks share one full-screen slot, made of showing_
 * (what a host sees) and show_ (viewer, listener, serial), so one full-screen ad runs at a time.
 * The script, keyed by unit or placement name, sets fill, durations, failures and viewer
 * behaviour. Nothing loads, starts or ends unless Pump is called repeatedly, and each step leaves
 * a journal line through Note.
 */
#include "platform/common/simulated_ads.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// The last case leaves the switch for the final return, so a value outside the list also gives
// "top-right".
const char* PositionName(host::AdPosition position) {
    switch (position) {
        case host::AdPosition::Bottom:
            return "bottom";
        case host::AdPosition::BottomLeft:
            return "bottom-left";
        case host::AdPosition::BottomRight:
            return "bottom-right";
        case host::AdPosition::Center:
            return "center";
        case host::AdPosition::Top:
            return "top";
        case host::AdPosition::TopLeft:
            return "top-left";
        case host::AdPosition::TopRight:
            break;
    }
    return "top-right";
}

// Any size other than MediumRectangle reads as "full width".
const char* SizeName(host::BannerAds::Size size) {
    return size == host::BannerAds::Size::MediumRectangle ? "300x250" : "full width";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// These names are also what ParseAdViewer accepts, so changing one changes the accepted input too.
const char* AdViewerName(AdViewer viewer) {
    switch (viewer) {
        case AdViewer::Watch:
            return "watch";
        case AdViewer::Click:
            return "click";
        case AdViewer::Skip:
            return "skip";
        case AdViewer::Close:
            return "close";
        case AdViewer::Person:
            break;
    }
    return "person";
}

// Compares against AdViewerName, so the match is exact and case-sensitive: "skip" parses, "Skip"
// does not. On failure out keeps its old value. A new viewer must be added to this list as well as
// to the switch above.
bool ParseAdViewer(const std::string& name, AdViewer& out) {
    for (AdViewer v : {AdViewer::Watch, AdViewer::Click, AdViewer::Skip, AdViewer::Close, AdViewer::Person}) {
        if (name == AdViewerName(v)) {
            out = v;
            return true;
        }
    }
    return false;
}

const char* SimulatedAds::KindName(FullScreen::Kind kind) {
    switch (kind) {
        case FullScreen::Kind::Interstitial:
            return "interstitial";
        case FullScreen::Kind::Rewarded:
            return "rewarded";
        case FullScreen::Kind::AppOpen:
            break;
    }
    return "app-open";
}

// Room for 16 events avoids early reallocation; it is not a limit, and both vectors grow beyond
// it.
SimulatedAds::SimulatedAds() {
    pending_.reserve(16);
    due_.reserve(16);
}

// Events still pending are destroyed with the object and do not fire, so their listeners hear
// nothing more.
SimulatedAds::~SimulatedAds() = default;

// --- the script ---

void SimulatedAds::SetFill(const std::string& name, bool fill) {
    // Read when a load falls due, not when it is requested, so a change also affects loads already
    // waiting.
    ScriptOf(name).Fill = fill;
}
void SimulatedAds::SetLoadSeconds(const std::string& name, double seconds) {
    // Read when a load is requested; loads already queued keep the due time they were given.
    ScriptOf(name).LoadSeconds = seconds;
}
void SimulatedAds::SetShowSeconds(const std::string& name, double seconds) {
    // Read when a show begins, so the ad on screen keeps its length.
    ScriptOf(name).ShowSeconds = seconds;
}
void SimulatedAds::FailNextLoad(const std::string& name, Failure failure) {
    // Failures queue up and each is used by one load: two calls make the next two loads of this
    // name fail, and the third follows the fill setting.
    ScriptOf(name).LoadFailures.push_back(std::move(failure));
}
void SimulatedAds::FailNextShow(const std::string& name, Failure failure) {
    ScriptOf(name).ShowFailures.push_back(std::move(failure));
}
void SimulatedAds::FailInitialization(Failure failure) {
    // Holds one failure: a second call replaces the first, and the next Initialize uses it up.
    initFailure_ = std::move(failure);
}
void SimulatedAds::QueueViewer(const std::string& name, AdViewer viewer) {
    // Each queued viewer serves one show of this name; once the queue is empty the default viewer
    // takes over.
    ScriptOf(name).Viewers.push_back(viewer);
}

// A name without a script, or with a script that never set Fill, fills.
bool SimulatedAds::Fills(const std::string& name) const {
    const auto it = scripts_.find(name);
    return it == scripts_.end() || it->second.Fill.value_or(true);
}

double SimulatedAds::LoadSecondsOf(const std::string& name) const {
    const auto it = scripts_.find(name);
    return it != scripts_.end() && it->second.LoadSeconds ? *it->second.LoadSeconds : defaultLoadSeconds_;
}

// A scripted length wins over the per-kind constant, including a scripted 0, because the test is
// whether a value is present and not whether it is non-zero.
double SimulatedAds::ShowSecondsOf(const std::string& name, FullScreen::Kind kind) const {
    const auto it = scripts_.find(name);
    if (it != scripts_.end() && it->second.ShowSeconds) return *it->second.ShowSeconds;
    switch (kind) {
        case FullScreen::Kind::Interstitial:
            return kInterstitialSeconds;
        case FullScreen::Kind::Rewarded:
            return kRewardedSeconds;
        case FullScreen::Kind::AppOpen:
            break;
    }
    return kAppOpenSeconds;
}

// Removes the failure it returns, so call it once per load attempt. Looks the name up with find,
// which leaves unscripted names out of the map.
std::optional<SimulatedAds::Failure> SimulatedAds::TakeLoadFailure(const std::string& name) {
    const auto it = scripts_.find(name);
    if (it == scripts_.end() || it->second.LoadFailures.empty()) return std::nullopt;
    Failure f = std::move(it->second.LoadFailures.front());
    it->second.LoadFailures.pop_front();
    return f;
}

std::optional<SimulatedAds::Failure> SimulatedAds::TakeShowFailure(const std::string& name) {
    const auto it = scripts_.find(name);
    if (it == scripts_.end() || it->second.ShowFailures.empty()) return std::nullopt;
    Failure f = std::move(it->second.ShowFailures.front());
    it->second.ShowFailures.pop_front();
    return f;
}

// Takes the viewer off the queue, so it is called only after a show has passed its checks; a
// refused show leaves the queue as it was.
AdViewer SimulatedAds::TakeViewer(const std::string& name) {
    const auto it = scripts_.find(name);
    if (it == scripts_.end() || it->second.Viewers.empty()) return defaultViewer_;
    const AdViewer v = it->second.Viewers.front();
    it->second.Viewers.pop_front();
    return v;
}

// A negative delay counts as 0. The order number breaks ties between equal due times: two After(0)
// calls made at time 5 are both due at 5 and fire in the order they were made. Even a delay of 0
// waits for a Pump, so callers never get a report from inside their own request.
void SimulatedAds::After(double seconds, std::function<void()> fire) {
    pending_.push_back({now_ + std::max(0.0, seconds), nextOrder_++, std::move(fire)});
}

// The line is in the journal before OnNote runs, so a hook that reads the journal finds it there.
void SimulatedAds::Note(const std::string& line) {
    journal_.push_back(line);
    if (OnNote) OnNote(line);
}

// --- what a host draws ---

std::vector<SimulatedAds::Banner> SimulatedAds::Banners() const {
    std::vector<Banner> out;
    for (const auto& [id, b] : banners_) {
        if (b.Loaded && !b.Hidden) out.push_back(b.View);
    }
    return out;
}

// Gives one line such as: showing rewarded "R" (second network), 3.20 s left; no banner.
std::string SimulatedAds::Describe() const {
    std::string text;
    if (showing_) {
        char left[64];
        std::snprintf(left, sizeof left, "%.2f s left", showing_->SecondsLeft);
        text = std::string("showing ") + KindName(showing_->Type) + " " + Quoted(showing_->Name) +
               (showing_->SecondNetwork ? " (second network), " : " (first network), ") +
               (showing_->Watched() ? "watched to the end" : left);
    } else {
        text = "nothing showing";
    }
    const std::vector<Banner> shown = Banners();
    if (shown.empty()) return text + "; no banner";
    text += "; banners:";
    for (const Banner& b : shown) {
        text += " " + Quoted(b.Unit) + " " + SizeName(b.BannerSize) + " at " + PositionName(b.Position) + ",";
    }
    // Drops the comma after the last banner; the early return above guarantees there is one.
    text.pop_back();
    return text;
}

// --- a show in progress ---

void SimulatedAds::BeginShow(FullScreen view, ShowState show) {
    // Written before the moves below, which empty view and show.
    Note(std::string("show ") + KindName(view.Type) + " " + Quoted(view.Name) + ", viewer " +
         AdViewerName(show.Viewer));
    showing_ = std::move(view);
    show_ = std::move(show);
    // A fresh serial lets queued actions recognise their own show. Callers read it from show_
    // after this call, not from the ShowState they passed in.
    show_.Serial = nextShow_++;
}

// The viewer saw the ad appear: the network reports the start.
void SimulatedAds::Started() {
    // Pump leaves the remaining time alone until this is set, and then measures it from StartedAt.
    show_.Started = true;
    show_.StartedAt = now_;
    if (showing_->SecondNetwork) {
        show_.Listener.Start(showing_->Name);
    } else if (showing_->Type == FullScreen::Kind::AppOpen) {
        if (auto it = appOpens_.find(show_.Id); it != appOpens_.end()) {
            const AppOpenReports reports = it->second.Reports;  // a handler may drop the ad
            reports.Presented();
            reports.ImpressionRecorded();
            reports.Paid("USD", 0);  // test ads earn nothing
        }
    }
}

// Ends the show for either network and reports it to its owner. Only the second network is told
// whether the ad was watched; an app-open ad reports Dismissed and an interstitial Closed in both
// cases.
void SimulatedAds::EndShow(bool watched) {
    if (!showing_) return;
    // The state is moved out and the slot emptied before any report, so a handler that shows the
    // next ad at once finds the screen free and its new show is not wiped afterwards.
    const FullScreen ended = std::move(*showing_);
    ShowState show = std::move(show_);
    showing_.reset();
    show_ = ShowState{};
    Note(std::string(watched ? "watched " : "left ") + KindName(ended.Type) + " " + Quoted(ended.Name));
    if (ended.SecondNetwork) {
        show.Listener.Complete(ended.Name, watched ? CompletionState::Completed : CompletionState::Skipped);
        return;
    }
    if (ended.Type == FullScreen::Kind::AppOpen) {
        if (auto it = appOpens_.find(show.Id); it != appOpens_.end()) {
            const AppOpenReports reports = it->second.Reports;
            reports.Dismissed();
        }
        return;
    }
    // An interstitial destroyed while on screen is no longer found here, so its show ends without
    // calling Closed.
    if (auto it = interstitials_.find(show.Id); it != interstitials_.end()) {
        // Copied because the handler may destroy the interstitial, and with it the stored handler.
        const host::Handler<void()> closed = it->second.Closed;
        closed();
    }
}

// A person's hand waits for the next Pump, like every report.
void SimulatedAds::Close() {
    if (!showing_) return;
    // Decided at the moment of the call: a close made before the end counts as left, even if the
    // next Pump moves the clock past the end.
    const bool watched = showing_->Watched();
    After(0, [this, watched, serial = show_.Serial] {
        // The show may have ended and another begun before this fires. If show 3 was closed and
        // show 4 is now up, the serials differ and show 4 stays.
        if (showing_ && show_.Serial == serial) EndShow(watched);
    });
}

// Like Close, but the ad counts as left even when it has run to its end.
void SimulatedAds::Skip() {
    if (!showing_) return;
    After(0, [this, serial = show_.Serial] {
        if (showing_ && show_.Serial == serial) EndShow(false);
    });
}

void SimulatedAds::Click() {
    if (!showing_) return;
    After(0, [this, serial = show_.Serial] {
        if (!showing_ || show_.Serial != serial) return;
        Note(std::string("click on ") + KindName(showing_->Type) + " " + Quoted(showing_->Name));
        // Only the second network's listener has a click report; for the first network the journal
        // line is the whole effect.
        if (showing_->SecondNetwork) show_.Listener.Click(showing_->Name);
    });
}

// --- the first network ---

host::AdId SimulatedAds::CreateBanner(const std::string& unit, Size size, host::AdPosition position) {
    // Banners, interstitials and app-open ads draw from one counter, so an id is unique across the
    // three maps.
    const host::AdId id = nextId_++;
    banners_[id].View = Banner{id, unit, size, position};
    Note("banner " + Quoted(unit) + " " + SizeName(size) + " at " + PositionName(position) + " created");
    return id;
}

void SimulatedAds::LoadBanner(host::AdId banner) {
    const auto it = banners_.find(banner);
    if (it == banners_.end()) return;
    // The unit is copied into the event because the banner may be gone when it fires; the id is
    // looked up again there for the same reason.
    const std::string unit = it->second.View.Unit;
    After(LoadSecondsOf(unit), [this, banner, unit] {
        const auto b = banners_.find(banner);
        if (b == banners_.end()) return;  // destroyed meanwhile
        // A scripted failure is taken before fill is considered, so it is used up even on a unit
        // set to no fill. A failed reload leaves Loaded as it was, and a banner already visible
        // stays.
        if (const auto failure = TakeLoadFailure(unit)) {
            Note("banner " + Quoted(unit) + " failed to load: " + failure->Error + " " + failure->Message);
        } else if (!Fills(unit)) {
            Note("banner " + Quoted(unit) + ": no fill");
        } else {
            b->second.Loaded = true;
            Note("banner " + Quoted(unit) + " loaded");
        }
    });
}

void SimulatedAds::HideBanner(host::AdId banner) {
    // Loading does not clear this flag, so a banner hidden while its load is pending stays out of
    // Banners once loaded.
    if (auto it = banners_.find(banner); it != banners_.end()) it->second.Hidden = true;
}

void SimulatedAds::DestroyBanner(host::AdId banner) {
    if (auto it = banners_.find(banner); it != banners_.end()) {
        Note("banner " + Quoted(it->second.View.Unit) + " destroyed");
        banners_.erase(it);
    }
}

host::AdId SimulatedAds::CreateInterstitial(const std::string& unit, host::Handler<void()> closed) {
    const host::AdId id = nextId_++;
    interstitials_[id] = Interstitial{unit, std::move(closed)};
    return id;
}

void SimulatedAds::LoadInterstitial(host::AdId interstitial) {
    const auto it = interstitials_.find(interstitial);
    // A second request during a load is ignored, so it neither uses up another scripted failure
    // nor loads twice. An interstitial that has been shown cannot be loaded again; a new one must
    // be created.
    if (it == interstitials_.end() || it->second.Loading || it->second.Shown) return;
    it->second.Loading = true;
    const std::string unit = it->second.Unit;
    After(LoadSecondsOf(unit), [this, interstitial, unit] {
        const auto i = interstitials_.find(interstitial);
        if (i == interstitials_.end()) return;
        // Cleared on each outcome, so that a load that failed or found no fill can be retried.
        i->second.Loading = false;
        if (const auto failure = TakeLoadFailure(unit)) {
            Note("interstitial " + Quoted(unit) + " failed to load: " + failure->Error + " " +
                 failure->Message);
        } else if (!Fills(unit)) {
            Note("interstitial " + Quoted(unit) + ": no fill");
        } else {
            i->second.Loaded = true;
            Note("interstitial " + Quoted(unit) + " loaded");
        }
    });
}

bool SimulatedAds::IsInterstitialLoaded(host::AdId interstitial) const {
    const auto it = interstitials_.find(interstitial);
    return it != interstitials_.end() && it->second.Loaded && !it->second.Shown;
}

void SimulatedAds::ShowInterstitial(host::AdId interstitial) {
    const auto it = interstitials_.find(interstitial);
    if (it == interstitials_.end()) return;
    const std::string unit = it->second.Unit;
    // Readiness and a free screen are checked before the script, so a show refused for either
    // reason leaves the scripted failure for the next attempt. Refusals are only journalled;
    // Closed is not called for them.
    if (!IsInterstitialLoaded(interstitial)) {
        Note("interstitial " + Quoted(unit) + " is not ready to show");
        return;
    }
    if (showing_) {
        Note("interstitial " + Quoted(unit) + " not shown: another ad is on screen");
        return;
    }
    if (const auto failure = TakeShowFailure(unit)) {
        Note("interstitial " + Quoted(unit) + " failed to show: " + failure->Error + " " + failure->Message);
        return;
    }
    it->second.Shown = true;  // an interstitial shows once
    const double seconds = ShowSecondsOf(unit, FullScreen::Kind::Interstitial);
    ShowState show;
    show.Id = interstitial;
    show.Viewer = TakeViewer(unit);
    BeginShow(FullScreen{FullScreen::Kind::Interstitial, unit, false, seconds, seconds}, std::move(show));
    After(0, [this, serial = show_.Serial] {
        if (showing_ && show_.Serial == serial) Started();
    });
}

// Pending loads look the id up again and find nothing, so destroying during a load is harmless, as
// is an unknown id.
void SimulatedAds::DestroyInterstitial(host::AdId interstitial) {
    interstitials_.erase(interstitial);
}

void SimulatedAds::LoadAppOpen(const std::string& unit, Orientation,
                               host::Handler<void(host::AdId, const std::string&)> loaded) {
    After(LoadSecondsOf(unit), [this, unit, loaded = std::move(loaded)] {
        if (const auto failure = TakeLoadFailure(unit)) {
            Note("app-open " + Quoted(unit) + " failed to load: " + failure->Error + " " + failure->Message);
            // The callback gets kNoAd with a reason on failure, or a real id with empty text on
            // success. The id is drawn only on success, so a failed load leaves no entry behind.
            loaded(host::kNoAd, failure->Message);
        } else if (!Fills(unit)) {
            Note("app-open " + Quoted(unit) + ": no fill");
            loaded(host::kNoAd, "No fill.");
        } else {
            const host::AdId id = nextId_++;
            appOpens_[id].Unit = unit;
            Note("app-open " + Quoted(unit) + " loaded");
            loaded(id, "");
        }
    });
}

void SimulatedAds::ShowAppOpen(host::AdId ad, AppOpenReports reports) {
    const auto it = appOpens_.find(ad);
    // Refusals go through After as well, so FailedToPresent arrives on a later Pump and not inside
    // ShowAppOpen.
    const auto refuse = [this](AppOpenReports r, std::string why) {
        After(0, [r = std::move(r), why = std::move(why)] { r.FailedToPresent(why); });
    };
    // This check comes before Reports is stored, so showing the ad that is already on screen again
    // cannot replace the handlers of its running show.
    if (it == appOpens_.end() || it->second.Shown) {
        refuse(std::move(reports), "The ad has already been shown or was never loaded.");
        return;
    }
    it->second.Reports = std::move(reports);
    if (showing_) {
        refuse(it->second.Reports, "Another full-screen ad is being shown.");
        return;
    }
    if (const auto failure = TakeShowFailure(it->second.Unit)) {
        Note("app-open " + Quoted(it->second.Unit) + " failed to show: " + failure->Error + " " +
             failure->Message);
        refuse(it->second.Reports, failure->Message);
        return;
    }
    // Set only once nothing can refuse the show, so an ad turned away because the screen was busy
    // can be tried again.
    it->second.Shown = true;
    const double seconds = ShowSecondsOf(it->second.Unit, FullScreen::Kind::AppOpen);
    ShowState show;
    show.Id = ad;
    show.Viewer = TakeViewer(it->second.Unit);
    BeginShow(FullScreen{FullScreen::Kind::AppOpen, it->second.Unit, false, seconds, seconds},
              std::move(show));
    After(0, [this, serial = show_.Serial] {
        if (showing_ && show_.Serial == serial) Started();
    });
}

// --- the second network ---

void SimulatedAds::Initialize(const std::string& gameId, bool testMode, InitializationListener listener) {
    testMode_ = testMode;
    Note("second network: initialise game id " + Quoted(gameId) + (testMode ? ", test mode" : ", live mode") +
         " (simulated: test ads only)");
    std::optional<Failure> failure = std::move(initFailure_);
    // Moving from an optional leaves it holding a moved-from value, so without this reset the next
    // Initialize would fail too.
    initFailure_.reset();
    if (!failure && gameId.empty()) failure = Failure{"INVALID_ARGUMENT", "The game id is empty"};
    After(defaultLoadSeconds_, [this, failure = std::move(failure), listener = std::move(listener)] {
        if (failure) {
            Note("second network: initialisation failed: " + failure->Error + " " + failure->Message);
            listener.Failed(failure->Error, failure->Message);
            return;
        }
        initialized_ = true;
        Note("second network: initialised");
        listener.Complete();
    });
}

void SimulatedAds::Load(const std::string& placement, LoadListener listener) {
    After(LoadSecondsOf(placement), [this, placement, listener = std::move(listener)] {
        std::optional<Failure> failure = TakeLoadFailure(placement);
        // Checked when the load falls due, not when it is requested. With equal delays, Initialize
        // followed at once by Load succeeds: both are due together and the earlier order number
        // completes initialisation first. The reverse order fails if the network was not yet
        // initialised.
        if (!failure && !initialized_)
            failure = Failure{"INITIALIZE_FAILED", "The network is not initialised"};
        if (!failure && !Fills(placement)) failure = Failure{"NO_FILL", "No fill for placement " + placement};
        if (failure) {
            // A failed reload makes a placement that was ready unready again, unlike an
            // interstitial, which keeps its loaded state.
            placementsLoaded_[placement] = false;
            Note("placement " + Quoted(placement) + " failed to load: " + failure->Error + " " +
                 failure->Message);
            listener.Failed(placement, failure->Error, failure->Message);
            return;
        }
        placementsLoaded_[placement] = true;
        Note("placement " + Quoted(placement) + " loaded");
        listener.Loaded(placement);
    });
}

void SimulatedAds::Show(const std::string& placement, ShowListener listener) {
    // Taken before the other checks, so a scripted failure is used up even by a show that would
    // have been refused anyway. The first failure found is the one reported, hence the test of
    // failure on each following line.
    std::optional<Failure> failure = TakeShowFailure(placement);
    if (!failure && !initialized_) failure = Failure{"NOT_INITIALIZED", "The network is not initialised"};
    if (!failure && showing_) failure = Failure{"ALREADY_SHOWING", "Another ad is being shown"};
    // The lookup adds an unknown placement as not loaded, so it is refused as not ready.
    if (!failure && !placementsLoaded_[placement])
        failure = Failure{"NOT_READY", "Placement " + placement + " is not ready"};
    if (failure) {
        Note("placement " + Quoted(placement) + " failed to show: " + failure->Error + " " +
             failure->Message);
        After(0, [placement, failure = std::move(*failure), listener = std::move(listener)] {
            listener.Failed(placement, failure.Error, failure.Message);
        });
        return;
    }
    // A shown placement stays loaded: the simulated network always has another test ad at hand.
    const FullScreen::Kind kind = placement.find("Rewarded") != std::string::npos
                                      ? FullScreen::Kind::Rewarded
                                      : FullScreen::Kind::Interstitial;
    const double seconds = ShowSecondsOf(placement, kind);
    ShowState show;
    show.Listener = std::move(listener);
    show.Viewer = TakeViewer(placement);
    BeginShow(FullScreen{kind, placement, true, seconds, seconds}, std::move(show));
    After(0, [this, serial = show_.Serial] {
        if (showing_ && show_.Serial == serial) Started();
    });
}

// --- the main loop ---

void SimulatedAds::Pump() {
    // With a clock set, time follows it but never steps back; without one, each Pump adds one
    // frame.
    now_ = clock_ ? std::max(now_, clock_()) : now_ + frameSeconds_;
    if (!pending_.empty()) {
        // What is due now, in the order it was asked for; reports asked for while these run wait.
        due_.clear();
        for (auto it = pending_.begin(); it != pending_.end();) {
            // The tolerance absorbs rounding in the summed time: ten frames of 0.1 add up to just
            // under 1, and a one-second load would otherwise fire a frame late.
            if (it->Due <= now_ + 1e-9) {
                // Events leave pending_ before any of them fires, because a handler may call
                // After, which can reallocate pending_ and invalidate the iterator.
                due_.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        std::sort(due_.begin(), due_.end(), [](const Timed& a, const Timed& b) {
            return a.Due != b.Due ? a.Due < b.Due : a.Order < b.Order;
        });
        for (Timed& t : due_) t.Fire();
        due_.clear();
    }
    // A show begun outside Pump is started by the events fired above on the next Pump, so it can
    // be reported as started and acted on by its viewer in that same call.
    if (!showing_ || !show_.Started) return;
    // From the start, not summed per frame, so the end falls on the same frame whatever the rounding.
    const double left = showing_->Seconds - (now_ - show_.StartedAt);
    showing_->SecondsLeft = left <= 1e-9 ? 0 : left;
    switch (show_.Viewer) {
        case AdViewer::Skip:
        case AdViewer::Close:
            // These viewers leave on the Pump that reports the start, whatever the ad's length, so
            // the ad counts as not watched.
            EndShow(false);
            return;
        case AdViewer::Click:
            if (!show_.Clicked) {
                // Set before the report, so one show gives one automatic click however many frames
                // it lasts. After it the viewer watches to the end like Watch.
                show_.Clicked = true;
                Note(std::string("click on ") + KindName(showing_->Type) + " " + Quoted(showing_->Name));
                if (showing_->SecondNetwork) show_.Listener.Click(showing_->Name);
                if (!showing_) return;
            }
            [[fallthrough]];
        case AdViewer::Watch:
            if (showing_->Watched()) EndShow(true);
            return;
        case AdViewer::Person:
            // The ad stays up even with no time left, until Close or Skip is called.
            return;
    }
}

}  // namespace platform
