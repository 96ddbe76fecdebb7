#include <cmath>

#include <gtest/gtest.h>

#include "engine/components/button.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/components/slider.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "support/engine_fixture.hpp"

namespace {

// A HUD as screens lay one out: a label pinned to the top-right corner, a panel at the centre holding
// a bar, a caption and a button, and a slider along the bottom; it keeps the reference height. Under it,
// an overlay canvas that keeps the reference width, with a picture stretched over all of it.
constexpr const char* kHud = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"SortOrder": 1, "MatchWidthOrHeight": 1}}], "children": [
    {"name": "CoinsText", "position": [-140, -60, 0], "rect": {"anchor": [1, 1], "size": [200, 64]},
     "components": [{"type": "Text", "fields": {"Value": "120", "FontSize": 48, "Color": [1, 1, 0, 1]}}]},
    {"name": "Panel", "rect": {"size": [600, 400]},
     "components": [{"type": "Image", "fields": {"Color": [0, 0, 0, 0.5]}}], "children": [
      {"name": "Bar", "position": [0, 100, 0], "rect": {"size": [500, 40]},
       "components": [{"type": "Image", "fields": {"Color": [0, 1, 0, 1], "FillAmount": 0.25}}]},
      {"name": "Caption", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 80]},
       "components": [{"type": "Text", "fields": {"Value": "Paused"}}]},
      {"name": "Resume", "position": [0, -100, 0], "rect": {"size": [300, 100]},
       "components": [{"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Volume", "position": [0, 60, 0], "rect": {"anchor": [0.5, 0], "size": [800, 40]},
     "components": [{"type": "Image", "fields": {"Color": [0.2, 0.2, 0.2, 1]}},
                    {"type": "Slider", "fields": {"MinValue": 0, "MaxValue": 2, "Value": 0.5}}]}]},
  {"name": "Overlay", "components": [{"type": "Canvas", "fields": {"SortOrder": -5, "MatchWidthOrHeight": 0}}], "children": [
    {"name": "Fade", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}, "components": [{"type": "Image"}]}]}
]})";

class RenderCanvasTest : public testing_support::ContentFixture {
public:
    // Steps of the table below.
    void DisableBarImage() { Get<engine::Image>("Canvas/Panel/Bar").SetEnabled(false); }
    void DeactivatePanel() { engine.Find("Canvas/Panel", true)->SetActive(false); }
    void ActivatePanel() { engine.Find("Canvas/Panel", true)->SetActive(true); }
    void DisableCanvas() { Get<engine::Canvas>("Canvas").SetEnabled(false); }

protected:
    RenderCanvasTest() { content.Scene("Hud", kHud); }
    void SetUp() override { ASSERT_TRUE(engine.LoadSceneNow("Hud")); }

    template <class T>
    T& Get(const char* path) {
        engine::Object* o = engine.Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return *o->GetComponent<T>();
    }
    const host::DrawList& Drawn() const { return host.Renderer.Last(); }
    const host::UiQuad* QuadOf(const char* path) { return host.Renderer.QuadOf(&Get<engine::Image>(path)); }
    const host::TextRun* TextOf(const char* path) {
        return host.Renderer.TextRunOf(&Get<engine::Text>(path));
    }
};

