#include "state/game_manager.hpp"

#include "engine/engine.hpp"

namespace game {

engine::Ref<GameManager> GameManager::instance;

void GameManager::Describe(engine::ClassBuilder<GameManager>& c) {
    c.Field("Mission", &GameManager::Mission)
        .Field("ModeSelected", &GameManager::ModeSelected)
        .Field("PlayerSelected", &GameManager::PlayerSelected)
        .Field("Glasses", &GameManager::Glasses)
        .Field("Caps", &GameManager::Caps)
        .Field("GData", &GameManager::GData);
}

void GameManager::Awake() {
    if (GameManager* live = instance.Get(); live && live != this) {
        // The first manager stays the instance, so what it has gathered survives entering a scene
        // that contains another one.
        GetEngine().Destroy(Owner());
        return;
    }
    instance = this;
    GetEngine().DontDestroyOnLoad(Owner());
}

namespace {

// Wears item `index` of a one-hot array; an index outside the array (a stale save) wears nothing, and so
// does one the record does not own: the purchase preference says only that some item of the kind was
// bought, and a player who bought cap 2 without wearing it still has cap 0 selected.
void Wear(std::vector<int>& items, const std::vector<int>& owned, int index, const char* kind,
          engine::Logger& log) {
    if (index < 0 || index >= static_cast<int>(items.size())) {
        log.Warning(std::string("Selected ") + kind + " " + std::to_string(index) +
                    " is not an item; none is worn");
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    if (at >= owned.size() || owned[at] <= 0) {
        log.Warning(std::string("Selected ") + kind + " " + std::to_string(index) +
                    " was never bought; none is worn");
        return;
    }
    items[at] = 1;
}

}  // namespace

void GameManager::Start() {
    if (!GData) {
        Log().Error("GameManager has no GameData");
        return;
    }
    const host::Preferences& prefs = *Services().Prefs;
    if (prefs.GetInt("PlayerGlasses", 0) == 1)
        Wear(Glasses, GData->Glasses, GData->GlassesSelected, "glasses", Log());
    if (prefs.GetInt("PlayerCaps", 0) == 1) Wear(Caps, GData->Caps, GData->CapSelected, "cap", Log());
    PlayerSelected = GData->PlayerSelected;
}

void GameManager::ChangeScene(std::string CurrentScene) {
    GetEngine().LoadScene(CurrentScene);
}

}  // namespace game
