#pragma once

#include "engine/class_info.hpp"

namespace game {

// Makes the audio behaviours known to layouts by name.
void RegisterAudio(engine::Registry& registry);

}  // namespace game
