/*
 * Runs ads over two networks and pays out rewarded videos. Awake registers one living instance and
 * initialises the second network, whose completion report starts the load of its interstitial and
 * its rewarded placement. The first network's three interstitial slots stay empty until
 * LoadInterstitial is called; after that, closing an ad requests them again. The mediation methods
 * pick a network from the slots' state and UnityReady, which the listener callbacks keep up to
 * date. A finished rewarded video leads through OnUnityAdsShowComplete to RewardedVideoComplete,
 * which serves the flags on GameManager and then saves.
 */
#include "ads/monetization_manager.hpp"

#include "ads/app_open_ad_manager.hpp"
#include "engine/answer.hpp"
#include "engine/engine.hpp"
#include "gameplay/level_events.hpp"
#include "state/game_manager.hpp"
#include "state/play_fab_manager.hpp"

namespace game {

engine::Ref<MonetizationManager> MonetizationManager::instance;

namespace {

const char* TrueOrFalse(bool b) {
    return b ? "True" : "False";
}

}  // namespace

// Each string repeats its member's spelling, odd ones included. Whatever refers to a member by its
// string stops matching if the string changes, even though the code still compiles.
void MonetizationManager::Describe(engine::ClassBuilder<MonetizationManager>& c) {
    c.Field("Gdata", &MonetizationManager::Gdata)
        .Field("TestAds", &MonetizationManager::TestAds)
        .Field("BannerAdPosition", &MonetizationManager::BannerAdPosition)
        .Field("PlacementID", &MonetizationManager::PlacementID)
        .Field("interstitialPlacementID", &MonetizationManager::interstitialPlacementID)
        .Field("_androidAdUnitId", &MonetizationManager::_androidAdUnitId)
        .Field("UnityReady", &MonetizationManager::UnityReady)
        .Field("RewardedAd", &MonetizationManager::RewardedAd)
        .Operation("showBannerAd", &MonetizationManager::showBannerAd)
        .Operation("HideBannerAd", &MonetizationManager::HideBannerAd)
        .Operation("ShowBigBannerAd", &MonetizationManager::ShowBigBannerAd)
        .Operation("HideBigBanner", &MonetizationManager::HideBigBanner)
        .Operation("LoadInterstitial", &MonetizationManager::LoadInterstitial)
        .Operation("ShowGoogleInterstitialMediation", &MonetizationManager::ShowGoogleInterstitialMediation)
        .Operation("ShowInterstitialMediation", &MonetizationManager::ShowInterstitialMediation)
        .Operation("ShowRewardedVideoMediation", &MonetizationManager::ShowRewardedVideoMediation)
        .Operation("RewardedVideoComplete", &MonetizationManager::RewardedVideoComplete);
}

void MonetizationManager::Awake() {
    GetEngine().DontDestroyOnLoad(Owner());
    // The handle reads empty once its object is gone, so a later manager can take over from a
    // destroyed one. While the first still lives, a second one destroys its own object and leaves
    // the handle alone.
    if (MonetizationManager* live = instance.Get(); live && live != this)
        GetEngine().Destroy(Owner());
    else
        instance = this;
    // A copy on its way out initialises too; its listener goes with it, so its reports are dropped.
    if (!Gdata) Log().Error("MonetizationManager has no GameData: the second network gets no game id");
    host::PlacementAds::InitializationListener listener;
    listener.Complete = engine::AnswerTo(*this, &MonetizationManager::OnInitializationComplete);
    listener.Failed = engine::AnswerTo(*this, &MonetizationManager::OnInitializationFailed);
    // The game id is read once, here: a UnityID written into the record afterwards does not reach
    // the network through this call. Without a record the call is still made, with an empty id.
    Services().PlacementAds->Initialize(Gdata ? Gdata->UnityID : std::string(), TestAds, std::move(listener));
    Log().Info(TrueOrFalse(TestAds));
}

// Requests the app open ad only. Banners and the first network's interstitials wait for
// showBannerAd, ShowBigBannerAd and LoadInterstitial to be called.
void MonetizationManager::Start() {
    AppOpenAdManager::Instance(GetEngine()).LoadAd();
    AssignBannerPoitions();
    Log().Info(TrueOrFalse(TestAds));
}

// --- banners ---

void MonetizationManager::showBannerAd() {
    // The switch is read from the record on each call, so a change to it counts from the next call
    // on. A missing record counts as switched off.
    if (!Gdata || !Gdata->BannerAd) return;
    host::BannerAds& ads = *Services().BannerAds;
    // The handle is kept because HideBannerAd needs it to take down this very banner.
    bannerAd =
        ads.CreateBanner(Gdata->Banner, host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
    ads.LoadBanner(bannerAd);
    Log().Info("Banner Show Hona Chahia");
}

// Shares the BannerAd switch with showBannerAd but has its own unit id and its own handle, so both
// banners can be up together and be hidden separately.
void MonetizationManager::ShowBigBannerAd() {
    if (!Gdata || !Gdata->BannerAd) return;
    Log().Info(" big Banner Show Hona Chahia");
    host::BannerAds& ads = *Services().BannerAds;
    BigBanner =
        ads.CreateBanner(Gdata->BigBan, host::BannerAds::Size::MediumRectangle, host::AdPosition::TopRight);
    ads.LoadBanner(BigBanner);
}

void MonetizationManager::HideBannerAd() {
    if (!Gdata || !Gdata->BannerAd) return;
    Log().Info("Banner Destroyed");
    // Hiding when no banner was created, or hiding twice, ends here after the log line.
    if (bannerAd == host::kNoAd) return;
    Services().BannerAds->HideBanner(bannerAd);
    Services().BannerAds->DestroyBanner(bannerAd);
    // Forgetting the handle keeps a second call from passing a destroyed ad to the host.
    bannerAd = host::kNoAd;
}

void MonetizationManager::HideBigBanner() {
    if (!Gdata || !Gdata->BannerAd) return;
    Log().Info("Banner Big Destroyed");
    if (BigBanner == host::kNoAd) return;
    Services().BannerAds->HideBanner(BigBanner);
    Services().BannerAds->DestroyBanner(BigBanner);
    BigBanner = host::kNoAd;
}

// Converts by number: TopRight is the seventh name, so it becomes host value 6. A position
// inserted into just one of the two enumerations would shift those after it.
void MonetizationManager::AssignBannerPoitions() {
    // The enumerations list the same positions in the same order.
    BannerAdPOSITIONS = static_cast<host::AdPosition>(static_cast<int>(BannerAdPosition));
}

// --- the first network's interstitials ---

void MonetizationManager::LoadInterstitial() {
    // All three slots are requested anew, whatever they hold at the moment.
    RequestInterstitialAds1();
    RequestInterstitialAds2();
    RequestInterstitialAds3();
}

// Takes the slot by reference, so the new handle lands in the member itself.
void MonetizationManager::RequestSlot(host::AdId& slot, const std::string& unit) {
    host::BannerAds& ads = *Services().BannerAds;
    // The old ad has to go before the slot is overwritten, because the slot holds the handle
    // needed to destroy it.
    if (slot != host::kNoAd) ads.DestroyInterstitial(slot);
    // The three slots share one close handler, which is not told which of them was closed.
    slot =
        ads.CreateInterstitial(unit, engine::AnswerTo(*this, &MonetizationManager::Interstitial_OnAdClosed));
    ads.LoadInterstitial(slot);
}

void MonetizationManager::RequestInterstitialAds1() {
    RequestSlot(interstitial1, Gdata ? Gdata->Inter1 : "");
}
void MonetizationManager::RequestInterstitialAds2() {
    RequestSlot(interstitial2, Gdata ? Gdata->Inter2 : "");
}
void MonetizationManager::RequestInterstitialAds3() {
    RequestSlot(interstitial3, Gdata ? Gdata->Inter3 : "");
}

// Closes the loop: a shown interstitial is closed, and the slots are loaded again for the next
// request.
void MonetizationManager::Interstitial_OnAdClosed() {
    LoadInterstitial();
}

bool MonetizationManager::SlotLoaded(host::AdId slot) const {
    // The empty slot is ruled out first, so the host is not asked about a handle that stands for
    // no ad.
    return slot != host::kNoAd && Services().BannerAds->IsInterstitialLoaded(slot);
}

bool MonetizationManager::AnySlotLoaded() const {
    return SlotLoaded(interstitial1) || SlotLoaded(interstitial2) || SlotLoaded(interstitial3);
}

// The lowest loaded slot wins. If slot 1 is still loading while 2 and 3 are ready, slot 2 is shown
// and slot 3 keeps its ad.
void MonetizationManager::showIntertialPriorityInstertial() {
    host::BannerAds& ads = *Services().BannerAds;
    if (SlotLoaded(interstitial1)) {
        ads.ShowInterstitial(interstitial1);
        Log().Info("First Loaded");
    } else if (SlotLoaded(interstitial2)) {
        ads.ShowInterstitial(interstitial2);
        Log().Info("Second Loaded");
    } else if (SlotLoaded(interstitial3)) {
        ads.ShowInterstitial(interstitial3);
        Log().Info("Third Loaded");
    } else {
        Log().Info("Nothing is loaaded1");
    }
}

void MonetizationManager::ShowGoogleInterstitialMediation() {
    // A missing record does not block the ad; only a record with RemoveAds set does. When neither
    // network has anything ready, the call ends without showing or logging.
    if (Gdata && Gdata->RemoveAds) return;
    if (AnySlotLoaded())
        showIntertialPriorityInstertial();
    else if (UnityReady)
        ShowUnityInterstitial();
}

void MonetizationManager::ShowInterstitialMediation() {
    if (Gdata && Gdata->RemoveAds) return;
    // The same two sources as in ShowGoogleInterstitialMediation, asked in the opposite order.
    if (UnityReady)
        ShowUnityInterstitial();
    else if (AnySlotLoaded())
        showIntertialPriorityInstertial();
}

// --- the second network ---

host::PlacementAds::LoadListener MonetizationManager::LoadListener() {
    host::PlacementAds::LoadListener listener;
    listener.Loaded = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsAdLoaded);
    listener.Failed = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsFailedToLoad);
    return listener;
}