TEST_F(RenderCanvasTest, AHudLabelIsDrawnWithItsTextAtItsCanvasRectangleOnEveryScreen) {
    struct Case {
        host::ScreenSize Screen;
        host::ScreenRect Label;  // pinned to the top-right corner
        host::ScreenRect Panel;  // at the centre
        host::ScreenRect Fade;   // stretched over the whole canvas
        float Scale;
        float OverlayScale;
    };
    const Case cases[] = {
        {{1920, 1080}, {1680, 28, 200, 64}, {660, 340, 600, 400}, {0, 0, 1920, 1080}, 1, 1},
        // A 20:9 phone: the HUD keeps the reference height, so it grows wider and the corner label follows
        // the corner; the overlay keeps the reference width and scales up, and still covers the screen.
        {{2400, 1080}, {2160, 28, 200, 64}, {900, 340, 600, 400}, {0, 0, 2400, 1080}, 1, 1.25f},
        // A small 16:9 window: everything scales down together.
        {{960, 540}, {840, 14, 100, 32}, {330, 170, 300, 200}, {0, 0, 960, 540}, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Screen.Width);
        host.Renderer.SetSize(c.Screen);
        Frame();
        const host::TextRun* label = host.Renderer.FindText("120");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label, TextOf("Canvas/CoinsText"));
        EXPECT_EQ(label->Rect, c.Label);
        EXPECT_EQ(label->PixelSize, 48 * c.Scale);
        EXPECT_EQ(label->Color, (host::Rgba{1, 1, 0, 1}));
        ASSERT_NE(QuadOf("Canvas/Panel"), nullptr);
        EXPECT_EQ(QuadOf("Canvas/Panel")->Rect, c.Panel);
        ASSERT_NE(QuadOf("Overlay/Fade"), nullptr);
        EXPECT_EQ(QuadOf("Overlay/Fade")->Rect, c.Fade);
        ASSERT_EQ(Drawn().Canvases.size(), 2u);
        EXPECT_EQ(Drawn().Canvases[0].Scale, c.OverlayScale);
        EXPECT_EQ(Drawn().Canvases[1].Scale, c.Scale);
    }
}

TEST_F(RenderCanvasTest, CanvasesDrawBySortOrderEachInHierarchyOrder) {
    Frame();
    ASSERT_EQ(Drawn().Canvases.size(), 2u);
    const host::CanvasPass& overlay = Drawn().Canvases[0];  // sort order -5 comes first, drawn below
    const host::CanvasPass& hud = Drawn().Canvases[1];
    EXPECT_EQ(overlay.Source, &Get<engine::Canvas>("Overlay"));
    EXPECT_EQ(hud.Source, &Get<engine::Canvas>("Canvas"));
    ASSERT_EQ(Drawn().QuadsOf(overlay).size(), 1u);
    EXPECT_EQ(Drawn().TextsOf(overlay).size(), 0u);

    // Parents before children, children in order, quads and texts sharing one order.
    struct Expected {
        const void* Source;
        bool IsText;
    };
    const Expected order[] = {
        {&Get<engine::Text>("Canvas/CoinsText"), true},
        {&Get<engine::Image>("Canvas/Panel"), false},
        {&Get<engine::Image>("Canvas/Panel/Bar"), false},
        {&Get<engine::Text>("Canvas/Panel/Caption"), true},
        {&Get<engine::Image>("Canvas/Panel/Resume"), false},
        {&Get<engine::Image>("Canvas/Volume"), false},
        {&Get<engine::Slider>("Canvas/Volume"), false},
    };
    const auto quads = Drawn().QuadsOf(hud);
    const auto texts = Drawn().TextsOf(hud);
    ASSERT_EQ(quads.size() + texts.size(), std::size(order));
    std::size_t q = 0, t = 0;
    for (std::uint32_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        if (order[i].IsText) {
            ASSERT_LT(t, texts.size());
            EXPECT_EQ(texts[t].Source, order[i].Source);
            EXPECT_EQ(texts[t++].Order, i);
        } else {
            ASSERT_LT(q, quads.size());
            EXPECT_EQ(quads[q].Source, order[i].Source);
            EXPECT_EQ(quads[q++].Order, i);
        }
    }
}

