#include "game/register_game.hpp"

#include "ads/monetization_manager.hpp"
#include "audio/register_audio.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/player_manager.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_manager.hpp"

namespace game {

void RegisterGame(engine::Registry& registry) {
    registry.Add<GameManager>();
    registry.Add<GameplayHandler>();
    registry.Add<PlayerManager>();
    registry.Add<UIManager>();
    registry.Add<MonetizationManager>();
    RegisterAudio(registry);
}

}  // namespace game
