#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "host/render_data.hpp"

namespace engine {

// One joint's place relative to its parent (or, for a root, relative to RootParent).
struct JointTransform {
    Vec3 Translation{0, 0, 0};
    Quat Rotation = kIdentity;
    Vec3 Scale{1, 1, 1};
};

// The joints of a model's skin in the game's space, parents before their children, in the same order
// as the skinned meshes' joint indices and host::MeshData::InverseBindMatrices.
struct Skeleton {
    std::vector<std::string> JointNames;
    std::vector<int> Parents;          // -1 for a root
    std::vector<JointTransform> Rest;  // the pose the model was saved in
    std::vector<glm::mat4> InverseBind;
    // Model-space matrix of the nodes above each root joint that are not joints themselves (an armature
    // node's own transform); identity for the other joints.
    std::vector<glm::mat4> RootParent;

    std::size_t Count() const { return Parents.size(); }
    int Find(std::string_view jointName) const;  // -1 when there is none
};

enum class ClipPath : std::uint8_t { Translation, Rotation, Scale };
enum class ClipInterpolation : std::uint8_t { Linear, Step, CubicSpline };

// The keys of one property of one joint. Values hold xyz (w unused) for translation and scale, and a
// quaternion as x, y, z, w for rotation; a cubic spline holds three values per key: in-tangent, value,
// out-tangent.
struct ClipChannel {
    int Joint = 0;
    ClipPath Path = ClipPath::Translation;
    ClipInterpolation Interpolation = ClipInterpolation::Linear;
    std::vector<float> Times;  // seconds, rising
    std::vector<Vec4> Values;
};

// A skeletal clip of a model: what its joints do over Duration seconds.
struct SkeletalClip {
    std::string Name;
    float Duration = 0;
    std::vector<ClipChannel> Channels;

    // Writes the clip's pose at `time` (clamped to 0..Duration) into `pose`, one entry per joint of the
    // skeleton; joints the clip does not animate keep what `pose` held. Allocates nothing.
    void Sample(float time, std::span<JointTransform> pose) const;
};

// The blend of two poses, `weight` 0 giving `a` and 1 giving `b`: rotations normalised-linear along the
// short arc, as pose blending commonly is (exact at the ends and the midpoint, cheap in between).
JointTransform Blend(const JointTransform& a, const JointTransform& b, float weight);

glm::mat4 ToMatrix(const JointTransform& joint);
host::Mat4 ToHost(const glm::mat4& m);

// The skinning matrices of a local pose: for each joint, its model-space matrix times its inverse bind
// matrix. `models` is scratch space of the skeleton's size. Allocates nothing.
void SkinMatrices(const Skeleton& skeleton, std::span<const JointTransform> local,
                  std::span<glm::mat4> models, std::span<host::Mat4> out);

}  // namespace engine