TEST_F(RenderCanvasTest, ImagesCarryTheirTintFillAndSpriteAndSlidersTheirValue) {
    Frame();
    const host::UiQuad* bar = QuadOf("Canvas/Panel/Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Color, (host::Rgba{0, 1, 0, 1}));
    EXPECT_EQ(bar->Fill, 0.25f);
    EXPECT_EQ(bar->Texture, nullptr);  // no sprite: a plain coloured rectangle
    EXPECT_EQ(bar->Rect, (host::ScreenRect{710, 420, 500, 40}));

    Get<engine::Image>("Canvas/Panel/Bar").SetFill(0.75f);
    Frame();
    EXPECT_EQ(QuadOf("Canvas/Panel/Bar")->Fill, 0.75f);

    // Half way from 0 to 2 is a quarter... of the way, at 0.5: the bar over the track is filled to 0.25.
    const host::UiQuad* slider = host.Renderer.QuadOf(&Get<engine::Slider>("Canvas/Volume"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Fill, 0.25f);
    EXPECT_EQ(slider->Rect, QuadOf("Canvas/Volume")->Rect);
    Get<engine::Slider>("Canvas/Volume").SetValue(2);
    Frame();
    EXPECT_EQ(host.Renderer.QuadOf(&Get<engine::Slider>("Canvas/Volume"))->Fill, 1);
}

TEST_F(RenderCanvasTest, ASliderDrawsItsHandleCentredOnTheValueAcrossOrUpItsRectangle) {
    engine::Slider& volume = Get<engine::Slider>("Canvas/Volume");
    volume.HandleSize = 50;
    volume.FillColor = {1, 0.5f, 0, 1};
    volume.HandleColor = {0, 0, 1, 1};
    Frame();
    const host::ScreenRect track = QuadOf("Canvas/Volume")->Rect;
    const host::UiQuad* bar = host.Renderer.QuadOf(&volume);
    const host::UiQuad* handle = host.Renderer.QuadOf(volume.HandleSource());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(bar->Color, (host::Rgba{1, 0.5f, 0, 1}));
    EXPECT_EQ(bar->Method, host::UiFill::Horizontal);
    EXPECT_EQ(handle->Color, (host::Rgba{0, 0, 1, 1}));
    // A quarter of the way along, centred on the track's middle line; drawn over the bar.
    EXPECT_EQ(handle->Rect, (host::ScreenRect{track.X + 0.25f * track.Width - 25,
                                              track.Y + track.Height / 2 - 25, 50, 50}));
    EXPECT_GT(handle->Order, bar->Order);

    // Upright, the value grows from the bottom edge; a pointer there gives the minimum, at the top the
    // maximum.
    volume.Direction = engine::SliderDirection::BottomToTop;
    Frame();
    bar = host.Renderer.QuadOf(&volume);
    handle = host.Renderer.QuadOf(volume.HandleSource());
    EXPECT_EQ(bar->Method, host::UiFill::Vertical);
    EXPECT_EQ(handle->Rect, (host::ScreenRect{track.X + track.Width / 2 - 25,
                                              track.Y + 0.75f * track.Height - 25, 50, 50}));
    EXPECT_EQ(volume.ValueAt({track.X, track.Y + track.Height}, track), 0);
    EXPECT_EQ(volume.ValueAt({track.X, track.Y}, track), 2);

    // No handle size, no handle.
    volume.HandleSize = 0;
    Frame();
    EXPECT_EQ(host.Renderer.QuadOf(volume.HandleSource()), nullptr);
}

TEST_F(RenderCanvasTest, AButtonTintsItsImageByItsState) {
    engine::Button& resume = Get<engine::Button>("Canvas/Panel/Resume");
    Frame();
    EXPECT_EQ(QuadOf("Canvas/Panel/Resume")->Color, (host::Rgba{1, 1, 1, 1}));
    resume.Interactable = false;
    Frame();
    const engine::Color disabled = resume.DisabledColor;
    EXPECT_EQ(QuadOf("Canvas/Panel/Resume")->Color,
              (host::Rgba{disabled.R, disabled.G, disabled.B, disabled.A}));
    resume.Interactable = true;
    Get<engine::Image>("Canvas/Panel/Resume").Color = {1, 0, 0, 1};  // the image's own tint times the state's
    Frame();
    EXPECT_EQ(QuadOf("Canvas/Panel/Resume")->Color, (host::Rgba{1, 0, 0, 1}));
}

TEST_F(RenderCanvasTest, WhatIsDisabledOrInactiveIsNotDrawn) {
    struct Step {
        const char* What;
        void (RenderCanvasTest::*Do)();
        std::size_t Canvases;
        bool PanelDrawn, BarDrawn, CaptionDrawn;
    };
    const Step steps[] = {
        {"everything on", nullptr, 2, true, true, true},
        {"bar image disabled", &RenderCanvasTest::DisableBarImage, 2, true, false, true},
        {"panel deactivated: its children go too", &RenderCanvasTest::DeactivatePanel, 2, false, false,
         false},
        {"panel active again", &RenderCanvasTest::ActivatePanel, 2, true, false, true},
        {"canvas disabled", &RenderCanvasTest::DisableCanvas, 1, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        if (s.Do) (this->*s.Do)();
        Frame();
        EXPECT_EQ(Drawn().Canvases.size(), s.Canvases);
        EXPECT_EQ(QuadOf("Canvas/Panel") != nullptr, s.PanelDrawn);
        EXPECT_EQ(QuadOf("Canvas/Panel/Bar") != nullptr, s.BarDrawn);
        EXPECT_EQ(TextOf("Canvas/Panel/Caption") != nullptr, s.CaptionDrawn);
    }
    EXPECT_EQ(Drawn().Canvases.at(0).Source, &Get<engine::Canvas>("Overlay"));
}

TEST_F(RenderCanvasTest, ACanvasInsideAnotherIsPartOfItAndHidesItsPartWhenDisabled) {
    engine::Object& panel = *engine.Find("Canvas/Panel");
    auto* inner = panel.AddComponent<engine::Canvas>();
    inner->SortOrder = 100;  // ignored: a nested canvas draws in its outer one's pass, in place
    Frame();
    ASSERT_EQ(Drawn().Canvases.size(), 2u);
    EXPECT_NE(QuadOf("Canvas/Panel/Bar"), nullptr);
    EXPECT_EQ(Drawn().QuadsOf(Drawn().Canvases[1]).size(), 5u);

    inner->SetEnabled(false);
    Frame();
    EXPECT_EQ(QuadOf("Canvas/Panel"), nullptr);
    EXPECT_EQ(QuadOf("Canvas/Panel/Bar"), nullptr);
    EXPECT_NE(TextOf("Canvas/CoinsText"), nullptr);
    EXPECT_NE(QuadOf("Canvas/Volume"), nullptr);
}

TEST_F(RenderCanvasTest, TheRecordedTextIsTheLabelsTextAtTheFrame) {
    engine::Text& coins = Get<engine::Text>("Canvas/CoinsText");
    Frame();
    coins.Value = "a longer text than before, so the label's own storage moves";
    // The recorded list holds its own copy: what was drawn, not what the label says now.
    ASSERT_NE(host.Renderer.FindText("120"), nullptr);
    EXPECT_EQ(host.Renderer.FindText(coins.Value), nullptr);
    Frame();
    EXPECT_EQ(host.Renderer.FindText("120"), nullptr);
    ASSERT_NE(host.Renderer.FindText(coins.Value), nullptr);
    EXPECT_EQ(Drawn().TextOf(*TextOf("Canvas/CoinsText")), coins.Value);
}

TEST_F(RenderCanvasTest, WithoutTheGameFontLabelsFallBackToTheRenderersAndThatIsReportedOnce) {
    // This content folder has no fonts at all.
    Run(0.5);
    ASSERT_NE(TextOf("Canvas/CoinsText"), nullptr);
    EXPECT_EQ(TextOf("Canvas/CoinsText")->Font, nullptr);
    EXPECT_EQ(TextOf("Canvas/Panel/Caption")->Font, nullptr);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, "fonts/DejaVuSans.ttf"), 1u);
}

// Labels in the game's font and in fonts of their own, placed by their alignment.
constexpr const char* kLabels = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Plain", "rect": {"size": [400, 60]}, "components": [{"type": "Text", "fields": {"Value": "plain"}}]},
    {"name": "Other", "rect": {"size": [400, 60]}, "components": [{"type": "Text", "fields": {"Value": "other"}}]},
    {"name": "Small", "rect": {"size": [400, 60]},
     "components": [{"type": "Text", "fields": {"Value": "small", "FontSize": 32, "Font": "fonts/DejaVuSans.ttf@32",
                                                "Alignment": "MiddleCenter"}}]},
    {"name": "Missing", "rect": {"size": [400, 60]},
     "components": [{"type": "Text", "fields": {"Value": "missing", "Font": "fonts/Missing.ttf", "Alignment": "LowerRight"}}]}]}
]})";

