/*
 * Registers the volume's layout fields and computes how strongly its profile applies at a world
 * point, from the point's distance to a box around the owner.
 */
#include "engine/components/post_process_volume.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"

namespace engine {

void ColorGradingSettings::Describe(FieldsBuilder<ColorGradingSettings>& f) {
    f.Field("Enabled", &ColorGradingSettings::Enabled).Field("Saturation", &ColorGradingSettings::Saturation);
}

void PostProcessProfile::Describe(FieldsBuilder<PostProcessProfile>& f) {
    f.Field("ColorGrading", &PostProcessProfile::colorGrading_);
}

void PostProcessVolume::Describe(ClassBuilder<PostProcessVolume>& c) {
    c.Field("IsGlobal", &PostProcessVolume::IsGlobal)
        .Field("Size", &PostProcessVolume::Size)
        .Field("BlendDistance", &PostProcessVolume::BlendDistance)
        .Field("Profile", &PostProcessVolume::profile_);
}

float PostProcessVolume::Weight(Vec3 point) const {
    if (IsGlobal) return 1;
    const Object& o = Owner();
    // The absolute values keep the half extents from going negative when Size or the world scale
    // is negative.
    const Vec3 half = glm::abs(Size) * (0.5f * std::fabs(o.WorldScale()));
    // Distance from the point to the box (0 inside it).
    const Vec3 outside = glm::max(glm::abs(point - o.Position()) - half, Vec3(0));
    const float distance = glm::length(outside);
    if (distance <= 0) return 1;
    // A negative or NaN blend distance from a layout is a hard edge.
    if (!(BlendDistance > 0)) return 0;
    // Linear fade: with BlendDistance 4, a point 3 units beyond a face gets 1 - 3/4 = 0.25, and
    // one 5 units out is clamped to 0.
    return std::clamp(1 - distance / BlendDistance, 0.0f, 1.0f);
}

}  // namespace engine
