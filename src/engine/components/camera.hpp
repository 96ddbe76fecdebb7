#pragma once

#include <cmath>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/physics/ray.hpp"

namespace engine {

// A camera drawing the scene from its object; the render stage draws the active, enabled ones by Depth,
// the lowest first. The first clears the screen to its Background; the ones after it clear only depth, so
// they draw over it.
class Camera final : public Behaviour {
    ENGINE_BEHAVIOUR(Camera)
public:
    static void Describe(ClassBuilder<Camera>& c) {
        c.Field("FieldOfView", &Camera::FieldOfView)
            .Field("Near", &Camera::Near)
            .Field("Far", &Camera::Far)
            .Field("Depth", &Camera::Depth)
            .Field("Aspect", &Camera::Aspect)
            .Field("Background", &Camera::Background);
    }
    float FieldOfView = 60;  // vertical, degrees
    float Near = 0.3f;
    float Far = 1000;
    int Depth = 0;
    float Aspect = 16.0f / 9;  // width over height of the view; the render stage sets the screen's
    Color Background{0.19f, 0.30f, 0.47f, 1};

    // The ray from the near plane through a point of the view: (0, 0) bottom left, (1, 1) top right, looking
    // along the camera object's forward axis.
    Ray ViewportPointToRay(Vec2 viewport) const {
        const float halfHeight = std::tan(glm::radians(FieldOfView) * 0.5f);
        const Vec3 local{(viewport.x * 2 - 1) * halfHeight * Aspect, (viewport.y * 2 - 1) * halfHeight, 1};
        const Object& o = Owner();
        const Quat rotation = o.Rotation();
        return {o.Position() + rotation * (local * Near), glm::normalize(rotation * local)};
    }
};

// A virtual camera of a camera rig: it follows one object and looks at another.
class VirtualCamera final : public Behaviour {
    ENGINE_BEHAVIOUR(VirtualCamera)
public:
    static void Describe(ClassBuilder<VirtualCamera>& c) {
        c.Field("Follow", &VirtualCamera::Follow).Field("LookAt", &VirtualCamera::LookAt);
    }
    Ref<Object> Follow;
    Ref<Object> LookAt;
};

// A free-look orbit rig around a target.
class FreeLook final : public Behaviour {
    ENGINE_BEHAVIOUR(FreeLook)
public:
    static void Describe(ClassBuilder<FreeLook>& c) {
        c.Field("Follow", &FreeLook::Follow).Field("LookAt", &FreeLook::LookAt);
    }
    void SetTarget(Object* target) {
        Follow = target;
        LookAt = target;
    }
    Ref<Object> Follow;
    Ref<Object> LookAt;
};

}  // namespace engine
