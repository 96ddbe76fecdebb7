#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/text.hpp"
#include "engine/event.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"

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
    // Raised by others; the manager of the loaded scene listens to each from its creation on.
    static engine::Event OnlevelFailed;       // the last life was lost, or the time-out offer declined
    static engine::Event OnTimeReward;        // a rewarded video for more time was watched to the end
    static engine::Event OnRewardPanelPopUp;  // the countdown reached 0

    std::vector<engine::Ref<engine::Object>> Heart;  // life icons, shown while i < lives left
    engine::Ref<engine::Object> CinematicPanel;      // shown while the level's cinematic plays
    engine::Ref<engine::Text> CoinsText;             // the heads-up coin counter

private:
    void LevelFailedListener();
    void TimeRewardListener();
    void TimeOutListener();
};

}  // namespace game
