#include "front_end/splash_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_manager.hpp"

namespace game {

namespace {
constexpr int kFillSteps = 8;
constexpr float kFillStep = 0.125f;
constexpr float kSecondsInScene = 11;
constexpr float kSecondsBeforeAds = 2;
}  // namespace

void SplashHandler::Describe(engine::ClassBuilder<SplashHandler>& c) {
    c.Field("Slider", &SplashHandler::Slider).Field("FillValue", &SplashHandler::FillValue);
}

void SplashHandler::Start() {
    GetEngine().SetTimeScale(1);
    if (!Slider) Log().Error("SplashHandler: no Slider to fill");
    StartRoutine(FillSlider());
    StartRoutine(DelayInScene());
    StartRoutine(LoadAds());
}

// Each step's tween outlasts its step's short wait and runs into the next step's long one.
engine::Routine SplashHandler::FillSlider() {
    for (int step = 0; step < kFillSteps; ++step) {
        co_await engine::WaitSeconds{1};
        if (engine::Image* bar = Slider.Get()) Tweens().Fill(*bar, FillValue, 1);
        FillValue += kFillStep;
        co_await engine::WaitSeconds{0.2f};
    }
}

engine::Routine SplashHandler::DelayInScene() {
    co_await engine::WaitSeconds{kSecondsInScene};
    if (GameManager* manager = GameManager::instance.Get()) {
        manager->ChangeScene("MainMenu");
    } else {
        // Without the run-wide manager the game would stay on the splash for good.
        Log().Error("SplashHandler: no GameManager to change the scene; loading \"MainMenu\" directly");
        GetEngine().LoadScene("MainMenu");
    }
    // The main menu asks for both again on its first frame.
    if (MonetizationManager* ads = screen::Ads()) {
        ads->HideBigBanner();
        ads->HideBannerAd();
    }
}

engine::Routine SplashHandler::LoadAds() {
    co_await engine::WaitSeconds{kSecondsBeforeAds};
    if (MonetizationManager* ads = screen::Ads()) {
        ads->ShowBigBannerAd();
        ads->showBannerAd();
        ads->LoadInterstitial();
    }
}

}  // namespace game
