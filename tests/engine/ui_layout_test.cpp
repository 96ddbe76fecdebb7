/*
 * Checks how canvas layout turns anchors, pivots, sizes and offsets into pixels. The scaling tests
 * call the layout functions with bare numbers; the fixture tests then build objects under a canvas
 * in code and compare the rectangles they get on several screens; the last test goes through scene
 * files, so the same layout data comes from JSON and mistakes in it must show up in the log. Two
 * coordinate systems meet here: canvas positions grow upwards from the bottom, expected rectangles
 * grow downwards from the top-left of the screen. Most expected numbers follow from a 1920 x 1080
 * reference canvas.
 */
#include "engine/ui/canvas_layout.hpp"

#include <gtest/gtest.h>

#include "engine/components/canvas.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

using engine::Vec2;
using engine::ui::ScalingFor;
using engine::ui::ScreenRectOf;

// Compares each edge on its own and carries on after a mismatch, so one failing rectangle reports
// all of its wrong sides. The tolerance is a thousandth of a pixel, since scaled layouts go
// through float arithmetic.
void ExpectRect(const host::ScreenRect& got, const host::ScreenRect& want) {
    EXPECT_NEAR(got.X, want.X, 1e-3f);
    EXPECT_NEAR(got.Y, want.Y, 1e-3f);
    EXPECT_NEAR(got.Width, want.Width, 1e-3f);
    EXPECT_NEAR(got.Height, want.Height, 1e-3f);
}