host::PlacementAds::ShowListener MonetizationManager::ShowListener() {
    // Serves the interstitial and the rewarded placement alike, so OnUnityAdsShowComplete has to
    // tell them apart by placement id.
    host::PlacementAds::ShowListener listener;
    listener.Failed = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsShowFailure);
    listener.Start = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsShowStart);
    listener.Click = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsShowClick);
    listener.Complete = engine::AnswerTo(*this, &MonetizationManager::OnUnityAdsShowComplete);
    return listener;
}

void MonetizationManager::LoadUnityInterstitial() {
    Services().PlacementAds->Load(interstitialPlacementID, LoadListener());
}

void MonetizationManager::ShowUnityInterstitial() {
    Services().PlacementAds->Show(interstitialPlacementID, ShowListener());
}

void MonetizationManager::LoadAd() {
    Log().Info("Loading Ad: " + _androidAdUnitId);
    Services().PlacementAds->Load(_androidAdUnitId, LoadListener());
}

void MonetizationManager::ShowAd() {
    Services().PlacementAds->Show(_androidAdUnitId, ShowListener());
}

void MonetizationManager::ShowRewardedVideoMediation() {
    Log().Info("Watching Ad");
    // Set before the ad is shown, because OnUnityAdsShowComplete grants nothing while it is false.
    // What is granted depends on the GameManager flags, which the asking screen must have set by
    // the time the video completes.
    RewardedAd = true;
    ShowAd();
}

