/*
 * Checks how LevelContext::Current() resolves the level, hero and camera in use from the handler's
 * arrays and the game manager's choices. The fixture builds a handler with two entries in each
 * array, and each test changes the indices, leaves out the manager or destroys objects before
 * taking a context. An index outside its array, or an entry whose object is gone, has to give null
 * and leave the other lookups alone.
 */
#include "gameplay/level_context.hpp"

#include <string>

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace {

// A gameplay scene of two levels, two heroes and two cameras, built in code; the controller is never
// started, so only the lookups run.
class LevelContextTest : public testing_support::EngineFixture {
protected:
    LevelContextTest() {
        handler_ = engine.CreateObject("GameplayHandler").AddComponent<game::GameplayHandler>();
        // The tests compare addresses of these elements, so the array gets its final size here and
        // must not grow later.
        handler_->GameLevels.resize(2);
        for (int i = 0; i < 2; ++i) {
            handler_->Player.push_back(&engine.CreateObject("Hero" + std::to_string(i)));
            handler_->PlayerCam.push_back(&engine.CreateObject("Cam" + std::to_string(i)));
        }
    }
    // Called by the tests that need a manager rather than by the constructor, so that one test can
    // run without any.
    game::GameManager& AddManager() {
        return *engine.CreateObject("GameManager").AddComponent<game::GameManager>();
    }

    game::GameplayHandler* handler_ = nullptr;
};

TEST_F(LevelContextTest, LooksUpTheCurrentLevelTheChosenHeroAndTheCameraInUseByTheirIndices) {
    struct Case {
        const char* Name;
        int Mission, Hero, Camera;
        int ExpectedLevel, ExpectedHero, ExpectedCamera;  // -1: none
    };
    // Each bad index is paired with good ones. Mission 2 with two levels gives no level, for
    // instance, while hero 0 and camera 0 are still found.
    const Case cases[] = {
        {"all in range", 1, 0, 1, 1, 0, 1},
        {"the first of each", 0, 1, 0, 0, 1, 0},
        {"a level past the last", 2, 0, 0, -1, 0, 0},
        {"a negative level", -1, 0, 0, -1, 0, 0},
        {"a hero past the last", 0, 2, 0, 0, -1, 0},
        {"a negative camera", 0, 0, -1, 0, 0, -1},
        {"a camera past the last", 0, 0, 2, 0, 0, -1},
    };
    game::GameManager& manager = AddManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        manager.Mission = c.Mission;
        manager.PlayerSelected = c.Hero;
        handler_->CurrentCam = c.Camera;
        // Taken anew for each case, after the three indices are set.
        const game::LevelContext level = game::LevelContext::Current();
        EXPECT_EQ(level.Handler(), handler_);
        // The mission is reported as it was set, even when it is 2 or -1 and matches no level.
        EXPECT_EQ(level.Mission(), c.Mission);
        // Comparing addresses proves that the context points at the handler's own element and not
        // at a copy.
        EXPECT_EQ(level.Level(), c.ExpectedLevel < 0 ? nullptr : &handler_->GameLevels[c.ExpectedLevel]);
        EXPECT_EQ(level.Hero(), c.ExpectedHero < 0 ? nullptr : handler_->Player[c.ExpectedHero].Get());
        EXPECT_EQ(level.CameraInUse(),
                  c.ExpectedCamera < 0 ? nullptr : handler_->PlayerCam[c.ExpectedCamera].Get());
    }
}

TEST_F(LevelContextTest, WithoutAGameManagerItIsTheFirstLevelAndHero) {
    // The camera index lives in the handler, not the manager, so camera 1 is still found while
    // level and hero fall back to index 0.
    handler_->CurrentCam = 1;
    const game::LevelContext level = game::LevelContext::Current();
    EXPECT_EQ(level.Manager(), nullptr);
    EXPECT_EQ(level.Level(), &handler_->GameLevels[0]);
    EXPECT_EQ(level.Hero(), handler_->Player[0].Get());
    EXPECT_EQ(level.CameraInUse(), handler_->PlayerCam[1].Get());
}

TEST_F(LevelContextTest, WithoutAGameplaySceneNothingIsFound) {
    // With a manager present, the missing handler is the only reason left for finding nothing.
    AddManager();
    engine::Object& handlerObject = handler_->Owner();
    engine.Destroy(handlerObject);
    // The lookup comes after a full frame, once the destroyed object is gone; handler_ must not be
    // used from here on.
    Frame();
    const game::LevelContext level = game::LevelContext::Current();
    EXPECT_EQ(level.Handler(), nullptr);
    EXPECT_EQ(level.Level(), nullptr);
    EXPECT_EQ(level.Hero(), nullptr);
    EXPECT_EQ(level.CameraInUse(), nullptr);
    // The index reads -1 because 0 would name a real camera.
    EXPECT_EQ(level.CameraIndex(), -1);
}

TEST_F(LevelContextTest, AHeroOrCameraEntryWhoseObjectIsGoneReadsAsNone) {
    AddManager();
    engine.Destroy(*handler_->Player[0]);
    engine.Destroy(*handler_->PlayerCam[0]);
    Frame();
    const game::LevelContext level = game::LevelContext::Current();
    EXPECT_EQ(level.Hero(), nullptr);
    EXPECT_EQ(level.CameraInUse(), nullptr);
    // A level is plain data in the handler's array, so losing the hero and camera objects does not
    // affect it.
    EXPECT_NE(level.Level(), nullptr);
}

}  // namespace