TEST(CanvasScaling, MatchesWidthHeightOrABlendOfThem) {
    struct Case {
        const char* Name;
        float Match;
        host::ScreenSize Screen;
        float Scale;
        Vec2 Size;
    };
    // Scale is pixels per canvas unit and Size is the screen divided by it. Matching the width of
    // a 2400 x 1080 screen gives 2400 / 1920 = 1.25, so the canvas is 1080 / 1.25 = 864 units
    // tall. The halfway case has ratios 2 and 0.5 and expects 1, their geometric blend; a plain
    // average would give 1.25. The empty screen expects 1 and not 0, so dividing by the scale
    // stays finite.
    const Case cases[] = {
        {"the reference screen", 1, {1920, 1080}, 1, {1920, 1080}},
        {"20:9 phone, match height", 1, {2400, 1080}, 1, {2400, 1080}},
        {"20:9 phone, match width", 0, {2400, 1080}, 1.25f, {1920, 864}},
        {"half-size 16:9 window", 1, {960, 540}, 0.5f, {1920, 1080}},
        {"twice as wide and half as tall, halfway", 0.5f, {3840, 540}, 1, {3840, 540}},
        {"4:3 tablet, match height", 1, {1440, 1080}, 1, {1440, 1080}},
        {"match beyond 1 counts as 1", 7, {2400, 1080}, 1, {2400, 1080}},
        {"a screen of no size scales by 1", 1, {0, 0}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto s = ScalingFor({1920, 1080}, c.Match, c.Screen);
        EXPECT_NEAR(s.Scale, c.Scale, 1e-5f);
        EXPECT_NEAR(s.Size.x, c.Size.x, 1e-2f);
        EXPECT_NEAR(s.Size.y, c.Size.y, 1e-2f);
    }
}

TEST(CanvasScaling, CanvasPointsMapToScreenPixelsAndBack) {
    const auto s = ScalingFor({1920, 1080}, 0, {2400, 1080});  // 1.25 pixels per unit, canvas 1920 x 864
    // The x coordinate only scales, 100 * 1.25 = 125, while y is also flipped, because canvas y
    // runs up and screen y runs down.
    const Vec2 screen = engine::ui::CanvasToScreen({100, 0}, s);
    EXPECT_NEAR(screen.x, 125, 1e-3f);
    EXPECT_NEAR(screen.y, 1080, 1e-3f) << "canvas y 0 is the bottom edge of the screen";
    // The centre of the screen must come back as the centre of the canvas: 1200 / 1.25 = 960 and
    // (1080 - 540) / 1.25 = 432.
    const Vec2 back = engine::ui::ScreenToCanvas({1200, 540}, s);
    EXPECT_NEAR(back.x, 960, 1e-3f);
    EXPECT_NEAR(back.y, 432, 1e-3f);
}

class RectLayout : public testing_support::EngineFixture {
protected:
    // The braces of `rect` are read as lower anchor, upper anchor, size, pivot. `position` is the
    // offset of the pivot from the anchors in canvas units, y up, so an object hanging from the
    // top edge needs a negative y.
    engine::Object& Ui(const char* name, engine::Object& parent, engine::RectTransform rect,
                       Vec2 position = {0, 0}) {
        engine::Object& o = engine.CreateObject(name, &parent);
        o.Rect = rect;
        o.SetLocalPosition({position.x, position.y, 0});
        return o;
    }
    // An object without a rectangle fails the test here and yields an empty one, so the caller's
    // comparison still runs and never reads an empty optional.
    host::ScreenRect At(const engine::Object& o, host::ScreenSize screen) {
        const auto r = ScreenRectOf(o, screen);
        EXPECT_TRUE(r.has_value());
        return r.value_or(host::ScreenRect{});
    }

    // These initialisers run after the base fixture is built, which is why `engine` can be used in
    // them. The canvas object has to be declared before the component that is added to it.
    engine::Object& canvas_ = engine.CreateObject("Canvas");
    engine::Canvas& canvasComponent_ = *canvas_.AddComponent<engine::Canvas>();
};

TEST_F(RectLayout, AnchorsPinCornersAndStretchAcrossScreensOfOtherShapes) {
    // The default policy: the canvas keeps its height, so a 20:9 screen is wider.
    // A label pinned 40 units in from the top-right corner, one from the top-left, a centred panel and a
    // bottom bar stretched across the width with a 20-unit margin.
    engine::Object& coins = Ui("Coins", canvas_, {{1, 1}, {1, 1}, {200, 64}, {1, 1}}, {-40, -40});
    engine::Object& hearts = Ui("Hearts", canvas_, {{0, 1}, {0, 1}, {64, 64}, {0, 1}}, {40, -40});
    engine::Object& panel = Ui("Panel", canvas_, {{0.5f, 0.5f}, {0.5f, 0.5f}, {800, 600}, {0.5f, 0.5f}});
    // With anchors apart, the size is added to the span between them: 1920 - 40 = 1880 wide,
    // leaving 20 at each side. The offset of 20 lifts the bar, so its top is at 1080 - 20 - 100 =
    // 960.
    engine::Object& bar = Ui("Bar", canvas_, {{0, 0}, {1, 0}, {-40, 100}, {0.5f, 0}}, {0, 20});
    struct Case {
        const engine::Object* Object;
        host::ScreenSize Screen;
        host::ScreenRect Want;
    };
    // On the 2400 wide screen the coins' right edge is at 2400 - 40 = 2360 and the left one 200
    // further in, at 2160. On the 960 x 540 screen the canvas is still 1920 x 1080 units at scale
    // 0.5, so 1680 becomes 840 and 200 becomes 100.
    const Case cases[] = {
        {&coins, {1920, 1080}, {1680, 40, 200, 64}},  {&coins, {2400, 1080}, {2160, 40, 200, 64}},
        {&coins, {960, 540}, {840, 20, 100, 32}},     {&hearts, {1920, 1080}, {40, 40, 64, 64}},
        {&hearts, {2400, 1080}, {40, 40, 64, 64}},    {&panel, {1920, 1080}, {560, 240, 800, 600}},
        {&panel, {2400, 1080}, {800, 240, 800, 600}}, {&bar, {1920, 1080}, {20, 960, 1880, 100}},
        {&bar, {2400, 1080}, {20, 960, 2360, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Object->Name + " on " + std::to_string(c.Screen.Width) + "x" +
                     std::to_string(c.Screen.Height));
        ExpectRect(At(*c.Object, c.Screen), c.Want);
    }
}

TEST_F(RectLayout, ChildrenSitInTheirParentsRectangleAndFollowItsScale) {
    // Centred on the screen, the popup spans 760 to 1160 across and 440 to 640 down. The
    // children's numbers below are counted from its corner at 760, 440.
    engine::Object& popup = Ui("Popup", canvas_, {{0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {0.5f, 0.5f}});
    // Top-left corner of the popup, 10 in; and a child filling the popup with a 20-unit margin.
    engine::Object& close = Ui("Close", popup, {{0, 1}, {0, 1}, {40, 40}, {0, 1}}, {10, -10});
    engine::Object& body = Ui("Body", popup, {{0, 0}, {1, 1}, {-40, -40}, {0.5f, 0.5f}});
    ExpectRect(At(close, {1920, 1080}), {770, 450, 40, 40});
    ExpectRect(At(body, {1920, 1080}), {780, 460, 360, 160});

    // A popup tweened to half its scale shrinks about its pivot, children and offsets with it.
    popup.SetLocalScale(0.5f);
    // The centre stays at 960, 540 while the size halves, which puts the corner at 860, 490. The
    // close button's offset of 10 becomes 5 and the body's margin of 20 becomes 10, both counted
    // from the new corner.
    ExpectRect(At(popup, {1920, 1080}), {860, 490, 200, 100});
    ExpectRect(At(close, {1920, 1080}), {865, 495, 20, 20});
    ExpectRect(At(body, {1920, 1080}), {870, 500, 180, 80});
}

TEST_F(RectLayout, TheTransitionPanelsLocalXMeansTheSameOnEveryScreen) {
    // The halves of the transition panel are centred and slide by local x. Matching the width keeps the
    // canvas 1920 units wide on every screen: shut at 655 the right half starts at the middle, opened at
    // 1700 it is wholly off the screen, on a 16:9 window and a 20:9 phone alike.
    canvasComponent_.MatchWidthOrHeight = 0;
    // Anchors at opposite corners with a size of zero make the panel exactly as large as the
    // canvas, so the halves are placed from the middle of the screen.
    engine::Object& panel = Ui("TransPanel", canvas_, {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}});
    engine::Object& right =
        Ui("Right", panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {1310, 1080}, {0.5f, 0.5f}}, {655, 0});
    // The pivot is at 960 + 655 = 1615, and half the width of 1310 back from there is 960, the
    // middle. On the wider screen 655 units are 818.75 pixels both ways, which gives its middle,
    // 1200. There the half is 1350 pixels tall and reaches 135 beyond the top and the bottom.
    ExpectRect(At(right, {1920, 1080}), {960, 0, 1310, 1080});
    ExpectRect(At(right, {2400, 1080}), {1200, -135, 1637.5f, 1350});  // 1.25 pixels a unit, 864 units tall
    for (const host::ScreenSize screen : {host::ScreenSize{1920, 1080}, host::ScreenSize{2400, 1080}}) {
        // The left edge is now 960 + 1700 - 655 = 2005 units from the left, beyond the 1920 units
        // the canvas is wide. Both are multiplied by the same scale, so this holds whatever the
        // screen.
        right.SetLocalPosition({1700, 0, 0});
        EXPECT_GE(At(right, screen).X, static_cast<float>(screen.Width)) << screen.Width;
    }
}

TEST_F(RectLayout, AnObjectOutsideACanvasHasNoScreenRectangle) {
    engine::Object& loose = engine.CreateObject("Loose");
    EXPECT_FALSE(ScreenRectOf(loose, {1920, 1080}).has_value());
    EXPECT_EQ(engine::ui::CanvasOf(loose), nullptr);
    // A canvas nested in another is laid out in the outer one.
    engine::Object& inner = Ui("Inner", canvas_, {{0, 0}, {0, 0}, {100, 100}, {0, 0}});
    // The component is added after the object is placed under the outer canvas, and it must not
    // turn the object into a layout root: its rectangle stays 100 units square in the outer
    // canvas's bottom-left corner, with its top at 1080 - 100 = 980.
    inner.AddComponent<engine::Canvas>();
    EXPECT_EQ(engine::ui::CanvasOf(inner), &canvasComponent_);
    ExpectRect(At(inner, {1920, 1080}), {0, 980, 100, 100});
}

class RectLayoutFile : public testing_support::ContentFixture {};

TEST_F(RectLayoutFile, RectKeysPlaceTheObjectAndBadOnesAreNamed) {
    // "anchor" is the short form that sets both anchors to the same point, while the bar gives
    // them separately. The coins repeat the values of the test built in code, so file and code
    // must agree on the pixels.
    content.Scene("Ui", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Coins", "rect": {"anchor": [1, 1], "pivot": [1, 1], "size": [200, 64],
                                   "anchoredPosition": [-40, -40]},
         "components": [{"type": "Text", "fields": {"Value": "12"}}]},
        {"name": "Bar", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "size": [0, 100]}}]}]})");
    // The log line is only read when loading has failed, so a successful load with an empty log
    // does no harm.
    ASSERT_TRUE(engine.LoadSceneNow("Ui")) << host.Log.Lines().back().Message;
    engine::Object* coins = engine.Find("Canvas/Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->Rect, (engine::RectTransform{{1, 1}, {1, 1}, {200, 64}, {1, 1}}));
    ExpectRect(ScreenRectOf(*coins, {1920, 1080}).value_or(host::ScreenRect{}), {1680, 40, 200, 64});
    EXPECT_EQ(engine.Find("Canvas/Bar")->Rect.AnchorMax, Vec2(1, 0));

    struct Case {
        const char* Rect;
        const char* Message;
    };
    const Case cases[] = {
        {R"("rect": {"sise": [1, 1]})", "unknown key \"rect\".\"sise\""},
        {R"("rect": [1, 1])", "\"rect\" must be an object"},
        {R"("rect": {"anchor": [1.5, 0]})", "\"rect\".\"anchor\" must be fractions of the parent, 0 to 1"},
        {R"("rect": {"anchorMin": [1, 0], "anchorMax": [0, 1]})",
         "\"rect\".\"anchorMin\" must not be above or right of \"anchorMax\""},
        {R"("rect": {"anchor": [0, 0], "anchorMax": [1, 1]})",
         "\"rect\" takes \"anchor\" or \"anchorMin\" and \"anchorMax\", not both"},
        {R"("rect": {"size": "big"})", "\"rect\".\"size\" must be [x, y]"},
        {R"("position": [1, 2, 0], "rect": {"anchoredPosition": [1, 2]})",
         "\"rect\".\"anchoredPosition\" and \"position\" both place the object: give one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rect);
        // Without this, a message left by an earlier case could satisfy the checks of this one.
        host.Log.Clear();
        // The case's text is spliced in right after the name, so it can bring more than one key,
        // as the case with both "position" and "rect" does.
        content.Scene("Bad", std::string(R"({"objects": [{"name": "Canvas", "children": [{"name": "X", )") +
                                 c.Rect + "}]}]}");
        EXPECT_FALSE(engine.LoadSceneNow("Bad"));
        EXPECT_TRUE(Logged(c.Message));
        // The log must also give the path of the object at fault, so that it can be found in a
        // large scene.
        EXPECT_TRUE(Logged("Canvas/X"));
    }
}

}  // namespace