void MonetizationManager::OnInitializationComplete() {
    // The first load of both placements waits for this report, so that neither is requested from a
    // network that has not finished initialising.
    LoadUnityInterstitial();
    LoadAd();
}

void MonetizationManager::OnInitializationFailed(const std::string& error, const std::string& message) {
    Log().Warning("Unity Ads Init Failed: " + error + "-" + message + " ");
}

void MonetizationManager::OnUnityAdsAdLoaded(const std::string&) {
    Log().Info("Unity Inerstitial Loaded");
    UnityReady = true;
}

void MonetizationManager::OnUnityAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                                 const std::string& message) {
    Log().Warning("Unity Ads Init Failed " + placementId + ": " + error + "-" + message + " ");
    UnityReady = false;
}

void MonetizationManager::OnUnityAdsShowFailure(const std::string& placementId, const std::string& error,
                                                const std::string& message) {
    Log().Warning("Unity Ads Init Failed " + placementId + ": " + error + "-" + message + " ");
}

void MonetizationManager::OnUnityAdsShowStart(const std::string&) {
    Log().Info("Showing unity Ad");
}

void MonetizationManager::OnUnityAdsShowClick(const std::string&) {
    UnityReady = false;
    LoadUnityInterstitial();
}

void MonetizationManager::OnUnityAdsShowComplete(const std::string& placementId,
                                                 host::PlacementAds::CompletionState state) {
    // Only the rewarded placement watched to the end, asked for and not yet rewarded, grants.
    if (placementId == _androidAdUnitId && state == host::PlacementAds::CompletionState::Completed &&
        RewardedAd) {
        // Cleared before the grant, so a repeated completion report finds it false and pays
        // nothing.
        RewardedAd = false;
        RewardedVideoComplete();
    }
    // Until a load is reported again, the mediation methods treat the second network as having
    // nothing to show.
    UnityReady = false;
    LoadUnityInterstitial();
}

