#pragma once

#include <cstdint>
#include <string>

#include "engine/behaviour.hpp"
#include "engine/handle.hpp"

namespace engine {

class Animator;
class MeshRenderer;
struct Model;

// Keeps its object on a joint of a skinned mesh: caps on the hero's head, a weapon in a hand. Every
// LateUpdate, which comes after the animation step, the object takes the world place, turn and scale that
// the last pose gives joint `Joint` as `Skin` draws it (Skin's object times the joint's model matrix), so
// what hangs below it moves with the joint in the same frame's picture. The pose is the one of the first
// Animator on Skin's object or above it. Without a pose (no animator, no skinned model) the object stays
// where it is; a joint the model lacks is a warning, once. Allocates nothing once it has found its joint.
class JointSocket final : public Behaviour {
    ENGINE_BEHAVIOUR(JointSocket)
public:
    static void Describe(ClassBuilder<JointSocket>& c);
    void LateUpdate() override;

    // Moves the object to the joint now (LateUpdate does it every frame); false when there is no pose.
    bool Follow();

    Ref<MeshRenderer> Skin;  // the renderer the animator poses
    std::string Joint;       // e.g. "Head"

private:
    Ref<Animator> animator_;
    const MeshRenderer* animatorSkin_ = nullptr;  // the skin animator_ was found for
    const Model* boundModel_ = nullptr;           // the model joint_ was looked up in
    std::string boundJoint_;
    int joint_ = -1;
    bool warned_ = false;
};

}  // namespace engine
