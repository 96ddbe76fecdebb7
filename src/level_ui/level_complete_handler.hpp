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

// The level-complete screen: the panel and the rays fill in, the stars light and are recorded one per
// life left, the level's coins count up, then the reward button and Next, Restart and Home pop in and the
// end-of-level ads are asked for. The reward video triples the level's coins into the balance, once.
class LevelCompleteHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(LevelCompleteHandler)
public:
    static void Describe(engine::ClassBuilder<LevelCompleteHandler>& c);
    void Awake() override;

    void OpenLevelComplete();
    void WatchAd();
    void CloseLevelComplete();

    static engine::Ref<LevelCompleteHandler> Instance;
    // Raised by the ad mediation when the reward video was watched to the end.
    static inline engine::Event& TwoXMultiPly = LevelEvents::CompleteCoinReward;

    engine::Ref<engine::Object> Restart;
    engine::Ref<engine::Object> Next;
    engine::Ref<engine::Object> Home;
    engine::Ref<engine::Object> Panel;
    engine::Ref<engine::Object> Coins;
    engine::Ref<engine::Object> Ray;
    engine::Ref<engine::Object> Multiple;
    std::vector<engine::Ref<engine::Object>> StarGlow;
    std::vector<engine::Ref<engine::Object>> EmptyStar;
    engine::Ref<engine::Text> CoinText;
    float TempCoin = 0;

private:
    engine::Routine PrintStars();
    engine::Routine CoinsCount();
    void RaysFilled();
    void CoinsShown();
    void ButtonsShown();
    void RewardListener();
    void RewardPulsed();
    void RecordStar(int slot);

    engine::TweenChain opening_;
    engine::TweenChain buttons_;
    engine::TweenChain closing_;
    engine::RoutineId presentation_;
    bool rewarded_ = false;
};

}  // namespace game
