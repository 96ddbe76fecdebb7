#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"

namespace game {

// The in-level interface: life icons, the cinematic's panel, and the end-of-level screens. For now it
// holds what the level flow drives; the screens come with the in-level UI.
class UIManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(UIManager)
public:
    static void Describe(engine::ClassBuilder<UIManager>& c) {
        c.Field("Heart", &UIManager::Heart).Field("CinematicPanel", &UIManager::CinematicPanel);
    }
    void Awake() override { instance = this; }

    static engine::Ref<UIManager> instance;

    std::vector<engine::Ref<engine::Object>> Heart;  // life icons, shown while i < lives left
    engine::Ref<engine::Object> CinematicPanel;      // shown while the level's cinematic plays
};

}  // namespace game
