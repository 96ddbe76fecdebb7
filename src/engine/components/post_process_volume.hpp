#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

namespace engine {

// Colour grading of the picture.
struct ColorGradingSettings {
    bool Enabled = true;
    float Saturation = 0;  // -100 (grey) to 100
    static void Describe(FieldsBuilder<ColorGradingSettings>& f);
};

// The effects a volume applies, held by the volume itself: what the game changes lasts until its scene is
// loaded again, which rebuilds the volume from its layout.
class PostProcessProfile {
public:
    ColorGradingSettings& ColorGrading() { return colorGrading_; }
    const ColorGradingSettings& ColorGrading() const { return colorGrading_; }
    static void Describe(FieldsBuilder<PostProcessProfile>& f);

private:
    ColorGradingSettings colorGrading_;
};

// Post-processing over the whole view (global) or around the volume's object (local): a box of Size
// (world units, axis-aligned, centred on the object, scaled by its world scale) that applies in full
// inside and fades out linearly over BlendDistance beyond its faces. The render stage grades each camera's
// picture by the weights at the camera's position (see render/draw_list_builder.hpp).
class PostProcessVolume final : public Behaviour {
    ENGINE_BEHAVIOUR(PostProcessVolume)
public:
    static void Describe(ClassBuilder<PostProcessVolume>& c);
    PostProcessProfile& Profile() { return profile_; }
    const PostProcessProfile& Profile() const { return profile_; }

    // How much of the profile applies at a world point: 1 for a global volume and inside a local one,
    // falling to 0 at BlendDistance outside it (a blend distance of 0 is a hard edge).
    float Weight(Vec3 point) const;

    bool IsGlobal = true;
    Vec3 Size{1, 1, 1};
    float BlendDistance = 0;

private:
    PostProcessProfile profile_;
};

}  // namespace engine
