/*
 * Tests a slider's value on its own, without a canvas or pointer events: how a set value is
 * clamped, when listeners are told, and how a point on the screen maps to a value. The slider's
 * change event calls a counting behaviour on another object, so the tests can tell a silent change
 * from an announced one.
 */
#include "engine/components/slider.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

class VolumeListener final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(VolumeListener)
public:
    static void Describe(engine::ClassBuilder<VolumeListener>& c) {
        // The event refers to its operation by this string, so the two must match.
        c.Operation("Changed", &VolumeListener::Changed);
    }
    void Changed() { ++Changes; }
    int Changes = 0;
};

class SliderTest : public testing_support::EngineFixture {
protected:
    // Both members below are initialised before this body runs, so the slider can be bound to the
    // listener here.
    SliderTest() {
        slider_.MinValue = -1;
        slider_.MaxValue = 3;
        slider_.OnValueChanged = {{&listener_.Owner(), "Changed", std::nullopt}};
    }
    engine::Slider& slider_ = *engine.CreateObject("MusicSlider").AddComponent<engine::Slider>();
    VolumeListener& listener_ = *engine.CreateObject("Settings").AddComponent<VolumeListener>();
};

TEST_F(SliderTest, SetValueClampsAndNotifiesOnlyOnAChange) {
    struct Case {
        float Set, Stored;
        int Changes;  // so far
    };
    // The cases build on one another. The comparison comes after clamping: 10 is stored as 3 and
    // counts, then 3 is no change; -5 is stored as -1 and counts, then -1 is no change.
    const Case cases[] = {{2, 2, 1}, {2, 2, 1}, {10, 3, 2}, {3, 3, 2}, {-5, -1, 3}, {-1, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Set);
        slider_.SetValue(c.Set);
        EXPECT_EQ(slider_.Value(), c.Stored);
        EXPECT_EQ(listener_.Changes, c.Changes);
    }
}

TEST_F(SliderTest, SetValueWithoutNotifyClampsSilently) {
    slider_.SetValueWithoutNotify(7);
    EXPECT_EQ(slider_.Value(), 3.0f);
    slider_.SetValueWithoutNotify(-7);
    EXPECT_EQ(slider_.Value(), -1.0f);
    EXPECT_EQ(listener_.Changes, 0);
}

TEST_F(SliderTest, APointerSetsTheValueUnderItAlongTheSlidersDirection) {
    const host::ScreenRect rect{100, 200, 400, 100};  // x 100..500, y 200..300 (y down)
    struct Case {
        engine::SliderDirection Direction;
        engine::Vec2 At;
        float Value;
    };
    // At x 300 the pointer is (300 - 100) / 400 = 0.5 along, giving -1 + 0.5 * 4 = 1. Upwards, y
    // 275 is (300 - 275) / 100 = 0.25 along, giving 0. Points past an end take that end's value,
    // and the other coordinate is ignored, even outside the rectangle.
    const Case cases[] = {
        {engine::SliderDirection::LeftToRight, {100, 250}, -1},
        {engine::SliderDirection::LeftToRight, {300, 0}, 1},
        {engine::SliderDirection::LeftToRight, {900, 250}, 3},
        {engine::SliderDirection::BottomToTop, {0, 300}, -1},
        {engine::SliderDirection::BottomToTop, {300, 275}, 0},
        {engine::SliderDirection::BottomToTop, {300, 200}, 3},
        {engine::SliderDirection::BottomToTop, {300, 50}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Direction) << " at " << c.At.x << ", " << c.At.y);
        slider_.Direction = c.Direction;
        EXPECT_FLOAT_EQ(slider_.ValueAt(c.At, rect), c.Value);
    }
}

}  // namespace
