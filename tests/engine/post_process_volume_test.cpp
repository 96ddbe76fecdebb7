/*
 * Loads small scene layouts and checks how a volume's colour grading reaches the camera's picture.
 * The first fixture looks at the profile itself: what the layout sets, what stays at its default
 * and how long a change made in play lasts. The second places a box-shaped volume, tests its
 * weight at single points, then reads the grade from the last drawn frame. A scene has to be
 * loaded before a volume is looked up, and a frame run before the picture shows a change.
 */
#include "engine/components/post_process_volume.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/components/camera.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class PostProcessVolumeTest : public testing_support::ContentFixture {
protected:
    PostProcessVolumeTest() {
        // Plain has no fields at all, to show the defaults next to a volume with a saturation of
        // its own.
        content.Scene("Level",
                      R"({"objects": [{"name": "PostProcessing", "components": [{"type": "PostProcessVolume",
            "fields": {"Profile": {"ColorGrading": {"Saturation": 20}}}}]},
            {"name": "Plain", "components": [{"type": "PostProcessVolume"}]}]})");
    }
    // Gives a reference into the live volume, so a write through it changes the profile. Look it
    // up anew after a reload.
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
    // The layout's value again, not the -100 written in play.
    EXPECT_EQ(Grading("PostProcessing").Saturation, 20);
}

// A local volume: a box 4 x 2 x 6 at (10, 0, 0), scaled by 2 (so 8 x 4 x 12), fading over 4 units.
class LocalVolumeTest : public testing_support::ContentFixture {
protected:
    LocalVolumeTest() {
        // Half sizes after scaling are 4, 2 and 6, so the box spans x from 6 to 14, y from -2 to 2
        // and z from -6 to 6. The blend distance is not scaled.
        content.Scene("Level", R"({"objects": [
            {"name": "Camera", "components": [{"type": "Camera"}]},
            {"name": "Finish", "position": [10, 0, 0], "scale": 2, "components": [{"type": "PostProcessVolume",
                "fields": {"IsGlobal": false, "Size": [4, 2, 6], "BlendDistance": 4,
                           "Profile": {"ColorGrading": {"Saturation": -80}}}}]}]})");
    }
    engine::PostProcessVolume& Volume() {
        return *engine.Find("Finish")->GetComponent<engine::PostProcessVolume>();
    }
    // Shows the last frame drawn, so run a frame between a change and reading it.
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
};

TEST_F(LocalVolumeTest, TheWeightIsFullInsideHalfAtHalfTheBlendDistanceAndNoneBeyond) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    struct Case {
        const char* What;
        engine::Vec3 Point;
        float Weight;
    };
    // The weight is 1 less a quarter of the distance to the nearest point of the box. (16, 0, 8)
    // is 2 off in x and 2 in z, so the distance is 2.83 and the weight 0.29.
    const Case cases[] = {
        {"at the centre", {10, 0, 0}, 1},
        {"inside, near a corner", {13.9f, 1.9f, -5.9f}, 1},
        {"on a face", {14, 0, 0}, 1},
        {"half the blend distance beyond a face", {16, 0, 0}, 0.5f},
        {"half the blend distance below", {10, -4, 0}, 0.5f},
        {"a quarter beyond along z", {10, 0, 7}, 0.75f},
        {"beyond an edge, 2 units each way", {16, 0, 8}, 1 - std::sqrt(8.0f) / 4},
        {"at the blend distance", {18, 0, 0}, 0},
        {"far away", {-50, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_NEAR(Volume().Weight(c.Point), c.Weight, 1e-5f);
    }
    Volume().BlendDistance = 0;  // a hard edge
    EXPECT_EQ(Volume().Weight({14, 0, 0}), 1);
    EXPECT_EQ(Volume().Weight({14.01f, 0, 0}), 0);
    Volume().BlendDistance = -3;  // nonsense from a layout: a hard edge too
    // 1 unit outside: a plain 1 - 1 / -3 would give more than full weight here.
    EXPECT_EQ(Volume().Weight({15, 0, 0}), 0);
    Volume().IsGlobal = true;
    // A global volume ignores its box; the same point had weight 0 while it was local.
    EXPECT_EQ(Volume().Weight({-50, 0, 0}), 1);
}

TEST_F(LocalVolumeTest, TheCameraPictureIsGradedByItsWeightAtTheCamera) {
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    engine::Object& camera = *engine.Find("Camera");
    struct Case {
        const char* What;
        engine::Vec3 Camera;
        bool Enabled;
        float Saturation;
    };
    // The saturation is scaled by the weight, so half of -80 is -40; at weight 0 grading is off
    // altogether.
    const Case cases[] = {
        {"inside", {10, 1, 2}, true, -80},
        {"at half the blend distance", {16, 0, 0}, true, -40},
        {"outside", {30, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        camera.SetPosition(c.Camera);
        Frame();
        ASSERT_EQ(Drawn().Cameras.size(), 1u);
        EXPECT_EQ(Drawn().Cameras[0].Grade.Enabled, c.Enabled);
        EXPECT_NEAR(Drawn().Cameras[0].Grade.Saturation, c.Saturation, 1e-4f);
    }
}

TEST_F(LocalVolumeTest, ALocalVolumeBlendsOverTheGlobalOneAndADisabledGradingCountsForNothing) {
    // Takes the place of the fixture's layout of the same name, so it must come before the load.
    content.Scene("Level", R"({"objects": [
        {"name": "Camera", "position": [16, 0, 0], "components": [{"type": "Camera"}]},
        {"name": "World", "components": [{"type": "PostProcessVolume",
            "fields": {"Profile": {"ColorGrading": {"Saturation": 20}}}}]},
        {"name": "Finish", "position": [10, 0, 0], "scale": 2, "components": [{"type": "PostProcessVolume",
            "fields": {"IsGlobal": false, "Size": [4, 2, 6], "BlendDistance": 4,
                       "Profile": {"ColorGrading": {"Saturation": -80}}}}]}]})");
    ASSERT_TRUE(engine.LoadSceneNow("Level"));
    Frame();
    ASSERT_EQ(Drawn().Cameras.size(), 1u);
    EXPECT_TRUE(Drawn().Cameras[0].Grade.Enabled);
    // A weight of 0.5 blends and does not add: 20 plus half of -80 would give -20.
    EXPECT_NEAR(Drawn().Cameras[0].Grade.Saturation, -30, 1e-4f);  // halfway from 20 to -80
    Volume().Profile().ColorGrading().Enabled = false;
    Frame();
    // With its grading off the local volume drops out, and the global 20 is left whole, not
    // halved.
    EXPECT_NEAR(Drawn().Cameras[0].Grade.Saturation, 20, 1e-4f);
}

}  // namespace
