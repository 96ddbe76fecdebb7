#include "level_objects/spider_movement.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/tween.hpp"
#include "level_objects/level_fixture.hpp"

namespace {

using engine::LoopType;

class SpiderMovementTest : public level_objects_test::LevelFixture {
protected:
    // A spider laid out at local x 1 under a web at x 10, travelling to local x 5 in 2 seconds a leg.
    engine::Object* LoadSpider(const std::string& loop, bool needRot = false) {
        const std::string layout = R"([{"name": "Web", "position": [10, 0, 0], "children": [
            {"name": "Spider", "tag": "Traps", "position": [1, 2, 3], "components": [
                {"type": "SpiderMovement", "fields": {"destination": [5, 2, 3], "Timetoreach": 2,
                 "Loop": ")" + loop +
                                   R"(", "NeedRot": )" + (needRot ? "true" : "false") +
                                   R"(, "RotPos": [0, 90, 0], "OriginalRot": [0, 0, 0]}}]}]}])";
        EXPECT_TRUE(LoadLevel(layout));
        return At("Web/Spider");
    }
    // Where a leg at `u` of its way is, from `from` to `to`, on the default ease.
    static float Along(float from, float to, float u) {
        return from + (to - from) * engine::Evaluate(engine::Ease::OutQuad, u);
    }
};

TEST_F(SpiderMovementTest, EachLoopTypeRepeatsTheLegItsOwnWay) {
    struct Case {
        const char* Loop;
        float AtLegEnd;      // x at 2 s, when the first leg ends
        float MidSecondLeg;  // x at 3 s
        float AtSecondEnd;   // x at 4 s
    };
    const Case cases[] = {
        {"Restart", 1, Along(1, 5, 0.5f), 1},      // jumps back and travels again
        {"Yoyo", 5, Along(1, 5, 0.5f), 1},         // travels back on the same curve
        {"Incremental", 5, Along(5, 9, 0.5f), 9},  // keeps going by the same offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Loop);
        engine::Object* spider = LoadSpider(c.Loop);
        ASSERT_NE(spider, nullptr);
        Frame();  // the first frame starts the tween, which moves from the next one on
        EXPECT_FLOAT_EQ(spider->LocalPosition().x, 1);
        Run(2.0 - kStep);
        EXPECT_NEAR(spider->LocalPosition().x, Along(1, 5, 1 - kStep / 2), 1e-4)
            << "just before the leg ends";
        Frame();
        EXPECT_NEAR(spider->LocalPosition().x, c.AtLegEnd, 1e-4);
        Run(1.0);
        EXPECT_NEAR(spider->LocalPosition().x, c.MidSecondLeg, 1e-4);
        Run(1.0);
        EXPECT_NEAR(spider->LocalPosition().x, c.AtSecondEnd, 1e-4);
        EXPECT_NEAR(spider->LocalPosition().y, 2, 1e-4);
        EXPECT_NEAR(spider->LocalPosition().z, 3, 1e-4);
        EXPECT_NEAR(spider->Position().x, 10 + c.AtSecondEnd, 1e-4) << "the travel is local to the web";
    }
}

TEST_F(SpiderMovementTest, StopsWhilePausedAndNeverTurnsOnItsEndlessLoop) {
    engine::Object* spider = LoadSpider("Yoyo", true);
    ASSERT_NE(spider, nullptr);
    Frame();
    Run(1.0);
    const engine::Vec3 at = spider->LocalPosition();
    engine.SetTimeScale(0);
    Run(5.0);
    EXPECT_EQ(spider->LocalPosition(), at);
    engine.SetTimeScale(1);
    Run(1.0);
    EXPECT_NEAR(spider->LocalPosition().x, 5, 1e-4) << "the leg resumes where it stopped";
    Run(20.0);
    EXPECT_FALSE(Logged("Into the Loop"));
    EXPECT_FALSE(Logged("Need Rotation"));
    EXPECT_NEAR(spider->LocalEulerAngles().y, 0, 1e-3);
}

}  // namespace
