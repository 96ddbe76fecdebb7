/*
 * One endless tween set up in Start does all the moving, so both fields must hold their values
 * before Start runs.
 */
#include "level_objects/arrow_movement.hpp"

#include "engine/object.hpp"
#include "engine/tween.hpp"

namespace game {

void ArrowMovement::Describe(engine::ClassBuilder<ArrowMovement>& c) {
    c.Field("MovePos", &ArrowMovement::MovePos).Field("TimeToMove", &ArrowMovement::TimeToMove);
}

void ArrowMovement::Start() {
    Tweens().LocalMove(Owner(), {MovePos.x, MovePos.y, 0}, TimeToMove).SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace game