class RenderLabelTest : public testing_support::ContentFixture {
protected:
    RenderLabelTest() {
        content.CopyFromGame("fonts/DejaVuSans.ttf");
        content.Scene("Labels", kLabels);
    }
    void SetUp() override { ASSERT_TRUE(engine.LoadSceneNow("Labels")); }
    engine::Text& Label(const char* name) {
        return *engine.Find(std::string("Canvas/") + name)->GetComponent<engine::Text>();
    }
    const host::TextRun& DrawnText(const char* name) {
        const host::TextRun* run = host.Renderer.TextRunOf(&Label(name));
        EXPECT_NE(run, nullptr) << name;
        static const host::TextRun none;
        return run ? *run : none;
    }
};

TEST_F(RenderLabelTest, ALabelIsDrawnInItsOwnFontOrTheGamesAndPlacedByItsAlignment) {
    Frame();
    Frame();
    // No font named: the game's own, loaded once and shared.
    const host::FontData* game = DrawnText("Plain").Font;
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Name, "fonts/DejaVuSans.ttf");
    EXPECT_EQ(game->PixelSize, 48);
    EXPECT_FALSE(game->Glyphs.empty());
    EXPECT_EQ(DrawnText("Other").Font, game);
    EXPECT_EQ(DrawnText("Plain").Align, host::TextAlign::Left);
    EXPECT_EQ(DrawnText("Plain").VerticalAlign, host::TextVerticalAlign::Top);
    // A font of its own, rasterised at its own size, centred both ways.
    ASSERT_NE(DrawnText("Small").Font, nullptr);
    EXPECT_EQ(DrawnText("Small").Font->Name, "fonts/DejaVuSans.ttf@32");
    EXPECT_EQ(DrawnText("Small").Font->PixelSize, 32);
    EXPECT_EQ(DrawnText("Small").PixelSize, 32);
    EXPECT_EQ(DrawnText("Small").Align, host::TextAlign::Center);
    EXPECT_EQ(DrawnText("Small").VerticalAlign, host::TextVerticalAlign::Middle);
    // A font that is not there: named once in the log, and the game's font drawn instead.
    EXPECT_EQ(DrawnText("Missing").Font, game);
    EXPECT_EQ(DrawnText("Missing").Align, host::TextAlign::Right);
    EXPECT_EQ(DrawnText("Missing").VerticalAlign, host::TextVerticalAlign::Bottom);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error, "fonts/Missing.ttf"), 1u);
    EXPECT_EQ(host.Log.Count(host::LogLevel::Error), 1u);

    // Naming another font later draws that one.
    Label("Other").Font = "fonts/DejaVuSans.ttf@32";
    Frame();
    EXPECT_EQ(DrawnText("Other").Font, DrawnText("Small").Font);
    Label("Other").Font.clear();
    Frame();
    EXPECT_EQ(DrawnText("Other").Font, game);
}