// The reward routing: every flag that is set is served, in this order, and cleared; the screen that asked
// hears its event if it is still there. Then the record is saved, whatever was granted.
void MonetizationManager::RewardedVideoComplete() {
    if (GameManager* manager = GameManager::instance.Get()) {
        // The flags are tested independently, not as alternatives: with SkipLevel and forTime both
        // set, one video serves both.
        if (manager->forLevel) {
            manager->forLevel = false;
            // This manager's own record is preferred over GameManager's. The count goes up before
            // the event, so a listener reading that record sees 5 where it was 4. With neither
            // record, the event is still raised.
            if (GameData* data = Gdata ? Gdata.get() : manager->GData.get()) data->LevelCompleted += 1;
            LevelEvents::LevelUnlockReward.Invoke();
        }
        // From here on the flags only raise events; the record is not changed in this method for
        // them, so the effect is up to the listeners.
        if (manager->forRewardCoinsONComplete) {
            manager->forRewardCoinsONComplete = false;
            LevelEvents::CompleteCoinReward.Invoke();
        }
        if (manager->forRewardCoinsFailed) {
            manager->forRewardCoinsFailed = false;
            LevelEvents::FailCoinReward.Invoke();
        }
        if (manager->SkipLevel) {
            manager->SkipLevel = false;
            LevelEvents::SkipLevelReward.Invoke();
        }
        if (manager->forTime) {
            manager->forTime = false;
            LevelEvents::OnTimeReward.Invoke();
        }
    }
    // Comes after the routing so that the raised LevelCompleted is part of what is saved. It also
    // runs when there is no GameManager or no flag was set.
    if (PlayFabManager* cloud = PlayFabManager::Instance.Get())
        cloud->SendGameData();
    else
        Log().Warning("RewardedVideoComplete: no PlayFabManager, so the record is not saved");
}

}  // namespace game
