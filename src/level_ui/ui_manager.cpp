#include "level_ui/ui_manager.hpp"

#include <sstream>
#include <string>

#include "engine/engine.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<UIManager> UIManager::instance;
engine::Event UIManager::OnlevelFailed;
engine::Event UIManager::OnTimeReward;
engine::Event UIManager::OnRewardPanelPopUp;

namespace {

// A count as a plain number, the way the label shows it until the timer's next tick: 45, 22.5.
std::string PlainNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

void UIManager::Describe(engine::ClassBuilder<UIManager>& c) {
    c.Field("Heart", &UIManager::Heart)
        .Field("CinematicPanel", &UIManager::CinematicPanel)
        .Field("CoinsText", &UIManager::CoinsText)
        .Operation("OnLevelSuccess", &UIManager::OnLevelSuccess);
}

void UIManager::Awake() {
    instance = this;
    OnlevelFailed.AddListener(*this, &UIManager::LevelFailedListener);
    OnTimeReward.AddListener(*this, &UIManager::TimeRewardListener);
    OnRewardPanelPopUp.AddListener(*this, &UIManager::TimeOutListener);
}

void UIManager::OnLevelSuccess() {
    // The in-level UI completes this: cameras, hero, controls, the complete screen, banking and unlocking.
    if (GameplayHandler* handler = GameplayHandler::instance.Get()) {
        if (engine::Object* timer = handler->Gametimer.Get()) timer->SetActive(false);
    }
}

void UIManager::LevelFailedListener() {
    // The in-level UI completes this: controls off, then the fail screen 3 seconds later.
}

void UIManager::TimeRewardListener() {
    // The countdown resumes at half the level's time; the in-level UI adds the panel and the controls.
    GameplayHandler* handler = GameplayHandler::instance.Get();
    engine::Object* timerObject = handler ? handler->Gametimer.Get() : nullptr;
    GameTimer* timer = timerObject ? timerObject->GetComponent<GameTimer>() : nullptr;
    if (!timer) {
        Log().Error("UIManager: no GameTimer on GameplayHandler.Gametimer to give time back to");
        return;
    }
    GameManager* manager = GameManager::instance.Get();
    const int mission = manager ? manager->Mission : 0;
    if (mission < 0 || mission >= static_cast<int>(handler->GameLevels.size())) {
        Log().Error("UIManager: no level " + std::to_string(mission) + " in GameLevels");
        return;
    }
    timer->finalcountdown = handler->GameLevels[static_cast<std::size_t>(mission)].Time * 0.5f;
    if (engine::Text* label = timer->TimerUI.Get()) label->Value = PlainNumber(timer->finalcountdown);
    timer->ClockTick = false;
}

void UIManager::TimeOutListener() {
    // The in-level UI completes this: the game freezes and the offer of more time shows a second later.
}

}  // namespace game
