#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/text.hpp"
#include "engine/event.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "gameplay/level_events.hpp"

namespace game {

// The in-level interface: life icons, the coin counter, the cinematic's panel, and the end-of-level
// screens. For now it holds what the level flow, the timer and the hero drive; the screens come with the
// in-level UI.
class UIManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(UIManager)
public:
    static void Describe(engine::ClassBuilder<UIManager>& c);
    void Awake() override;

    // The hero reached the finish.
    void OnLevelSuccess();

    static engine::Ref<UIManager> instance;
    // Raised by others; the manager of the loaded scene listens to each from its creation on. They live
    // in LevelEvents, so that the gameplay side raises them without including this header.
    static inline engine::Event& OnlevelFailed = LevelEvents::OnlevelFailed;
    static inline engine::Event& OnTimeReward = LevelEvents::OnTimeReward;
    static inline engine::Event& OnRewardPanelPopUp = LevelEvents::OnRewardPanelPopUp;

    std::vector<engine::Ref<engine::Object>> Heart;  // life icons, shown while i < lives left
    engine::Ref<engine::Object> CinematicPanel;      // shown while the level's cinematic plays
    engine::Ref<engine::Text> CoinsText;             // the heads-up coin counter

private:
    void LevelFailedListener();
    void TimeRewardListener();
    void TimeOutListener();
    void ShowLives();
    void HideCinematicPanel();
    void ShowCoins();
};

}  // namespace game
