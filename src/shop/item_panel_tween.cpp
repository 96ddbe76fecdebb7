/*
 * Starts a short scale on a panel's children and returns the longer lead tween, and lets the tab
 * be pressed again afterwards.
 */
#include "shop/item_panel_tween.hpp"

#include "engine/components/button.hpp"
#include "engine/object.hpp"

namespace game {

namespace {
constexpr float kChildren = 0.2f;
constexpr float kFirst = 0.4f;
}  // namespace

engine::TweenHandle ScaleItemPanel(engine::TweenManager& tweens, engine::Object& panel, float to) {
    // Kills come before any new tween, so they cannot stop the lead tween started below.
    for (int i = 0; i < panel.ChildCount(); ++i) tweens.Kill(*panel.Child(i));
    engine::Object* first = panel.Child(0);
    if (!first) return {};
    engine::TweenHandle lead = tweens.Scale(*first, to, kFirst);
    for (int i = 0; i < panel.ChildCount(); ++i) tweens.Scale(*panel.Child(i), to, kChildren);
    return lead;
}

void GiveTabBack(engine::Object* tab) {
    if (auto* button = tab ? tab->GetComponent<engine::Button>() : nullptr) button->Interactable = true;
}

}  // namespace game
