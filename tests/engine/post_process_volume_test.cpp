#include "engine/components/post_process_volume.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class PostProcessVolumeTest : public testing_support::ContentFixture {
protected:
    PostProcessVolumeTest() {
        content.Scene("Level",
                      R"({"objects": [{"name": "PostProcessing", "components": [{"type": "PostProcessVolume",
            "fields": {"Profile": {"ColorGrading": {"Saturation": 20}}}}]},
            {"name": "Plain", "components": [{"type": "PostProcessVolume"}]}]})");
    }
    engine::ColorGradingSettings& Grading(const char* object) {
        return engine.Find(object)->GetComponent<engine::PostProcessVolume>()->Profile().ColorGrading();
    }
};

TEST_F(PostProcessVolumeTest, TheLayoutSetsTheSaturationAndLeavesItAtZeroOtherwise) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    EXPECT_EQ(Grading("PostProcessing").Saturation, 20);
    EXPECT_TRUE(Grading("PostProcessing").Enabled);
    EXPECT_EQ(Grading("Plain").Saturation, 0);
    EXPECT_TRUE(engine.Find("Plain")->GetComponent<engine::PostProcessVolume>()->IsGlobal);
}

TEST_F(PostProcessVolumeTest, AChangedProfileLastsUntilTheSceneIsLoadedAgain) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    engine::ColorGradingSettings& grading = Grading("PostProcessing");
    grading.Saturation = -100;
    EXPECT_EQ(Grading("PostProcessing").Saturation, -100);  // the volume's own profile, not a copy
    EXPECT_EQ(Grading("Plain").Saturation, 0);
    Run(1);
    EXPECT_EQ(Grading("PostProcessing").Saturation, -100);
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    EXPECT_EQ(Grading("PostProcessing").Saturation, 20);
}

}  // namespace
