#include "level_objects/self_destroying.hpp"

#include "engine/engine.hpp"

namespace game {

void SelfDestroying::Start() {
    GetEngine().Destroy(Owner(), 2);
}

}  // namespace game
