/*
 * Checks that a surface's texture offset equals the real time since startup times its speeds, so
 * it depends neither on the time scale nor on when the surface first appeared. The fixture lays
 * out a visible surface and a hidden one with the same speeds, 0.5 and -0.25, and the tests read
 * the offsets from their materials.
 */
#include "level_objects/texture_scrolling.hpp"

#include <gtest/gtest.h>

#include "engine/components/mesh_renderer.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

class TextureScrollingTest : public level_objects_test::LevelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLevel(R"([
            {"name": "Lava", "tag": "Lava", "components": [
                {"type": "MeshRenderer",
                 "fields": {"Mesh": "Plane", "Material": {"Texture": "textures/lava.png"}}},
                {"type": "textureScrolling", "fields": {"offSetX": 0.5, "offSetY": -0.25}}]},
            {"name": "LaterLava", "active": false, "components": [
                {"type": "MeshRenderer", "fields": {"Mesh": "Plane"}},
                {"type": "textureScrolling", "fields": {"offSetX": 0.5, "offSetY": -0.25}}]}])"));
    }
    engine::Vec2 Offset(const char* path) {
        return At(path)->GetComponent<engine::MeshRenderer>()->Material().MainTextureOffset;
    }
    void ExpectOffsetAtRealTime(const char* path) {
        // Multiplied as a double and narrowed last, so the expected value does not pick up extra
        // rounding.
        const double r = engine.GetTime().RealtimeSinceStartup;
        EXPECT_FLOAT_EQ(Offset(path).x, static_cast<float>(r * 0.5));
        EXPECT_FLOAT_EQ(Offset(path).y, static_cast<float>(r * -0.25));
    }
};

TEST_F(TextureScrollingTest, TheOffsetIsRealTimeTimesTheSpeed) {
    Run(1.0);
    EXPECT_FLOAT_EQ(Offset("Lava").x, 0.5f);
    EXPECT_FLOAT_EQ(Offset("Lava").y, -0.25f);
    Run(3.0);
    ExpectOffsetAtRealTime("Lava");
    // Four seconds have passed in total, and 4 x 0.5 is 2, so the offset is not wrapped back at 1.
    EXPECT_FLOAT_EQ(Offset("Lava").x, 2.0f);
}

TEST_F(TextureScrollingTest, ScrollsOnWhilePaused) {
    Run(1.0);
    engine.SetTimeScale(0);
    Run(2.0);
    // One second running and two paused make 3 real seconds: 3 x 0.5 is 1.5 and 3 x -0.25 is
    // -0.75.
    EXPECT_FLOAT_EQ(Offset("Lava").x, 1.5f);
    EXPECT_FLOAT_EQ(Offset("Lava").y, -0.75f);
    EXPECT_EQ(engine.GetTime().Time, 1.0) << "scaled time stood still meanwhile";
}

TEST_F(TextureScrollingTest, SurfacesWithTheSameSpeedsScrollInStep) {
    Run(2.0);
    // This surface lay hidden for two seconds. Its first frame must put it at the offset for the
    // whole real time, about 1.06 in x, not at the start.
    At("LaterLava")->SetActive(true);
    Frame();
    ExpectOffsetAtRealTime("LaterLava");
    EXPECT_EQ(Offset("LaterLava"), Offset("Lava"));
}

TEST_F(TextureScrollingTest, WithoutAMeshRendererItSaysSo) {
    ASSERT_TRUE(LoadLevel(R"([{"name": "Water", "components": [{"type": "textureScrolling"}]}])"));
    Frame();
    EXPECT_TRUE(Logged("textureScrolling: Water has no MeshRenderer"));
}

}  // namespace
