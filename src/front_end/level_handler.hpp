#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween_chain.hpp"
#include "front_end/s_mode.hpp"

namespace game {

// The level selection: one button per level, locked past GameData.LevelCompleted, the stars earned in
// each, a rewarded video that opens the first locked level, and the way to "Loading" with the chosen
// level or back to the character selection. The reward routing's unlock refreshes it in place.
class LevelHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(LevelHandler)
public:
    static void Describe(engine::ClassBuilder<LevelHandler>& c);
    void Awake() override;
    void OnEnable() override;
    void Start() override;

    void CheckLevels();
    void CheckStars();
    void SelectLevel(int LevelNo);
    void WatchAd();
    void Home();

    static engine::Ref<LevelHandler> instance;

    engine::Ref<engine::Object> TransPanel;
    float TransPanelTime = 0.5f;
    std::vector<engine::Ref<engine::Object>> HurdleLevels;
    std::vector<engine::Ref<engine::Object>> HurdleLocks;
    std::vector<engine::Ref<engine::Object>> HurdleRewardVideobtns;
    engine::Ref<engine::Object> Header;
    engine::Ref<engine::Object> Fg;
    engine::Ref<engine::Object> Back;
    int CurrentHurdleLevel = 0;
    std::vector<SMode> SM;

private:
    void Opened();
    void HeaderShown();
    void LevelUnlocked();
    // Shows the panel and slides its halves to +-x, the transition sound between them; `done` runs when
    // the left half arrives. False (logged, nothing slides) without both halves.
    bool SlidePanel(float x, void (LevelHandler::*done)());
    bool BeginLeaving();
    void LevelChosen();
    void BackChosen();
    engine::Routine StayIfNotLeft();

    engine::TweenChain opening_;
    int chosenLevel_ = 0;
    bool leaving_ = false;
};

}  // namespace game
