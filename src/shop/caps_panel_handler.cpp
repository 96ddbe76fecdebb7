/*
 * Scales the caps panel's items to 1 or 0 and gives the menu's tab back at the end. Opening and
 * closing set moving_, then leave the rest to a completion method on the lead tween. That method,
 * or OnDisable if it comes first, clears the flag and returns the tab.
 */
#include "shop/caps_panel_handler.hpp"

#include "engine/object.hpp"
#include "front_end/main_menu_handler.hpp"
#include "shop/item_panel_tween.hpp"

namespace game {

namespace {
engine::Object* Tab() {
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    return menu ? menu->Capsbtn.Get() : nullptr;
}
}  // namespace

void CapsPanelHandler::Describe(engine::ClassBuilder<CapsPanelHandler>& c) {
    c.Operation("OpenCapsPanel", &CapsPanelHandler::OpenCapsPanel)
        .Operation("CloseCapsPanel", &CapsPanelHandler::CloseCapsPanel);
}

// Hidden halfway (the shop left under it), the panel's end never comes: the tab must not stay dead.
void CapsPanelHandler::OnDisable() {
    if (!moving_) return;
    moving_ = false;
    GiveTabBack(Tab());
}

void CapsPanelHandler::OpenCapsPanel() {
    moving_ = true;
    engine::TweenHandle lead = ScaleItemPanel(Tweens(), Owner(), 1);
    if (lead.IsActive()) {
        lead.OnComplete(engine::AnswerTo(*this, &CapsPanelHandler::Opened));
    } else {
        // No active tween means no completion will come, so the end is run here; otherwise moving_
        // would stay true.
        Opened();
    }
}

void CapsPanelHandler::Opened() {
    moving_ = false;
    GiveTabBack(Tab());
}

void CapsPanelHandler::CloseCapsPanel() {
    moving_ = true;
    engine::TweenHandle lead = ScaleItemPanel(Tweens(), Owner(), 0);
    if (lead.IsActive()) {
        lead.OnComplete(engine::AnswerTo(*this, &CapsPanelHandler::Closed));
    } else {
        Closed();
    }
}

void CapsPanelHandler::Closed() {
    // Cleared before the panel is hidden, so an OnDisable set off by hiding returns early.
    moving_ = false;
    GiveTabBack(Tab());
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    engine::Object* panel = menu && menu->CapsPanel ? menu->CapsPanel.Get() : &Owner();
    panel->SetActive(false);
}

}  // namespace game
