/*
 * Puts the object where an animated joint is drawn, once per LateUpdate. Follow goes from skin to
 * animator to pose to joint index, then splits the joint's matrix into place, turn and scale. The
 * animator and index are kept between calls and looked up again when the skin, model or joint name
 * changes.
 */
#include "engine/animation/joint_socket.hpp"

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/object.hpp"

namespace engine {

void JointSocket::Describe(ClassBuilder<JointSocket>& c) {
    c.Field("Skin", &JointSocket::Skin).Field("Joint", &JointSocket::Joint);
}

void JointSocket::LateUpdate() {
    Follow();
}

bool JointSocket::Follow() {
    MeshRenderer* skin = Skin.Get();
    if (!skin) return false;
    // A new skin or a lost animator gives null here, which starts the search below again.
    Animator* animator = skin == animatorSkin_ ? animator_.Get() : nullptr;
    if (!animator) {
        animatorSkin_ = skin;
        for (Object* o = &skin->Owner(); o && !animator; o = o->Parent())
            animator = o->GetComponent<Animator>();
        animator_ = animator;
        if (!animator) return false;
    }
    const Model* model = animator->GetModel().get();
    const std::span<const glm::mat4> joints = animator->JointMatrices();
    if (!model || joints.empty()) return false;
    if (model != boundModel_ || Joint != boundJoint_) {
        boundModel_ = model;
        boundJoint_ = Joint;
        joint_ = model->Skeleton.Find(Joint);
        if (joint_ < 0 && !warned_) {
            warned_ = true;
            Log().Warning("JointSocket of '" + Owner().Path() + "': model \"" + model->Name +
                          "\" has no joint \"" + Joint + "\"");
        }
    }
    if (joint_ < 0 || static_cast<std::size_t>(joint_) >= joints.size()) return false;

    const glm::mat4& m = joints[static_cast<std::size_t>(joint_)];
    const Object& body = skin->Owner();
    const Vec3 axisX(m[0]), axisY(m[1]), axisZ(m[2]);
    const float scale = glm::length(axisX);
    // Written as a negation so that NaN is refused along with zero.
    if (!(scale > 0)) return false;
    // quat_cast needs unit axes; scale left in them would distort the turn.
    const glm::mat3 turn(axisX / scale, axisY / glm::length(axisY), axisZ / glm::length(axisZ));
    Object& self = Owner();
    self.SetPositionAndRotation(body.TransformPoint(Vec3(m[3])), body.Rotation() * glm::quat_cast(turn));
    const float parentScale = self.Parent() ? self.Parent()->WorldScale() : 1.0f;
    const float worldScale = body.WorldScale() * scale;
    // With a parent of scale 4, a body of 2 and a joint of 0.5, the local scale is 1 / 4 = 0.25.
    if (parentScale != 0 && self.LocalScale() != worldScale / parentScale)
        self.SetLocalScale(worldScale / parentScale);
    return true;
}

}  // namespace engine
