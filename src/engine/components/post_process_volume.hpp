#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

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

// Post-processing over the whole view (global) or inside the volume's bounds. Nothing is drawn yet; the
// desktop renderer reads the profile of the enabled volumes.
class PostProcessVolume final : public Behaviour {
    ENGINE_BEHAVIOUR(PostProcessVolume)
public:
    static void Describe(ClassBuilder<PostProcessVolume>& c);
    PostProcessProfile& Profile() { return profile_; }
    const PostProcessProfile& Profile() const { return profile_; }

    bool IsGlobal = true;

private:
    PostProcessProfile profile_;
};

}  // namespace engine
