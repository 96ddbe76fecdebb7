#include "level_ui/ui_manager.hpp"

namespace game {

engine::Ref<UIManager> UIManager::instance;

}  // namespace game
