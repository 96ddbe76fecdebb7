#include "level_objects/auto_destroy.hpp"

#include "engine/engine.hpp"

namespace game {

void AutoDestroy::Start() {
    GetEngine().Destroy(Owner(), DestroyingTime);
}

}  // namespace game
