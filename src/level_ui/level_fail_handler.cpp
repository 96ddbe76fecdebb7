/*
 * Plays the level-fail screen in stages and handles the two rewards offered on it. The opening
 * chain ends in CoinsShown, which starts the CalculateCoins routine; its button chain then ends in
 * ButtonsShown. The coin and skip videos have separate events and separate flags, so granting one
 * does not use up the other. Closing the screen stops the chains and the routine kept in
 * presentation_, so that no later stage is reached.
 */
#include "level_ui/level_fail_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<LevelFailHandler> LevelFailHandler::Instance;

namespace {
using engine::TweenProperty;
constexpr float kPop = 0.2f;
}  // namespace

void LevelFailHandler::Describe(engine::ClassBuilder<LevelFailHandler>& c) {
    c.Field("Home", &LevelFailHandler::Home)
        .Field("Retry", &LevelFailHandler::Retry)
        .Field("Coins", &LevelFailHandler::Coins)
        .Field("Panel", &LevelFailHandler::Panel)
        .Field("Multiple", &LevelFailHandler::Multiple)
        .Field("skipBtn", &LevelFailHandler::skipBtn)
        .Field("EmptyStars", &LevelFailHandler::EmptyStars)
        .Field("CoinText", &LevelFailHandler::CoinText)
        .Field("TempCoin", &LevelFailHandler::TempCoin)
        .Operation("OpenLevelFail", &LevelFailHandler::OpenLevelFail)
        .Operation("WatchAd", &LevelFailHandler::WatchAd)
        .Operation("SkipLevel", &LevelFailHandler::SkipLevel)
        .Operation("CloseLevelFail", &LevelFailHandler::CloseLevelFail);
}

void LevelFailHandler::Awake() {
    Instance = this;
    TwoXMultiPly.AddListener(*this, &LevelFailHandler::RewardListener);
    OnSkipLevel.AddListener(*this, &LevelFailHandler::SkipListener);
}

void LevelFailHandler::OpenLevelFail() {
    engine::Object* panel = Panel.Get();
    if (!panel) {
        Log().Error("LevelFailHandler: no Panel to open the screen with");
        return;
    }
    // A second call starts the presentation over, without a second endless pulse.
    StopRoutine(presentation_);
    buttons_.Stop();
    for (const engine::Ref<engine::Object>* part : {&Retry, &Home, &Coins, &Multiple, &skipBtn}) {
        // ButtonsShown starts the endless loop on Retry directly and not through buttons_, so it
        // has to be killed by object.
        if (engine::Object* o = part->Get()) Tweens().Kill(*o);
    }
    // The coin group leads its group, so its completion starts the count; the empty stars pop with it.
    opening_.Clear().Step(*panel, TweenProperty::FillAmount, 1, kPop);
    if (engine::Object* coins = Coins.Get()) {
        opening_.Step(*coins, TweenProperty::Scale, 1, kPop);
    } else {
        // With no coin group, a zero-length step on the panel takes its place, so the callback and
        // the empty stars still have a step to attach to.
        opening_.Step(*panel, TweenProperty::FillAmount, 1, 0);
    }
    opening_.Then(engine::AnswerTo(*this, &LevelFailHandler::CoinsShown));
    for (const auto& slot : EmptyStars) {
        // Joins the step queued last instead of adding a new one, so the stars pop together and
        // add no wait before the count.
        if (engine::Object* star = slot.Get()) opening_.With(*star, TweenProperty::Scale, 1, kPop);
    }
    opening_.Start(Tweens(), *this, /*realTime=*/true);
}

void LevelFailHandler::CoinsShown() {
    presentation_ = StartRoutine(CalculateCoins());
}

engine::Routine LevelFailHandler::CalculateCoins() {
    const GameplayHandler* handler = GameplayHandler::instance.Get();
    const int earned = handler ? handler->CoinsEarned : 0;
    engine::Object* counter = CoinText ? &CoinText->Owner() : nullptr;
    // Counts up to and including the total: 2 coins write 0, 1, 2, and an attempt without coins
    // still writes a 0.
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
    // Looked up after the wait, so the test below reflects the buttons as they are when the chain
    // is built.
    engine::Object* home = Home.Get();
    engine::Object* retry = Retry.Get();
    if (!home || !retry) {
        Log().Error("LevelFailHandler: no Home or Retry button to show");
        // No chain will run to call this, yet the skip button and the ads do not depend on both
        // buttons being there.
        ButtonsShown();
        co_return;
    }
    buttons_.Clear()
        .Step(*home, TweenProperty::Scale, 1, kPop)
        .Step(*retry, TweenProperty::Scale, 1, kPop)
        .Then(engine::AnswerTo(*this, &LevelFailHandler::ButtonsShown));
    buttons_.Start(Tweens(), *this, /*realTime=*/true);
}

