#include "level_objects/auto_destroy.hpp"

#include "level_objects/spawn_pool.hpp"

namespace game {

void AutoDestroy::OnEnable() {
    if (started_) SpawnPool::Finish(Owner(), DestroyingTime);  // shown again by its pool
}

void AutoDestroy::Start() {
    started_ = true;
    SpawnPool::Finish(Owner(), DestroyingTime);
}

}  // namespace game
