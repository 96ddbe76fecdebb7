#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/button.hpp"
#include "engine/components/image.hpp"
#include "engine/components/on_screen_controls.hpp"
#include "engine/engine.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "support/engine_fixture.hpp"

// The in-level UI of the gameplay scene (the HUD, the touch controls and the end, pause and time-out
// screens) as it fits a 16:9 window and a 20:9 phone: every control on the screen, none under another of
// the same screen, every picture it names loaded.
namespace {

struct Control {
    std::string Path;
    host::ScreenRect Rect;
};

std::string PathOf(const engine::Object& o) {
    return o.Parent() ? PathOf(*o.Parent()) + "/" + o.Name : o.Name;
}

bool Overlap(const host::ScreenRect& a, const host::ScreenRect& b) {
    return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

class InLevelLayout : public testing_support::GameFixture {
protected:
    // Shows the objects at their full size, as the screens' entrance tweens leave them.
    static void FullSize(engine::Object& o) {
        o.SetLocalScale(1);
        for (engine::Object* child : o.Children()) FullSize(*child);
    }

    // The controls under `o`, grouped by the object whose children they are: a screen's buttons are
    // siblings, and siblings must not cover each other.
    void Collect(engine::Object& o, host::ScreenSize screen, std::vector<std::vector<Control>>& groups) {
        std::vector<Control> here;
        for (engine::Object* child : o.Children()) {
            if (child->GetComponent<engine::Button>() || child->GetComponent<engine::OnScreenButton>() ||
                child->GetComponent<engine::OnScreenJoystick>()) {
                const auto rect = engine::ui::ScreenRectOf(*child, screen);
                if (rect) here.push_back({PathOf(*child), *rect});
            }
            if (const auto* image = child->GetComponent<engine::Image>()) {
                images++;
                if (image->Sprite) sprites++;
            }
            Collect(*child, screen, groups);
        }
        if (!here.empty()) groups.push_back(std::move(here));
    }

    int images = 0, sprites = 0;
};

TEST_F(InLevelLayout, ControlsFitTheScreenAndNoneCoversAnotherOnWideAndPhoneScreens) {
    ASSERT_TRUE(engine.LoadSceneNow("Gameplay"));
    for (const char* asset : {"ui/", "fonts/", "sounds/"})
        EXPECT_EQ(host.Log.Count(host::LogLevel::Error, asset), 0u)
            << "every " << asset << " asset named loads";
    for (const host::ScreenSize screen :
         {host::ScreenSize{1920, 1080}, host::ScreenSize{1280, 720}, host::ScreenSize{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(screen.Width) + "x" + std::to_string(screen.Height));
        std::vector<std::vector<Control>> groups;
        images = sprites = 0;
        for (const char* root : {"Canvas/Hud", "Canvas/CinematicPanel", "PlayerControls", "Screens"}) {
            engine::Object* o = engine.Find(root, true);
            ASSERT_NE(o, nullptr) << root;
            FullSize(*o);
            Collect(*o, screen, groups);
        }
        std::size_t controls = 0;
        for (const auto& group : groups) {
            for (std::size_t i = 0; i < group.size(); ++i) {
                const Control& c = group[i];
                ++controls;
                EXPECT_GT(c.Rect.Width, 40) << c.Path << ": big enough for a finger";
                EXPECT_GT(c.Rect.Height, 40) << c.Path;
                EXPECT_GE(c.Rect.X, 0) << c.Path;
                EXPECT_GE(c.Rect.Y, 0) << c.Path;
                EXPECT_LE(c.Rect.X + c.Rect.Width, float(screen.Width)) << c.Path;
                EXPECT_LE(c.Rect.Y + c.Rect.Height, float(screen.Height)) << c.Path;
                for (std::size_t k = i + 1; k < group.size(); ++k)
                    EXPECT_FALSE(Overlap(c.Rect, group[k].Rect)) << c.Path << " covers " << group[k].Path;
            }
        }
        EXPECT_GE(controls, 25u) << "the HUD's pause, the touch controls and the screens' buttons";
        // Only the dimming backdrops of the screens and a few plain bars are flat colour.
        EXPECT_GE(sprites * 10, images * 8) << sprites << " of " << images << " images show a picture";
    }
}

}  // namespace
