/*
 * Runs the glasses panel's opening and closing: items scale to 1 or 0, and moving_ is true in
 * between. The lead tween's completion leads to Opened or Closed, which both return the tab, and
 * Closed also deactivates the panel. OnDisable does the same clean-up when the panel is disabled
 * first.
 */
#include "shop/glasses_panel_handler.hpp"

#include "engine/object.hpp"
#include "front_end/main_menu_handler.hpp"
#include "shop/item_panel_tween.hpp"

namespace game {

namespace {
engine::Object* Tab() {
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    return menu ? menu->Glassesbtn.Get() : nullptr;
}
}  // namespace

void GlassesPanelHandler::Describe(engine::ClassBuilder<GlassesPanelHandler>& c) {
    c.Operation("OpenGlassesPanel", &GlassesPanelHandler::OpenGlassesPanel)
        .Operation("CloseGlassesPanel", &GlassesPanelHandler::CloseGlassesPanel);
}

// Hidden halfway (the shop left under it), the panel's end never comes: the tab must not stay dead.
void GlassesPanelHandler::OnDisable() {
    if (!moving_) return;
    moving_ = false;
    GiveTabBack(Tab());
}

void GlassesPanelHandler::OpenGlassesPanel() {
    moving_ = true;
    engine::TweenHandle lead = ScaleItemPanel(Tweens(), Owner(), 1);
    if (lead.IsActive()) {
        lead.OnComplete(engine::AnswerTo(*this, &GlassesPanelHandler::Opened));
    } else {
        Opened();
    }
}

void GlassesPanelHandler::Opened() {
    moving_ = false;
    GiveTabBack(Tab());
}

void GlassesPanelHandler::CloseGlassesPanel() {
    moving_ = true;
    engine::TweenHandle lead = ScaleItemPanel(Tweens(), Owner(), 0);
    if (lead.IsActive()) {
        lead.OnComplete(engine::AnswerTo(*this, &GlassesPanelHandler::Closed));
    } else {
        // With nothing to animate, the panel is still hidden and the tab returned, within this
        // call.
        Closed();
    }
}

void GlassesPanelHandler::Closed() {
    // Must precede SetActive below: OnDisable tests this flag and would give the tab back a second
    // time.
    moving_ = false;
    GiveTabBack(Tab());
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    // Without a menu, or with its panel unset, the handler's own object is hidden instead.
    engine::Object* panel = menu && menu->GlassesPanel ? menu->GlassesPanel.Get() : &Owner();
    panel->SetActive(false);
}

}  // namespace game
