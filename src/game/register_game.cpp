/*
 * Fills the engine's registry with the game's behaviour classes, so that a layout can name them.
 * RegisterGame() adds the classes of the state, gameplay, level, ads, front-end and shop folders
 * itself and leaves the audio ones to RegisterAudio(). It keeps nothing of its own: the registry
 * belongs to the caller.
 */
#include "game/register_game.hpp"

#include "ads/monetization_manager.hpp"
#include "ads/server_calling.hpp"
#include "audio/register_audio.hpp"
#include "front_end/level_handler.hpp"
#include "front_end/loading_handler.hpp"
#include "front_end/main_menu_handler.hpp"
#include "front_end/player_selection.hpp"
#include "front_end/quit_menu_handler.hpp"
#include "front_end/setting_handler.hpp"
#include "front_end/splash_handler.hpp"
#include "gameplay/camera_collision.hpp"
#include "gameplay/camera_follow_mine.hpp"
#include "gameplay/game_timer.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "gameplay/player_inverntory.hpp"
#include "gameplay/player_manager.hpp"
#include "gameplay/zemko_controller.hpp"
#include "level_objects/arrow_movement.hpp"
#include "level_objects/auto_destroy.hpp"
#include "level_objects/damage_by_player.hpp"
#include "level_objects/destructable_object.hpp"
#include "level_objects/finish_rotate.hpp"
#include "level_objects/pickable_manager.hpp"
#include "level_objects/self_destroying.hpp"
#include "level_objects/spider_movement.hpp"
#include "level_objects/texture_scrolling.hpp"
#include "level_ui/level_complete_handler.hpp"
#include "level_ui/level_fail_handler.hpp"
#include "level_ui/pause_panel_handler.hpp"
#include "level_ui/ui_manager.hpp"
#include "shop/caps_panel_handler.hpp"
#include "shop/glasses_panel_handler.hpp"
#include "shop/shop_panel_handler.hpp"
#include "shop/shop_system.hpp"
#include "state/game_manager.hpp"
#include "state/play_fab_manager.hpp"

namespace game {

// A new behaviour class needs its header included above and an Add line here; without the line the
// code still compiles, but layouts cannot find the class by name. Plain field structs such as
// SMode and Slevel are not behaviours and have no line of their own.
void RegisterGame(engine::Registry& registry) {
    registry.Add<GameManager>();
    registry.Add<PlayFabManager>();
    registry.Add<GameplayHandler>();
    registry.Add<PlayerManager>();
    registry.Add<PlayerInverntory>();
    registry.Add<GameTimer>();
    registry.Add<ZemkoController>();
    registry.Add<CameraFollowMine>();
    registry.Add<CameraCollision>();
    registry.Add<SpiderMovement>();
    registry.Add<ArrowMovement>();
    registry.Add<FinishRotate>();
    // The lower-case first letter is part of the type's real name, as with settingHandler below.
    registry.Add<textureScrolling>();
    registry.Add<AutoDestroy>();
    registry.Add<SelfDestroying>();
    registry.Add<DestructableObject>();
    registry.Add<DamageByPlayer>();
    registry.Add<PickableManager>();
    registry.Add<UIManager>();
    registry.Add<LevelCompleteHandler>();
    registry.Add<LevelFailHandler>();
    registry.Add<PausePanelHandler>();
    registry.Add<MonetizationManager>();
    registry.Add<ServerCalling>();
    registry.Add<SplashHandler>();
    registry.Add<LoadingHandler>();
    registry.Add<PlayerSelection>();
    registry.Add<LevelHandler>();
    registry.Add<MainMenuHandler>();
    registry.Add<settingHandler>();
    registry.Add<QuitMenuHandler>();
    registry.Add<ShopSystem>();
    registry.Add<ShopPanelHandler>();
    registry.Add<GlassesPanelHandler>();
    registry.Add<CapsPanelHandler>();
    // The audio classes are listed beside their own code, so a new one is added there and not in
    // this function.
    RegisterAudio(registry);
}

}  // namespace game
