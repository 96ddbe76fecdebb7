#include <string>

#include <gtest/gtest.h>

#include "engine/components/camera.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "support/engine_fixture.hpp"

// The test level from its own layout and prefabs, as the render stage draws it: its objects dressed, its
// colours kept until the hero comes up to the finish.
namespace {

class TestLevelLookTest : public testing_support::GameFixture {
protected:
    // Loads the level and plays it as the player would: the opening slide, the cinematic skipped, the
    // closing slide; then the player camera is drawn.
    bool StartPlay() {
        if (!engine.LoadSceneNow("GameplayTest")) return false;
        Run(0.75);
        game::GameplayHandler* level = game::GameplayHandler::instance.Get();
        if (!level) return false;
        level->DisActiveCinematic();
        for (int frame = 0; frame < 80 && !LensPass(); ++frame) Frame();
        return LensPass() != nullptr;
    }
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
    const engine::MeshRenderer* Look(const std::string& path) {
        engine::Object* o = engine.Find(path);
        return o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
    }
    // The follow camera's pass in the last frame, or null.
    const host::CameraPass* LensPass() {
        const engine::Object* lens = engine.Find("MainCamera/Lens", true);
        const void* camera = lens ? lens->GetComponent<engine::Camera>() : nullptr;
        for (const host::CameraPass& pass : Drawn().Cameras) {
            if (pass.Source == camera) return &pass;
        }
        return nullptr;
    }
    // The grade of the follow camera's picture in the last frame; fails when it was not drawn.
    host::ColorGrade Grade() {
        const host::CameraPass* pass = LensPass();
        EXPECT_NE(pass, nullptr);
        return pass ? pass->Grade : host::ColorGrade{};
    }
};

TEST_F(TestLevelLookTest, TheLevelsObjectsAreDrawnWithTheirTexturesAndTheirColliderSizes) {
    ASSERT_TRUE(StartPlay());
    struct Case {
        float HeroX;  // where the hero stands on the first stretch, facing the camera's way
        const char* Path;
        const char* Texture;  // or null for a plain colour
    };
    const Case cases[] = {
        {0, "Levels/Level0/Course/Ground/Look", "textures/checker.png"},
        {0, "Levels/Level0/Course/Spikes/Look", "textures/hazard.png"},
        {0, "Levels/Level0/Course/Coin1/Look", nullptr},
        {0, "Levels/Level0/Course/MidCheckPoint/LookBar", nullptr},
        {12, "Levels/Level0/Course/Lava/Look", "textures/lava.png"},
        {12, "Levels/Level0/Course/Crate2/Look", nullptr},
    };
    engine::Object* hero = engine.Find("Heroes/Zemko");
    ASSERT_NE(hero, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        hero->SetPosition({c.HeroX, 0.08f, 0});
        Run(0.5);
        const engine::MeshRenderer* look = Look(c.Path);
        ASSERT_NE(look, nullptr);
        const host::MeshDraw* draw = host.Renderer.MeshOf(look);
        ASSERT_NE(draw, nullptr) << "in view";
        EXPECT_EQ(draw->Texture != nullptr, c.Texture != nullptr);
        if (c.Texture) {
            EXPECT_EQ(look->Material().Texture, c.Texture);
        }
    }
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, ""), 0u) << "every mesh and texture found";

    // What is drawn is what the hero touches: each box the size of its object's collider.
    for (const char* path : {"Levels/Level0/Course/Ground", "Levels/Level0/Course/Ledge",
                             "Levels/Level0/Course/Lava", "Levels/Level0/Course/Spikes"}) {
        SCOPED_TRACE(path);
        const host::MeshDraw* draw = host.Renderer.MeshOf(Look(std::string(path) + "/Look"));
        ASSERT_NE(draw, nullptr);
        const auto* box = engine.Find(path)->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(draw->Mesh->BoundsMax.X - draw->Mesh->BoundsMin.X, box->Size.x, 1e-4);
        EXPECT_NEAR(draw->Mesh->BoundsMax.Y - draw->Mesh->BoundsMin.Y, box->Size.y, 1e-4);
        EXPECT_NEAR(draw->Mesh->BoundsMax.Z - draw->Mesh->BoundsMin.Z, box->Size.z, 1e-4);
    }
}

TEST_F(TestLevelLookTest, TheFirstSecondsKeepTheirColourAndTheFinishIsDrawnDrained) {
    ASSERT_TRUE(StartPlay());
    const engine::ColorGradingSettings& grading =
        engine.Find("PostProcessing")->GetComponent<engine::PostProcessVolume>()->Profile().ColorGrading();
    for (int frame = 0; frame < 24; ++frame) {  // three seconds
        Frame();
        SCOPED_TRACE(frame);
        const host::ColorGrade grade = Grade();
        EXPECT_TRUE(!grade.Enabled || grade.Saturation == 0) << grade.Saturation;
    }
    // The finish marker drains its volume all along; far from it that changes nothing on screen.
    EXPECT_LT(grading.Saturation, -99);

    // The hero a few steps from the finish marker: the camera is inside the volume.
    engine::Object* hero = engine.Find("Heroes/Zemko");
    ASSERT_NE(hero, nullptr);
    hero->SetPosition({36, 0.08f, 10});  // short of the marker's trigger, which would end the level
    Run(1);
    const host::ColorGrade grade = Grade();
    EXPECT_TRUE(grade.Enabled);
    EXPECT_FLOAT_EQ(grade.Saturation, grading.Saturation);
}

}  // namespace
