#pragma once

#include <memory>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "state/game_data.hpp"

namespace game {

// The ad mediation over the two ad networks, kept for the whole run. For now it answers the calls the
// level flow makes; the placements come with the ad mediation itself.
class MonetizationManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(MonetizationManager)
public:
    static void Describe(engine::ClassBuilder<MonetizationManager>& c) {
        c.Field("Gdata", &MonetizationManager::Gdata);
    }
    void Awake() override;

    void HideBigBanner();

    static engine::Ref<MonetizationManager> instance;
    std::shared_ptr<GameData> Gdata;
};

}  // namespace game
