/*
 * Presents the end of a level as a relay: the panel and rays fill, the earned stars are counted
 * out and recorded, the coins are counted up, then the buttons pop in and the ads are asked for.
 * Each stage starts the next from a tween's completion or at the end of a routine, so a stage that
 * finds its object missing has to pass control on itself. The running routine is held in
 * presentation_ and the tween chains in opening_ and buttons_, which lets a reopening or a close
 * cut the relay at its current stage. The coin reward runs beside it, from WatchAd to
 * RewardListener.
 */
#include "level_ui/level_complete_handler.hpp"

#include <string>

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<LevelCompleteHandler> LevelCompleteHandler::Instance;

namespace {
using engine::TweenProperty;
// Seconds of one pop or fill.
constexpr float kPop = 0.2f;

// The star slots of one level in one mode, or null when the record does not reach that far.
std::vector<int>* StarsOf(GameData& progress, int mode, int level) {
    // The sign is tested before the cast: as a size_t, -1 would turn into a huge index.
    if (mode < 0 || mode >= static_cast<int>(progress.ModeStars.size())) return nullptr;
    auto& levels = progress.ModeStars[static_cast<std::size_t>(mode)].Stars;
    if (level < 0 || level >= static_cast<int>(levels.size())) return nullptr;
    return &levels[static_cast<std::size_t>(level)].Stars;
}
}  // namespace

void LevelCompleteHandler::Describe(engine::ClassBuilder<LevelCompleteHandler>& c) {
    c.Field("Restart", &LevelCompleteHandler::Restart)
        .Field("Next", &LevelCompleteHandler::Next)
        .Field("Home", &LevelCompleteHandler::Home)
        .Field("Panel", &LevelCompleteHandler::Panel)
        .Field("Coins", &LevelCompleteHandler::Coins)
        .Field("Ray", &LevelCompleteHandler::Ray)
        .Field("Multiple", &LevelCompleteHandler::Multiple)
        .Field("StarGlow", &LevelCompleteHandler::StarGlow)
        .Field("EmptyStar", &LevelCompleteHandler::EmptyStar)
        .Field("CoinText", &LevelCompleteHandler::CoinText)
        .Field("TempCoin", &LevelCompleteHandler::TempCoin)
        .Operation("OpenLevelComplete", &LevelCompleteHandler::OpenLevelComplete)
        .Operation("WatchAd", &LevelCompleteHandler::WatchAd)
        .Operation("CloseLevelComplete", &LevelCompleteHandler::CloseLevelComplete);
}

void LevelCompleteHandler::Awake() {
    Instance = this;
    TwoXMultiPly.AddListener(*this, &LevelCompleteHandler::RewardListener);
}

void LevelCompleteHandler::OpenLevelComplete() {
    // Both are checked before anything is stopped, so a call that fails here leaves a running
    // presentation as it was.
    engine::Object* panel = Panel.Get();
    engine::Object* ray = Ray.Get();
    if (!panel || !ray) {
        Log().Error("LevelCompleteHandler: no Panel or Ray to open the screen with");
        return;
    }
    // Opened once per level; a second call starts the presentation over, without a second record and
    // without a second endless turn or pulse.
    StopRoutine(presentation_);
    buttons_.Stop();
    // Kills what runs on the parts outside the chains, such as the rays' turn started in
    // RaysFilled.
    for (const engine::Ref<engine::Object>* part : {&Ray, &Next, &Restart, &Home, &Coins, &Multiple}) {
        if (engine::Object* o = part->Get()) Tweens().Kill(*o);
    }
    opening_.Clear()
        .Step(*panel, TweenProperty::FillAmount, 1, kPop)
        .Step(*ray, TweenProperty::FillAmount, 1, kPop)
        .Then(engine::AnswerTo(*this, &LevelCompleteHandler::RaysFilled));
    opening_.Start(Tweens(), *this);
}

void LevelCompleteHandler::RaysFilled() {
    // The rays turn on scaled time while the empty slots pop in on real time, so this group is not one
    // chain step.
    if (engine::Object* ray = Ray.Get()) {
        // Half a turn in 4 seconds is 45 degrees a second; incremental loops add to the angle
        // reached instead of jumping back to the start.
        Tweens().Rotate(*ray, {0, 0, 180}, 4).SetLoops(-1, engine::LoopType::Incremental);
    }
    for (const auto& slot : EmptyStar) {
        if (engine::Object* star = slot.Get()) Tweens().Scale(*star, 1, kPop).SetRealTime();
    }
    presentation_ = StartRoutine(PrintStars());
}

void LevelCompleteHandler::RecordStar(int slot) {
    GameManager* manager = GameManager::instance.Get();
    GameData* progress = manager ? manager->GData.get() : nullptr;
    std::vector<int>* stars =
        progress ? StarsOf(*progress, manager->ModeSelected, manager->Mission) : nullptr;
    // A null here covers a missing manager, a missing record and a mode or mission out of range.
    // With two slots on record, a third star (slot 2) ends here too.
    if (!stars || slot >= static_cast<int>(stars->size())) {
        Log().Error("LevelCompleteHandler: the progress record has no star " + std::to_string(slot) +
                    " for this level; it is shown but not kept");
        return;
    }
    int& star = (*stars)[static_cast<std::size_t>(slot)];
    // A star kept from an earlier run or opening needs no further save.
    if (star == 1) return;
    star = 1;
    // The level's success was saved before its stars were counted out: each new star is saved as it is
    // earned, so leaving the game on this screen keeps them.
    screen::SaveProgress(*this);
}

