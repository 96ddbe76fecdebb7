#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/text.hpp"
#include "engine/event.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween_chain.hpp"
#include "gameplay/level_events.hpp"

namespace game {

// The level-fail screen: the panel fills in, the empty stars and the coin group pop in, the attempt's coins
// count up, then the reward button, Home, Retry and (on the newest unlocked level) the skip pop in and the
// end-of-level ads are asked for. One video triples the attempt's coins into the balance, once; another
// counts the level as completed and goes on to the next.
class LevelFailHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(LevelFailHandler)
public:
    static void Describe(engine::ClassBuilder<LevelFailHandler>& c);
    void Awake() override;

    void OpenLevelFail();
    void WatchAd();
    void SkipLevel();
    void CloseLevelFail();

    static engine::Ref<LevelFailHandler> Instance;
    // Raised by the ad mediation when the coin reward, or the skip, video was watched to the end.
    static inline engine::Event& TwoXMultiPly = LevelEvents::FailCoinReward;
    static inline engine::Event& OnSkipLevel = LevelEvents::SkipLevelReward;

    engine::Ref<engine::Object> Home;
    engine::Ref<engine::Object> Retry;
    engine::Ref<engine::Object> Coins;
    engine::Ref<engine::Object> Panel;
    engine::Ref<engine::Object> Multiple;
    engine::Ref<engine::Object> skipBtn;
    std::vector<engine::Ref<engine::Object>> EmptyStars;
    engine::Ref<engine::Text> CoinText;
    float TempCoin = 0;

private:
    engine::Routine CalculateCoins();
    void CoinsShown();
    void ButtonsShown();
    void RewardListener();
    void RewardPulsed();
    void SkipListener();

    engine::TweenChain opening_;
    engine::TweenChain buttons_;
    engine::TweenChain closing_;
    engine::RoutineId presentation_;
    bool rewarded_ = false;
    bool skipped_ = false;
};

}  // namespace game
