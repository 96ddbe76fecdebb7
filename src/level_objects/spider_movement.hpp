#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "engine/tween.hpp"

namespace game {

// A creature that travels between its laid-out local position and `destination` on an endless tween.
class SpiderMovement final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(SpiderMovement)
public:
    static void Describe(engine::ClassBuilder<SpiderMovement>& c);
    void Start() override;

    engine::Vec3 destination{0, 0, 0};  // local position at the end of a leg
    engine::Vec3 RotPos{0, 0, 0};       // local Euler angles of the turn at the end of the path
    engine::Vec3 OriginalRot{0, 0, 0};
    float Timetoreach = 0;  // seconds per leg
    engine::LoopType Loop = engine::LoopType::Restart;
    bool NeedRot = false;
};

}  // namespace game