engine::Routine LevelCompleteHandler::PrintStars() {
    const GameplayHandler* handler = GameplayHandler::instance.Get();
    // Without a handler no star is counted and the routine goes straight to the coins.
    const int earned = handler ? handler->StarsLength : 0;
    for (int i = 0; i < earned; ++i) {
        RecordStar(i);
        screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
        // With fewer glows than earned stars, the rest are still recorded, sounded and given their
        // second.
        if (i < static_cast<int>(StarGlow.size())) {
            if (engine::Object* glow = StarGlow[static_cast<std::size_t>(i)].Get()) {
                glow->SetActive(true);
                Tweens().Scale(*glow, 1, kPop).SetEase(engine::Ease::OutFlash);
            }
        }
        co_await engine::WaitSeconds{1};
    }
    if (engine::Object* coins = Coins.Get()) {
        Tweens()
            .Scale(*coins, 1, kPop)
            .OnComplete(engine::AnswerTo(*this, &LevelCompleteHandler::CoinsShown));
    } else {
        // With no tween to complete, the count is started directly; otherwise the buttons would
        // never come.
        CoinsShown();
    }
}

void LevelCompleteHandler::CoinsShown() {
    // Takes the place of the stars' routine, so that opening again or closing stops the count.
    presentation_ = StartRoutine(CoinsCount());
}

engine::Routine LevelCompleteHandler::CoinsCount() {
    const GameplayHandler* handler = GameplayHandler::instance.Get();
    const int earned = handler ? handler->CoinsEarned : 0;
    engine::Object* counter = CoinText ? &CoinText->Owner() : nullptr;
    // Counts from 0 up to and including the total: 3 coins write 0, 1, 2, 3, and no coins still
    // write a 0.
    for (int n = 0; n <= earned; ++n) {
        TempCoin = static_cast<float>(n);
        screen::WriteCount(CoinText.Get(), n);
        if (counter) Tweens().Scale(*counter, 1.1f, 0.001f);
        screen::PlayClip(*this, &AudioClipsSource::CoinCollect);
        co_await engine::WaitSeconds{0.001f};
        if (counter) Tweens().Scale(*counter, 1, 0.001f);
    }
    if (engine::Object* reward = Multiple.Get()) Tweens().Scale(*reward, 1, kPop).SetRealTime();
    co_await engine::WaitSeconds{3};
    engine::Object* next = Next.Get();
    engine::Object* restart = Restart.Get();
    engine::Object* home = Home.Get();
    // The chain needs all three buttons. If one is missing none is popped in, but ButtonsShown
    // still runs so that the ads do not depend on the layout.
    if (!next || !restart || !home) {
        Log().Error("LevelCompleteHandler: no Next, Restart or Home button to show");
        ButtonsShown();
        co_return;
    }
    // ButtonsShown hangs after the third pop, about 0.6 seconds in, because the endless loop
    // leaves the chain no end to hang it on.
    buttons_.Clear()
        .Step(*next, TweenProperty::Scale, 1, kPop)
        .Step(*restart, TweenProperty::Scale, 1, kPop)
        .Step(*home, TweenProperty::Scale, 1, kPop)
        .Then(engine::AnswerTo(*this, &LevelCompleteHandler::ButtonsShown))
        .Step(*next, TweenProperty::Scale, 1, kPop)
        .Loops(-1, engine::LoopType::Yoyo);
    buttons_.Start(Tweens(), *this);
}

void LevelCompleteHandler::ButtonsShown() {
    MonetizationManager* ads = screen::Ads();
    if (!ads) return;
    ads->ShowBigBannerAd();
    const GameData* progress = screen::Progress();
    // The banner is asked for whenever there is an ads manager, the interstitial only when the
    // progress has CompAd set.
    if (progress && progress->CompAd) ads->ShowInterstitialMediation();
}

void LevelCompleteHandler::WatchAd() {
    if (rewarded_) return;  // the button is gone once the reward was given
    // Set before the video is asked for, so that the flag is already up when its reward arrives.
    if (GameManager* manager = GameManager::instance.Get()) manager->forRewardCoinsONComplete = true;
    if (MonetizationManager* ads = screen::Ads()) ads->ShowRewardedVideoMediation();
}

void LevelCompleteHandler::RewardListener() {
    // A false result means no pulse.
    if (!screen::TripleTheCoins(*this, rewarded_, CoinText.Get(), Multiple.Get())) return;
    if (CoinText) {
        Tweens()
            .Scale(CoinText->Owner(), 1.2f, kPop)
            .SetRealTime()
            .OnComplete(engine::AnswerTo(*this, &LevelCompleteHandler::RewardPulsed));
    }
}

void LevelCompleteHandler::RewardPulsed() {
    // The text is looked up again because it may have gone during the 0.2 seconds of the swell.
    if (CoinText) Tweens().Scale(CoinText->Owner(), 1, kPop).SetRealTime();
}

void LevelCompleteHandler::CloseLevelComplete() {
    if (engine::Object* next = Next.Get()) Tweens().Kill(*next);
    // The screen goes: nothing of its presentation pops it back.
    StopRoutine(presentation_);
    // Left running, this chain would still reach RaysFilled and start the stars on a closed
    // screen.
    opening_.Stop();
    buttons_.Stop();
    // Drops the steps of an earlier close before new ones are added.
    closing_.Clear();
    for (const engine::Ref<engine::Object>* part : {&Restart, &Next, &Home, &Coins, &Panel}) {
        if (engine::Object* o = part->Get()) {
            // A tween still running on the part would work against the shrink.
            Tweens().Kill(*o);
            // Zero seconds makes each step a jump to a fifth of full size, with the panel last;
            // absent parts are left out.
            closing_.Step(*o, TweenProperty::Scale, 0.2f, 0);
        }
    }
    closing_.Start(Tweens(), *this);
}

}  // namespace game
