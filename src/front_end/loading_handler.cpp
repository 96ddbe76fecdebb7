#include "front_end/loading_handler.hpp"

#include <algorithm>
#include <memory>

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

namespace {
// The engine's progress stops here while the loaded scene waits to be activated.
constexpr float kLoadedProgress = 0.9f;
constexpr const char* kMainMenu = "MainMenu";
}  // namespace

void LoadingHandler::Describe(engine::ClassBuilder<LoadingHandler>& c) {
    c.Field("_silder", &LoadingHandler::_silder);
}

float LoadingHandler::BarFill(float progress) {
    return std::clamp(progress / kLoadedProgress, 0.0f, 1.0f);
}

void LoadingHandler::Start() {
    if (engine::Image* bar = _silder.Get()) {
        bar->SetFill(0);
    } else {
        Log().Error("LoadingHandler: no _silder to show the progress on");
    }
    StartRoutine(Loading());
    if (MonetizationManager* ads = screen::Ads()) {
        ads->ShowBigBannerAd();
        ads->showBannerAd();
    }
}

engine::Routine LoadingHandler::Loading() {
    const std::shared_ptr<engine::AsyncOperation> load = GetEngine().LoadSceneAsync(kGameplayScene);
    while (!load->IsDone()) {
        if (engine::Image* bar = _silder.Get()) bar->SetFill(BarFill(load->Progress()));
        co_await engine::NextFrame{};
    }
    if (!load->Failed()) co_return;
    // The engine has logged why; a player left on this screen could only quit, so the menu takes them back.
    Log().Error(std::string("LoadingHandler: \"") + kGameplayScene + "\" could not be loaded; back to \"" +
                kMainMenu + "\"");
    if (GameManager* manager = GameManager::instance.Get()) {
        manager->ChangeScene(kMainMenu);
    } else {
        GetEngine().LoadScene(kMainMenu);
    }
}

}  // namespace game
