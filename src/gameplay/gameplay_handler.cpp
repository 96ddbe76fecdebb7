/*
 * Takes a level from scene start to play, then serves respawns and camera switches. Start resets
 * the counters, brings the chosen level and hero into range and slides the panel open. OpenLevel
 * then places the level's objects and starts the cinematic. Closing the cinematic slides the panel
 * back, tells the interface and, a second later, hands over camera, controls and timer. Each step
 * looks up level, hero and camera afresh from the shared indices, so those must be in range before
 * the first slide.
 */
#include "gameplay/gameplay_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/canvas.hpp"
#include "engine/engine.hpp"
#include "gameplay/camera_follow_mine.hpp"
#include "gameplay/level_context.hpp"
#include "gameplay/level_events.hpp"
#include "gameplay/player_manager.hpp"
#include "state/game_manager.hpp"

namespace game {

engine::Ref<GameplayHandler> GameplayHandler::instance;

void GameplayHandler::Describe(engine::ClassBuilder<GameplayHandler>& c) {
    // PlayerLifes, CheckPointCounter, coinsAmount, CoinsEarned and Isskipped are not registered
    // here. The first two are set in Start and coinsAmount in OpenLevel.
    c.Field("GameLevels", &GameplayHandler::GameLevels)
        .Field("TransPanel", &GameplayHandler::TransPanel)
        .Field("TransPanelTime", &GameplayHandler::TransPanelTime)
        .Field("Player", &GameplayHandler::Player)
        .Field("PlayerCam", &GameplayHandler::PlayerCam)
        .Field("PlayerControls", &GameplayHandler::PlayerControls)
        .Field("DeadPlayer", &GameplayHandler::DeadPlayer)
        .Field("CheckPoint", &GameplayHandler::CheckPoint)
        .Field("UiCam", &GameplayHandler::UiCam)
        .Field("StarsLength", &GameplayHandler::StarsLength)
        .Field("Gametimer", &GameplayHandler::Gametimer)
        .Field("DestBox", &GameplayHandler::DestBox)
        .Field("DestCoins", &GameplayHandler::DestCoins)
        .Field("CurrentCam", &GameplayHandler::CurrentCam)
        .Operation("SetSetting", &GameplayHandler::SetSetting)
        .Operation("DisActiveCinematic", &GameplayHandler::DisActiveCinematic)
        .Operation("ActivePlayer", &GameplayHandler::ActivePlayer)
        .Operation("ActivePlayerControls", &GameplayHandler::ActivePlayerControls)
        .Operation("ActivePlayerCam", &GameplayHandler::ActivePlayerCam)
        .Operation("ActiveLevel", &GameplayHandler::ActiveLevel)
        .Operation("ActiveCheckPoint", &GameplayHandler::ActiveCheckPoint)
        .Operation("ActiveHeartLifes", &GameplayHandler::ActiveHeartLifes)
        .Operation("ReSpawnPlayer", &GameplayHandler::ReSpawnPlayer)
        .Operation("DelayRespawn", &GameplayHandler::DelayRespawn)
        .Operation("SwitchCam", &GameplayHandler::SwitchCam);
}

void GameplayHandler::Start() {
    // The countdown ticks in scaled time, so a scale left at 0 would keep it from running.
    GetEngine().SetTimeScale(1);
    if (SoundManager* sound = SoundManager::Instance(GetEngine())) {
        if (AudioClipsSource* clips = AudioClipsSource::Instance.Get())
            sound->PlayBackgroundMusic(clips->GamePlayClip);
    }
    CheckPointCounter = 0;
    PlayerLifes = 3;
    // Must come before SlidePanel: when the panel is incomplete, OpenLevel runs inside that call
    // and looks the level up at once.
    PlayableChoices();
    SlidePanel(1700, &GameplayHandler::OpenLevel);
    if (MonetizationManager* ads = MonetizationManager::instance.Get()) ads->HideBigBanner();
}

// Both halves move for TransPanelTime, mirrored: an x of 1700 sends the right half to 1700 and the
// left to -1700. The panel is switched on first because OpenLevel and CloseCinematic leave it
// hidden.
void GameplayHandler::SlidePanel(float x, void (GameplayHandler::*done)()) {
    engine::Object* panel = TransPanel.Get();
    engine::Object* left = panel ? panel->Child(0) : nullptr;
    engine::Object* right = panel ? panel->Child(1) : nullptr;
    if (!left || !right) {
        // Without both halves there is no tween to wait for, so the next step runs immediately and
        // the level still goes on, just without the transition.
        Log().Error("GameplayHandler: TransPanel needs a left and a right half");
        (this->*done)();
        return;
    }
    panel->SetActive(true);
    Tweens().LocalMoveX(*right, x, TransPanelTime);
    // Only one of the two tweens carries the callback; on both, `done` would run twice per slide.
    Tweens().LocalMoveX(*left, -x, TransPanelTime).OnComplete(engine::AnswerTo(*this, done));
}

void GameplayHandler::OpenLevel() {
    if (engine::Object* panel = TransPanel.Get()) panel->SetActive(false);
    StartRoutine(Cinematics());
    ActiveHeartLifes();
    ActiveLevel();
    ActivePlayer();
    ActiveCheckPoint();
    GameManager* manager = GameManager::instance.Get();
    // The level's coin count starts from the saved total, or from 0 when there is no game manager
    // or no data.
    coinsAmount = manager && manager->GData ? manager->GData->TotalCoins : 0;
}

engine::Routine GameplayHandler::Cinematics() {
    Levels* level = CurrentLevel();
    if (!level) co_return;
    if (engine::Object* cinematic = level->Cinematics.Get()) cinematic->SetActive(true);
    co_await engine::WaitSeconds{level->CinematicLength};
    // CloseCinematic sets Isskipped, so a cinematic already closed during the wait is not closed
    // again here.
    if (!Isskipped) DisActiveCinematic();
}

// Brings the halves back from 1700 and -1700 to 655 and -655; the cinematic stays on until that
// slide has ended and CloseCinematic runs.
void GameplayHandler::DisActiveCinematic() {
    SlidePanel(655, &GameplayHandler::CloseCinematic);
}

void GameplayHandler::CloseCinematic() {
    if (engine::Object* panel = TransPanel.Get()) panel->SetActive(false);
    // Set on every close, including when the cinematic ran its full length, so true means closed
    // rather than cut short.
    Isskipped = true;
    if (Levels* level = CurrentLevel()) {
        if (engine::Object* cinematic = level->Cinematics.Get()) cinematic->SetActive(false);
    }
    LevelEvents::CinematicClosed.Invoke();
    StartRoutine(StartCountDown());
}

// The timer comes on last, after camera and controls, so no level time is spent before the hero
// can be steered.
engine::Routine GameplayHandler::StartCountDown() {
    co_await engine::WaitSeconds{1};
    ActivePlayerCam();
    ActivePlayerControls();
    if (engine::Object* timer = Gametimer.Get()) timer->SetActive(true);
}

void GameplayHandler::PlayableChoices() {
    // A level or hero the scene does not have (an old save, a level button laid out for a level that is
    // not here) would leave an empty level: the first of each is played instead, and the reason logged.
    GameManager* manager = GameManager::instance.Get();
    if (!manager) return;
    // With 3 levels, Mission 2 is kept while 3 or -1 becomes 0. The correction is written to the
    // game manager, so its other readers see the same level. An empty list changes nothing, and
    // the later lookup returns null.
    if (!GameLevels.empty() &&
        (manager->Mission < 0 || manager->Mission >= static_cast<int>(GameLevels.size()))) {
        Log().Error("GameplayHandler: no level " + std::to_string(manager->Mission) +
                    " in GameLevels; level 0 is played instead");
        manager->Mission = 0;
    }
    if (!Player.empty() &&
        (manager->PlayerSelected < 0 || manager->PlayerSelected >= static_cast<int>(Player.size()))) {
        Log().Error("GameplayHandler: no hero " + std::to_string(manager->PlayerSelected) +
                    " in Player; hero 0 plays instead");
        manager->PlayerSelected = 0;
    }
}

// Builds a new context on each call because a context is a snapshot and would miss a changed
// Mission.
Levels* GameplayHandler::CurrentLevel() {
    const LevelContext level(this);
    Levels* current = level.Level();
    if (!current)
        Log().Error("GameplayHandler: no level " + std::to_string(level.Mission()) + " in GameLevels");
    return current;
}

engine::Object* GameplayHandler::Hero() {
    const LevelContext level(this);
    const int hero = level.HeroIndex();
    // Only an index out of range is logged; an entry in range that refers to no object gives null
    // silently.
    if (hero < 0 || hero >= static_cast<int>(Player.size())) {
        Log().Error("GameplayHandler: no hero " + std::to_string(hero) + " in Player");
        return nullptr;
    }
    return level.Hero();
}

engine::Object* GameplayHandler::CurrentCamera() {
    return LevelContext(this).CameraInUse();
}

namespace {

void PlaceAt(engine::Object& object, const engine::Object& at) {
    object.SetPositionAndRotation(at.Position(), at.Rotation());
}

// Switches the Canvas component alone and leaves the object's own active state as it is. A null
// object or one without a canvas is ignored.
void SetCanvasEnabled(engine::Object* object, bool enabled) {
    if (!object) return;
    if (auto* canvas = object->GetComponent<engine::Canvas>()) canvas->SetEnabled(enabled);
}

}  // namespace

void GameplayHandler::SetSetting() {
    GameManager* manager = GameManager::instance.Get();
    if (manager && manager->GData) GetEngine().SetQualityLevel(manager->GData->QualityLevel);
}

void GameplayHandler::ActivePlayer() {
    if (Player.empty()) return;
    Levels* level = CurrentLevel();
    engine::Object* hero = Hero();
    if (!level || !hero) return;
    // Placed before being switched on, so the hero never appears at its old pose. Without a start
    // point it stays where it stands.
    if (engine::Object* start = level->PlayerPos.Get()) PlaceAt(*hero, *start);
    hero->SetActive(true);
}

void GameplayHandler::ActivePlayerControls() {
    SetCanvasEnabled(PlayerControls.Get(), true);
}

void GameplayHandler::ActivePlayerCam() {
    if (PlayerCam.empty()) return;
    Levels* level = CurrentLevel();
    engine::Object* hero = Hero();
    // A missing level ends the method, but a missing hero does not: the cameras still come on,
    // without a hero to follow.
    if (!level) return;
    engine::Object* rig = level->LevelStaticCam.Get();
    if (engine::Object* first = rig ? rig->Child(0) : nullptr) {
        if (auto* vcam = first->GetComponent<engine::VirtualCamera>()) {
            vcam->Follow = hero;
            vcam->LookAt = hero;
        }
    }
    engine::Object* camera = CurrentCamera();
    if (camera) {
        if (auto* orbit = camera->GetComponent<engine::FreeLook>()) orbit->SetTarget(hero);
        // The rig is laid out following one hero; it follows the one chosen, or a second hero would play
        // off screen.
        if (auto* follow = camera->GetComponent<CameraFollowMine>(); follow && hero) {
            follow->CameraFollowObject = hero;
        }
        // Camera and rig are activated after their targets are set, so they do not start on a
        // previous one.
        camera->SetActive(true);
    }
    if (rig) rig->SetActive(true);
}

void GameplayHandler::ActiveLevel() {
    Levels* level = CurrentLevel();
    if (!level) return;
    if (engine::Object* root = level->CurrentLevel.Get()) root->SetActive(true);
}

void GameplayHandler::ActiveCheckPoint() {
    engine::Object* marker = CheckPoint.Get();
    // The marker is tested first so that a scene without one does not look up the level, which
    // could log an error.
    Levels* level = marker ? CurrentLevel() : nullptr;
    if (!level) return;
    if (engine::Object* at = level->CheckPointPos.Get()) PlaceAt(*marker, *at);
    marker->SetActive(true);
}

void GameplayHandler::ActiveHeartLifes() {
    // The in-level UI shows its life icons for PlayerLifes.
    LevelEvents::LivesShown.Invoke();
}

void GameplayHandler::ReSpawnPlayer() {
    if (PlayerLifes <= 0) return;
    Levels* level = CurrentLevel();
    engine::Object* hero = Hero();
    if (!level || !hero) return;
    engine::Object* at = level->PlayerPos.Get();
    // Any count above 0 leads to the first secondary point: 1 and 3 both use entry 0. If that
    // entry is missing, the start position already in `at` is kept.
    if (CheckPointCounter > 0) {
        if (!level->SecPlayerPos.empty() && level->SecPlayerPos[0]) {
            at = level->SecPlayerPos[0].Get();
        } else {
            Log().Warning("GameplayHandler: no secondary respawn point; respawning at the start");
        }
    }
    if (at) PlaceAt(*hero, *at);
    hero->SetActive(true);
    SetCanvasEnabled(PlayerControls.Get(), true);
    if (engine::Object* rig = level->LevelStaticCam.Get()) rig->SetActive(true);
    if (engine::Object* camera = CurrentCamera()) camera->SetActive(true);
    ActiveHeartLifes();
    // Deaths are ignored while isDead is set, so it is cleared last, once the hero has been moved
    // and shown.
    if (auto* body = hero->GetComponent<PlayerManager>()) body->isDead = false;
}

void GameplayHandler::DelayRespawn() {
    // The string matches the operation name registered in Describe; keep the two in step. Lives
    // are checked when the respawn runs, not when it is scheduled.
    Invoke("ReSpawnPlayer", 5);
}

void GameplayHandler::SwitchCam() {
    // Alternates between two cameras: 0 becomes 1, and 1 becomes 0 because 1 + 1 reaches 2.
    CurrentCam = CurrentCam + 1 >= 2 ? 0 : CurrentCam + 1;
    if (CurrentCam == 1 && PlayerCam.size() > 1) {
        engine::Object* hero = Hero();
        // The second camera takes the hero's position and rotation each time it is chosen, so it
        // starts from where the hero is now.
        if (engine::Object* second = PlayerCam[1].Get(); second && hero) PlaceAt(*second, *hero);
    }
    // Sets every camera's state, not just the new one's, so the previous camera goes off in the
    // same pass.
    for (std::size_t i = 0; i < PlayerCam.size(); ++i) {
        if (engine::Object* camera = PlayerCam[i].Get()) camera->SetActive(static_cast<int>(i) == CurrentCam);
    }
}

}  // namespace game
