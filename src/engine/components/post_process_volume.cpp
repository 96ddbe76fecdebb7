#include "engine/components/post_process_volume.hpp"

namespace engine {

void ColorGradingSettings::Describe(FieldsBuilder<ColorGradingSettings>& f) {
    f.Field("Enabled", &ColorGradingSettings::Enabled).Field("Saturation", &ColorGradingSettings::Saturation);
}

void PostProcessProfile::Describe(FieldsBuilder<PostProcessProfile>& f) {
    f.Field("ColorGrading", &PostProcessProfile::colorGrading_);
}

void PostProcessVolume::Describe(ClassBuilder<PostProcessVolume>& c) {
    c.Field("IsGlobal", &PostProcessVolume::IsGlobal).Field("Profile", &PostProcessVolume::profile_);
}

}  // namespace engine
