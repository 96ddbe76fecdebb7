#pragma once

#include "engine/class_info.hpp"

namespace game {

// Makes every behaviour class of the game known to layouts by name.
void RegisterGame(engine::Registry& registry);

}  // namespace game
