#pragma once

#include "engine/tween.hpp"

namespace engine {
class Object;
}

namespace game {

// The tweens of a shop tab's panel: every child of the panel scales to `to` in 0.2 s, and with them its
// first child in 0.4 s, whose tween is returned (inert when the panel has no child) so that the caller
// can follow its end. Tweens of the panel's children under way are stopped first, without their ends.
engine::TweenHandle ScaleItemPanel(engine::TweenManager& tweens, engine::Object& panel, float to);

// Makes a shop tab button interactable again once its panel has finished moving.
void GiveTabBack(engine::Object* tab);

}  // namespace game
