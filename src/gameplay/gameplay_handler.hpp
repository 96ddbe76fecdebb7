#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "gameplay/levels.hpp"

namespace game {

// Runs one level of the gameplay scene: the opening slide and cinematic, the count-down, the hero, camera,
// controls and timer switched on, the shared counters of the level, respawns and the camera switch.
class GameplayHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(GameplayHandler)
public:
    static void Describe(engine::ClassBuilder<GameplayHandler>& c);
    void Awake() override { instance = this; }
    void Start() override;

    void SetSetting();
    void DisActiveCinematic();
    void ActivePlayer();
    void ActivePlayerControls();
    void ActivePlayerCam();
    void ActiveLevel();
    void ActiveCheckPoint();
    void ActiveHeartLifes();
    void ReSpawnPlayer();
    void DelayRespawn();
    void SwitchCam();

    static engine::Ref<GameplayHandler> instance;

    std::vector<Levels> GameLevels;
    engine::Ref<engine::Object> TransPanel;
    float TransPanelTime = 0.5f;
    std::vector<engine::Ref<engine::Object>> Player;
    std::vector<engine::Ref<engine::Object>> PlayerCam;
    engine::Ref<engine::Object> PlayerControls;
    engine::Ref<engine::Object> DeadPlayer;
    engine::Ref<engine::Object> CheckPoint;
    engine::Ref<engine::Object> UiCam;
    int CheckPointCounter = 0;
    int StarsLength = 3;
    engine::Ref<engine::Object> Gametimer;
    engine::Ref<engine::Object> DestBox;
    engine::Ref<engine::Object> DestCoins;
    int coinsAmount = 0;
    int PlayerLifes = 3;
    int CoinsEarned = 0;
    int CurrentCam = 0;
    bool Isskipped = false;

private:
    // Brings the game manager's level and hero into what this scene has.
    void PlayableChoices();
    engine::Routine Cinematics();
    engine::Routine StartCountDown();
    void OpenLevel();
    void CloseCinematic();
    // Slides the transition panel's halves to +x and -x; `done` runs when the left half arrives.
    void SlidePanel(float x, void (GameplayHandler::*done)());
    // The current level's descriptor, the chosen hero and the camera in use; null (and logged) when the
    // layout does not have them.
    Levels* CurrentLevel();
    engine::Object* Hero();
    engine::Object* CurrentCamera();
};

}  // namespace game
