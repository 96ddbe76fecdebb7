#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "state/game_data.hpp"

namespace game {

// The one object that lives for the whole run: the level to play, the chosen hero and mode, the worn
// cosmetics, the reward-request flags and the shared progress record.
class GameManager final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(GameManager)
public:
    static void Describe(engine::ClassBuilder<GameManager>& c);
    void Awake() override;
    void Start() override;

    // Loads the scene of that name in place of the current one, at the end of the current operation.
    void ChangeScene(std::string CurrentScene);

    static engine::Ref<GameManager> instance;

    int Mission = 0;
    int ModeSelected = 0;
    int PlayerSelected = 0;
    std::vector<int> Glasses;
    std::vector<int> Caps;
    std::shared_ptr<GameData> GData;
    // Reward requests: what the next completed rewarded video grants.
    bool forRewardCoinsFailed = false;
    bool forRewardCoinsONComplete = false;
    bool SkipLevel = false;
    bool forLevel = false;
    bool forTime = false;
};

}  // namespace game
