/*
 * Copies the mission, hero and camera indices on construction and applies them to the controller's
 * lists at each lookup. The lists are not copied, so a lookup sees their present entries.
 */
#include "gameplay/level_context.hpp"

#include <cstddef>
#include <vector>

#include "gameplay/gameplay_handler.hpp"
#include "state/game_manager.hpp"

namespace game {

namespace {

template <class T>
T* Entry(std::vector<T>& list, int index) {
    // Checked before the cast, which would turn -1, the camera index without a controller, into a
    // huge one. In a list of three, 2 is found and 3 gives null.
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

}  // namespace

LevelContext LevelContext::Current() {
    return LevelContext(GameplayHandler::instance.Get());
}

LevelContext::LevelContext(GameplayHandler* handler)
    : handler_(handler), manager_(GameManager::instance.Get()) {
    if (manager_) {
        mission_ = manager_->Mission;
        hero_ = manager_->PlayerSelected;
    }
    if (handler_) camera_ = handler_->CurrentCam;
}

Levels* LevelContext::Level() const {
    return handler_ ? Entry(handler_->GameLevels, mission_) : nullptr;
}

engine::Object* LevelContext::Hero() const {
    const auto* hero = handler_ ? Entry(handler_->Player, hero_) : nullptr;
    return hero ? hero->Get() : nullptr;
}

engine::Object* LevelContext::CameraInUse() const {
    const auto* camera = handler_ ? Entry(handler_->PlayerCam, camera_) : nullptr;
    return camera ? camera->Get() : nullptr;
}

}  // namespace game
