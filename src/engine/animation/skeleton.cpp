/*
 * Turns skeletal clips into the matrices that skin a mesh. A clip is sampled into a pose of
 * joint-local transforms, two such poses can be blended, and one pass over the skeleton then makes
 * model-space and skinning matrices of the result. Callers own the pose and matrix buffers and
 * pass them in as spans. Rotations travel through sampling as x, y, z, w vectors and become
 * quaternions when written to the pose.
 */
#include "engine/animation/skeleton.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

int Skeleton::Find(std::string_view jointName) const {
    for (std::size_t i = 0; i < JointNames.size(); ++i) {
        if (JointNames[i] == jointName) return static_cast<int>(i);
    }
    return -1;
}

namespace {

Quat ToQuat(const Vec4& v) {
    // Keys store w last, whereas the quaternion constructor takes it first.
    return Quat(v.w, v.x, v.y, v.z);
}

Quat Nlerp(Quat a, Quat b, float t) {
    // q and -q are the same rotation, so flipping one when the dot product is negative takes the
    // shorter way round.
    if (glm::dot(a, b) < 0) b = -b;
    const Quat q = a * (1 - t) + b * t;
    const float length = glm::length(q);
    return length > 0 ? q / length : kIdentity;
}

// Cubic Hermite spline between keys k and k + 1 (glTF's CUBICSPLINE: in-tangent, value, out-tangent).
Vec4 Hermite(const ClipChannel& c, std::size_t k, float t, float dt) {
    // Three values per key put key 1 at indices 3 to 5, with its value at 4. Tangents are per
    // second while t runs from 0 to 1 between the keys, hence the factor dt.
    const Vec4& p0 = c.Values[k * 3 + 1];
    const Vec4 m0 = c.Values[k * 3 + 2] * dt;
    const Vec4& p1 = c.Values[(k + 1) * 3 + 1];
    const Vec4 m1 = c.Values[(k + 1) * 3] * dt;
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
}

Vec4 SampleChannel(const ClipChannel& c, float time, bool& isQuat) {
    isQuat = c.Path == ClipPath::Rotation;
    const bool cubic = c.Interpolation == ClipInterpolation::CubicSpline;
    const auto value = [&](std::size_t k) { return c.Values[cubic ? k * 3 + 1 : k]; };
    const std::size_t n = c.Times.size();
    if (time <= c.Times.front()) return value(0);
    if (time >= c.Times.back()) return value(n - 1);
    // upper_bound finds the first key after time, so k is the last one at or before it: with keys
    // at 0, 1 and 3 and time 2, k is 1, dt is 2 and t is 0.5. The two returns above ensure that
    // key k + 1 exists.
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(c.Times.begin(), c.Times.end(), time) - c.Times.begin()) -
        1;
    const float dt = c.Times[k + 1] - c.Times[k];
    const float t = dt > 0 ? (time - c.Times[k]) / dt : 0;
    switch (c.Interpolation) {
        case ClipInterpolation::Step:
            return value(k);
        case ClipInterpolation::CubicSpline: {
            Vec4 v = Hermite(c, k, t, dt);
            if (isQuat) {
                const float length = glm::length(v);
                // The spline works on each component by itself and does not keep unit length.
                v = length > 0 ? v / length : Vec4(0, 0, 0, 1);
            }
            return v;
        }
        case ClipInterpolation::Linear:
            break;
    }
    if (isQuat) {  // glTF's linear rotation keys are spherical
        const Quat a = ToQuat(value(k));
        Quat b = ToQuat(value(k + 1));
        if (glm::dot(a, b) < 0) b = -b;
        const Quat q = glm::normalize(glm::slerp(a, b, t));
        return Vec4(q.x, q.y, q.z, q.w);
    }
    return glm::mix(value(k), value(k + 1), t);
}

}  // namespace

void SkeletalClip::Sample(float time, std::span<JointTransform> pose) const {
    time = std::clamp(time, 0.0f, Duration);
    for (const ClipChannel& c : Channels) {
        // A negative joint index becomes a huge unsigned number, so this test skips it too.
        if (c.Times.empty() || static_cast<std::size_t>(c.Joint) >= pose.size()) continue;
        bool isQuat = false;
        const Vec4 v = SampleChannel(c, time, isQuat);
        JointTransform& j = pose[static_cast<std::size_t>(c.Joint)];
        switch (c.Path) {
            case ClipPath::Translation:
                j.Translation = Vec3(v);
                break;
            case ClipPath::Rotation:
                j.Rotation = ToQuat(v);
                break;
            case ClipPath::Scale:
                j.Scale = Vec3(v);
                break;
        }
    }
}

JointTransform Blend(const JointTransform& a, const JointTransform& b, float weight) {
    const float w = std::clamp(weight, 0.0f, 1.0f);
    return {glm::mix(a.Translation, b.Translation, w), Nlerp(a.Rotation, b.Rotation, w),
            glm::mix(a.Scale, b.Scale, w)};
}

glm::mat4 ToMatrix(const JointTransform& joint) {
    // Applied from right to left: scale, then rotation, then translation.
    return glm::translate(glm::mat4(1), joint.Translation) * glm::mat4_cast(joint.Rotation) *
           glm::scale(glm::mat4(1), joint.Scale);
}

host::Mat4 ToHost(const glm::mat4& m) {
    host::Mat4 out;
    std::memcpy(out.M.data(), glm::value_ptr(m), sizeof(float) * 16);  // both column-major
    return out;
}

void SkinMatrices(const Skeleton& skeleton, std::span<const JointTransform> local,
                  std::span<glm::mat4> models, std::span<host::Mat4> out) {
    const std::size_t n = std::min({skeleton.Count(), local.size(), models.size(), out.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const int parent = skeleton.Parents[i];
        // Parents come before their children, so the parent's matrix was already written in this
        // pass.
        const glm::mat4 above =
            parent < 0 ? skeleton.RootParent[i] : models[static_cast<std::size_t>(parent)];
        models[i] = above * ToMatrix(local[i]);
        out[i] = ToHost(models[i] * skeleton.InverseBind[i]);
    }
}

}  // namespace engine
