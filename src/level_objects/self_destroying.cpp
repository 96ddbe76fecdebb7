#include "level_objects/self_destroying.hpp"

#include "level_objects/spawn_pool.hpp"

namespace game {

namespace {
constexpr float kLifetime = 2;
}

void SelfDestroying::OnEnable() {
    if (started_) SpawnPool::Finish(Owner(), kLifetime);  // shown again by its pool
}

void SelfDestroying::Start() {
    started_ = true;
    SpawnPool::Finish(Owner(), kLifetime);
}

}  // namespace game