void LevelFailHandler::ButtonsShown() {
    GameManager* manager = GameManager::instance.Get();
    const GameData* progress = screen::Progress();
    // Only the newest unlocked level can be skipped.
    if (manager && progress && manager->Mission >= progress->LevelCompleted) {
        // With LevelCompleted at 4, mission 4 gets the skip button and mission 3 does not. Without
        // a manager or a progress record it is not popped in.
        if (engine::Object* skip = skipBtn.Get()) Tweens().Scale(*skip, 1, kPop).SetRealTime();
    }
    if (engine::Object* retry = Retry.Get()) {
        Tweens().Scale(*retry, 1, kPop).SetRealTime().SetLoops(-1, engine::LoopType::Yoyo);
    }
    MonetizationManager* ads = screen::Ads();
    if (!ads) return;
    ads->ShowBigBannerAd();
    // The banner needs only an ad manager; this one also needs a progress record with FailAd set.
    if (progress && progress->FailAd) ads->ShowGoogleInterstitialMediation();
}

void LevelFailHandler::WatchAd() {
    if (rewarded_) return;  // the button is gone once the reward was given
    // Set before the request, so the flag is in place whenever the answer comes.
    if (GameManager* manager = GameManager::instance.Get()) manager->forRewardCoinsFailed = true;
    if (MonetizationManager* ads = screen::Ads()) ads->ShowRewardedVideoMediation();
}

// Only asks for the video. The skipped_ flag is left alone here and set in SkipListener, so a
// video that brings no grant can be asked for again.
void LevelFailHandler::SkipLevel() {
    if (skipped_) return;
    if (GameManager* manager = GameManager::instance.Get()) manager->SkipLevel = true;
    if (MonetizationManager* ads = screen::Ads()) ads->ShowRewardedVideoMediation();
}

void LevelFailHandler::RewardListener() {
    // A false result ends the handling, and the counter does not pulse.
    if (!screen::TripleTheCoins(*this, rewarded_, CoinText.Get(), Multiple.Get())) return;
    if (CoinText) {
        Tweens()
            .Scale(CoinText->Owner(), 1.2f, kPop)
            .SetRealTime()
            .OnComplete(engine::AnswerTo(*this, &LevelFailHandler::RewardPulsed));
    }
}

void LevelFailHandler::RewardPulsed() {
    if (CoinText) Tweens().Scale(CoinText->Owner(), 1, kPop).SetRealTime();
}

void LevelFailHandler::SkipListener() {
    // The level ends with the first skip granted: a second grant must not count another level.
    if (skipped_) {
        Log().Warning("LevelFailHandler: the level was already skipped");
        return;
    }
    GameData* progress = screen::Progress();
    if (!progress) {
        Log().Error("LevelFailHandler: no progress record to skip the level in");
        return;
    }
    // Set only once the record is found: a grant that fails for lack of a record leaves the flag
    // clear, and a later one can still go through.
    skipped_ = true;
    progress->LevelCompleted += 1;
    // Saved before moving on, so the skip is requested to be kept even if no UIManager is there to
    // open the next level.
    screen::SaveProgress(*this);
    if (UIManager* ui = UIManager::instance.Get()) {
        ui->OnClickNext();
    } else {
        Log().Error("LevelFailHandler: no UIManager to go on to the next level");
    }
}

void LevelFailHandler::CloseLevelFail() {
    Log().Info("Level Fail Close");
    if (engine::Object* retry = Retry.Get()) Tweens().Kill(*retry);
    // The screen goes: nothing of its presentation pops it back.
    StopRoutine(presentation_);
    opening_.Stop();
    buttons_.Stop();
    closing_.Clear();
    for (const engine::Ref<engine::Object>* part : {&Retry, &Home, &Coins, &Panel}) {
        if (engine::Object* o = part->Get()) {
            // The kill comes first so that a running pop or the loop on Retry cannot overwrite the
            // closing scale. The step has zero duration, so the part jumps to 0.2 at once.
            Tweens().Kill(*o);
            closing_.Step(*o, TweenProperty::Scale, 0.2f, 0);
        }
    }
    closing_.Start(Tweens(), *this);
}

}  // namespace game
