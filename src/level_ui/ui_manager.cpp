#include "level_ui/ui_manager.hpp"

#include <sstream>
#include <string>

#include "engine/engine.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/level_context.hpp"

namespace game {

engine::Ref<UIManager> UIManager::instance;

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
    LevelEvents::LivesShown.AddListener(*this, &UIManager::ShowLives);
    LevelEvents::CinematicClosed.AddListener(*this, &UIManager::HideCinematicPanel);
    LevelEvents::CoinsChanged.AddListener(*this, &UIManager::ShowCoins);
    LevelEvents::FinishReached.AddListener(*this, &UIManager::OnLevelSuccess);
}

void UIManager::ShowLives() {
    const GameplayHandler* handler = LevelContext::Current().Handler();
    if (!handler) return;
    for (std::size_t i = 0; i < Heart.size(); ++i) {
        if (engine::Object* heart = Heart[i].Get())
            heart->SetActive(static_cast<int>(i) < handler->PlayerLifes);
    }
}

void UIManager::HideCinematicPanel() {
    if (engine::Object* panel = CinematicPanel.Get()) panel->SetActive(false);
}

void UIManager::ShowCoins() {
    const GameplayHandler* handler = LevelContext::Current().Handler();
    engine::Text* label = CoinsText.Get();
    if (handler && label) label->Value = std::to_string(handler->coinsAmount);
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
    const LevelContext level = LevelContext::Current();
    GameplayHandler* handler = level.Handler();
    engine::Object* timerObject = handler ? handler->Gametimer.Get() : nullptr;
    GameTimer* timer = timerObject ? timerObject->GetComponent<GameTimer>() : nullptr;
    if (!timer) {
        Log().Error("UIManager: no GameTimer on GameplayHandler.Gametimer to give time back to");
        return;
    }
    const Levels* current = level.Level();
    if (!current) {
        Log().Error("UIManager: no level " + std::to_string(level.Mission()) + " in GameLevels");
        return;
    }
    timer->finalcountdown = current->Time * 0.5f;
    if (engine::Text* label = timer->TimerUI.Get()) label->Value = PlainNumber(timer->finalcountdown);
    timer->ClockTick = false;
}

void UIManager::TimeOutListener() {
    // The in-level UI completes this: the game freezes and the offer of more time shows a second later.
}

}  // namespace game
