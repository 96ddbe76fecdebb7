#pragma once

namespace engine {
class Object;
}

namespace game {

class GameplayHandler;
class GameManager;
struct Levels;

// The running level as the behaviours of the gameplay scene see it: its controller, "the current level"
// (the entry of GameplayHandler.GameLevels at GameManager.Mission), "the chosen hero" (the entry of
// Player at GameManager.PlayerSelected) and "the camera in use" (the entry of PlayerCam at CurrentCam).
// The one place where those indices are read and checked: each lookup is null when the gameplay scene,
// the game manager or the layout's entry is missing, and the caller says what it could not do.
// A context is a snapshot of the indices: take a new one after changing Mission, the hero or CurrentCam.
class LevelContext {
public:
    // The loaded gameplay scene's (GameplayHandler.instance) and the run's game manager.
    static LevelContext Current();
    // That level controller's, with the run's game manager.
    explicit LevelContext(GameplayHandler* handler);

    GameplayHandler* Handler() const { return handler_; }
    GameManager* Manager() const { return manager_; }
    int Mission() const { return mission_; }     // 0 without a game manager
    int HeroIndex() const { return hero_; }      // 0 without a game manager
    int CameraIndex() const { return camera_; }  // GameplayHandler.CurrentCam; -1 without a controller

    Levels* Level() const;
    engine::Object* Hero() const;
    engine::Object* CameraInUse() const;

private:
    GameplayHandler* handler_ = nullptr;
    GameManager* manager_ = nullptr;
    int mission_ = 0;
    int hero_ = 0;
    int camera_ = -1;
};

}  // namespace game
