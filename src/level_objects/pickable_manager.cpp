#include "level_objects/pickable_manager.hpp"

#include "engine/object.hpp"
#include "engine/tween.hpp"

namespace game {

void PickableManager::Start() {
    if (!GoldenCoin) return;
    // The target is reached the short way, so the swing is as wide as the laid-out turn away from it.
    Tweens()
        .Rotate(Owner(), {0, -360, 0}, 2)
        .SetLoops(-1, engine::LoopType::Yoyo)
        .SetEase(engine::Ease::Linear);
}

}  // namespace game