TEST_F(RenderLabelTest, EveryAlignmentSplitsIntoARowAndAColumn) {
    using A = host::TextAlign;
    using V = host::TextVerticalAlign;
    const struct {
        engine::TextAnchor Anchor;
        A Align;
        V Vertical;
    } cases[] = {
        {engine::TextAnchor::UpperLeft, A::Left, V::Top},
        {engine::TextAnchor::UpperCenter, A::Center, V::Top},
        {engine::TextAnchor::UpperRight, A::Right, V::Top},
        {engine::TextAnchor::MiddleLeft, A::Left, V::Middle},
        {engine::TextAnchor::MiddleCenter, A::Center, V::Middle},
        {engine::TextAnchor::MiddleRight, A::Right, V::Middle},
        {engine::TextAnchor::LowerLeft, A::Left, V::Bottom},
        {engine::TextAnchor::LowerCenter, A::Center, V::Bottom},
        {engine::TextAnchor::LowerRight, A::Right, V::Bottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Anchor));
        Label("Plain").Alignment = c.Anchor;
        Frame();
        EXPECT_EQ(DrawnText("Plain").Align, c.Align);
        EXPECT_EQ(DrawnText("Plain").VerticalAlign, c.Vertical);
    }
}

// Images filled by each method, and turned ones: alone, inside a turned parent, and about a pivot at an
// edge. The canvas keeps the reference resolution, so at 1920 x 1080 a canvas unit is a pixel.
constexpr const char* kTurns = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Plain", "rect": {"size": [100, 100]}, "components": [{"type": "Image", "fields": {"FillAmount": 0.5}}]},
    {"name": "Up", "rect": {"size": [100, 100]},
     "components": [{"type": "Image", "fields": {"FillAmount": 0.5, "FillMethod": "Vertical"}}]},
    {"name": "Dial", "rect": {"size": [100, 100]},
     "components": [{"type": "Image", "fields": {"FillAmount": 0.5, "FillMethod": "Radial360", "FillOrigin": "Bottom"}}]},
    {"name": "Ray", "rect": {"size": [340, 340]}, "rotation": [0, 0, 90],
     "components": [{"type": "Image", "fields": {"FillAmount": 0.25, "FillMethod": "Radial360"}}]},
    {"name": "Arm", "rect": {"size": [10, 10]}, "rotation": [0, 0, 90], "children": [
      {"name": "Hand", "position": [100, 0, 0], "rect": {"size": [40, 20]}, "rotation": [0, 0, 45],
       "components": [{"type": "Image"}, {"type": "Slider"}]},
      {"name": "Level", "position": [100, 0, 0], "rect": {"size": [40, 20]}, "rotation": [0, 0, -90],
       "components": [{"type": "Image"}]}]},
    {"name": "Door", "position": [-100, 0, 0], "rect": {"size": [200, 50], "pivot": [0, 0.5]}, "rotation": [0, 0, 180],
     "components": [{"type": "Image"}]}]}
]})";

