#pragma once

#include <memory>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/text.hpp"
#include "engine/event.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "gameplay/level_events.hpp"
#include "state/game_data.hpp"

namespace game {

// The in-level interface: the heads-up display (life icons, coin counter, pause button), the end of the
// level (banking, unlocking, saving, the complete and fail screens), the time-out offer, pause and the
// buttons that leave the level.
//
// Each end of the level runs once per scene and each way out asks for one scene: a second finish, a
// second failure, or a second tap on a way out in the same frame does nothing more.
class UIManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(UIManager)
public:
    static void Describe(engine::ClassBuilder<UIManager>& c);
    void Awake() override;
    void Start() override;
    // Escape (the gamepad's Start too) opens the pause panel where the pause button could be tapped, and
    // resumes where its Resume button could be; anywhere else it does nothing.
    void Update() override;

    void OnLevelSuccess();
    void LevelFailed();
    void OnClickPause();
    void OnClickResume();
    void OptionClick();
    void OnClickNext();
    void OnClickRestart();
    void OnClickRetry();
    void OnClickHome();
    void WatchAd();
    void NoThanks();
    // Whether the on-screen controls were on when the game was paused: the pause panel gives back only
    // what it took (a pause during the cinematic or the count-down hands no controls out early).
    bool ControlsBeforePause() const { return controlsBeforePause_; }

    static engine::Ref<UIManager> instance;
    // Raised by others; the manager of the loaded scene listens to each from its creation on. They live
    // in LevelEvents, so that the gameplay side raises them without including this header.
    static inline engine::Event& OnlevelFailed = LevelEvents::OnlevelFailed;
    static inline engine::Event& OnTimeReward = LevelEvents::OnTimeReward;
    static inline engine::Event& OnRewardPanelPopUp = LevelEvents::OnRewardPanelPopUp;

    engine::Ref<engine::Object> PausePanel;
    engine::Ref<engine::Object> LevelSuccessPanel;
    engine::Ref<engine::Object> LevelFailPanel;
    engine::Ref<engine::Object> CinematicPanel;  // shown while the level's cinematic plays
    engine::Ref<engine::Object> SettingsPanel;
    engine::Ref<engine::Object> TimePanel;  // the time-out offer: WatchAd and NoThanks
    engine::Ref<engine::Object> TestImg;
    engine::Event OnlevelComplete;  // nothing raises it
    engine::Ref<engine::Object> ResumeBtn;
    engine::Ref<engine::Object> PauseBtn;
    std::vector<engine::Ref<engine::Object>> Heart;  // life icons, shown while i < lives left
    std::shared_ptr<GameData> GData;
    engine::Ref<engine::Text> CoinsText;  // the heads-up coin counter

private:
    engine::Routine DelayinLevelFailed();
    engine::Routine DelayInRewardPanelPopUp();
    engine::Routine CloseTimePanel();

    void LevelFailedListener();
    void TimeRewardListener();
    void TimeOutListener();
    void ShowLives();
    void HideCinematicPanel();
    void ShowCoins();
    // The first steps of a failure: the timer hidden, the game unfrozen, the camera and the hero hidden.
    void HidePlay();
    void BankCoins();
    // The first way out asks for its scene; false for any later one.
    bool Leave(const char* scene);
    // Whether a tap on the object's button would press it now: shown, interactable, not covered.
    bool Tappable(const engine::Ref<engine::Object>& object);

    bool isPause = false;    // set by the pause button, never cleared while the scene lives
    bool ended_ = false;     // the complete or the fail screen was opened
    bool failing_ = false;   // the level-failed listener ran
    bool offering_ = false;  // the countdown ran out and neither a video nor NoThanks has answered
    bool leaving_ = false;   // a scene was asked for
    bool controlsBeforePause_ = true;
};

}  // namespace game