class RenderTurnTest : public testing_support::ContentFixture {
protected:
    RenderTurnTest() { content.Scene("Turns", kTurns); }
    void SetUp() override {
        ASSERT_TRUE(engine.LoadSceneNow("Turns"));
        host.Renderer.SetSize({1920, 1080});
        Frame();
    }
    const host::UiQuad& QuadOf(const char* path) {
        static const host::UiQuad none;
        engine::Object* o = engine.Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        const host::UiQuad* quad = o ? host.Renderer.QuadOf(o->GetComponent<engine::Image>()) : nullptr;
        EXPECT_NE(quad, nullptr) << path;
        return quad ? *quad : none;
    }
};

constexpr float kQuarterTurn = 1.5707964f;

TEST_F(RenderTurnTest, EachImageCarriesItsFillMethodAndAnImageNamingNoneFillsFromTheLeft) {
    struct Case {
        const char* Path;
        host::UiFill Method;
        float Fill;
        host::UiFillOrigin Origin = host::UiFillOrigin::Top;
    };
    const Case cases[] = {{"Canvas/Plain", host::UiFill::Horizontal, 0.5f},
                          {"Canvas/Up", host::UiFill::Vertical, 0.5f},
                          {"Canvas/Ray", host::UiFill::Radial360, 0.25f},
                          {"Canvas/Dial", host::UiFill::Radial360, 0.5f, host::UiFillOrigin::Bottom},
                          {"Canvas/Door", host::UiFill::Horizontal, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(QuadOf(c.Path).Method, c.Method);
        EXPECT_EQ(QuadOf(c.Path).Fill, c.Fill);
        EXPECT_EQ(QuadOf(c.Path).Origin, c.Origin);
    }
    EXPECT_EQ(engine::Image().Method, engine::FillMethod::Horizontal);
    EXPECT_EQ(engine::Image().Origin, engine::FillOrigin::Top);
    // A slider's bar is a horizontal fill whatever the image under it says.
    engine::Object& hand = *engine.Find("Canvas/Arm/Hand", true);
    EXPECT_EQ(host.Renderer.QuadOf(hand.GetComponent<engine::Slider>())->Method, host::UiFill::Horizontal);
}

TEST_F(RenderTurnTest, AnUnturnedImageHasNoAngleAndKeepsItsRectangle) {
    const host::UiQuad& plain = QuadOf("Canvas/Plain");
    EXPECT_EQ(plain.Angle, 0);
    EXPECT_EQ(plain.Rect, (host::ScreenRect{910, 490, 100, 100}));
}

TEST_F(RenderTurnTest, ATurnedImageCarriesItsAngleAndParentsCarryTheirChildrenAboutTheirPivots) {
    struct Case {
        const char* Path;
        float Angle;          // radians, counter-clockwise as seen
        host::Float2 Center;  // of the drawn rectangle, on the screen
        host::Float2 Size;
    };
    const Case cases[] = {
        // Turned about its own centre: the rectangle stays where it is.
        {"Canvas/Ray", kQuarterTurn, {960, 540}, {340, 340}},
        // 100 units right of its parent's pivot; the parent's quarter turn takes it 100 units up (screen
        // y down), and the angles add.
        {"Canvas/Arm/Hand", kQuarterTurn * 1.5f, {960, 440}, {40, 20}},
        // Its own turn undoes its parent's: upright again, but still carried up.
        {"Canvas/Arm/Level", 0, {960, 440}, {40, 20}},
        // A half turn about its left edge: it swings over to the left of that edge.
        {"Canvas/Door", 2 * kQuarterTurn, {960 - 100 - 100, 540}, {200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const host::UiQuad& quad = QuadOf(c.Path);
        // The same turn: a half turn may come as either sign.
        EXPECT_NEAR(std::cos(quad.Angle), std::cos(c.Angle), 1e-4f);
        EXPECT_NEAR(std::sin(quad.Angle), std::sin(c.Angle), 1e-4f);
        EXPECT_NEAR(quad.Rect.Center().X, c.Center.X, 1e-3f);
        EXPECT_NEAR(quad.Rect.Center().Y, c.Center.Y, 1e-3f);
        EXPECT_EQ(quad.Rect.Width, c.Size.X);
        EXPECT_EQ(quad.Rect.Height, c.Size.Y);
    }
    // The slider's bar turns with the image it lies on.
    engine::Object& hand = *engine.Find("Canvas/Arm/Hand", true);
    const host::UiQuad* bar = host.Renderer.QuadOf(hand.GetComponent<engine::Slider>());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Angle, QuadOf("Canvas/Arm/Hand").Angle);
    EXPECT_EQ(bar->Rect, QuadOf("Canvas/Arm/Hand").Rect);
}

TEST_F(RenderTurnTest, ATurnSetAtRunTimeReachesTheNextFrameAndHitTestsStayOnTheUnturnedRectangle) {
    engine::Object& plain = *engine.Find("Canvas/Plain", true);
    plain.SetLocalEulerAngles({0, 0, -90});  // a quarter turn clockwise
    Frame();
    EXPECT_NEAR(QuadOf("Canvas/Plain").Angle, -kQuarterTurn, 1e-4f);
    EXPECT_EQ(engine::ui::ScreenRectOf(plain, {1920, 1080}), (host::ScreenRect{910, 490, 100, 100}));
}

}  // namespace
