/*
 * Opens and closes the pause panel with two tween chains on real time, which run whatever the time
 * scale is. Opening fills the panel, pops its parts in and ends in Opened; closing shrinks the
 * parts, empties the panel and ends in Closed. Each direction stops the other's chain first, so
 * the two do not compete for the same objects.
 */
#include "level_ui/pause_panel_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "level_ui/screen_support.hpp"
#include "level_ui/ui_manager.hpp"
#include "state/game_data.hpp"

namespace game {

namespace {
using engine::TweenProperty;
constexpr float kPop = 0.2f;
constexpr float kFill = 0.3f;
}  // namespace

void PausePanelHandler::Describe(engine::ClassBuilder<PausePanelHandler>& c) {
    c.Field("Resume", &PausePanelHandler::Resume)
        .Field("Restart", &PausePanelHandler::Restart)
        .Field("Home", &PausePanelHandler::Home)
        .Field("Option", &PausePanelHandler::Option)
        .Field("Label", &PausePanelHandler::Label)
        .Field("Panel", &PausePanelHandler::Panel)
        .Operation("OpenPause", &PausePanelHandler::OpenPause)
        .Operation("ClosePause", &PausePanelHandler::ClosePause);
}

void PausePanelHandler::OpenPause() {
    Log().Info("Opening Pause Panel");
    // Also keeps a close that is under way from reaching Closed, which would set the time scale to
    // 1 behind the reopened panel.
    closing_.Stop();
    opening_.Clear();
    if (engine::Object* panel = Panel.Get()) opening_.Step(*panel, TweenProperty::FillAmount, 1, kFill);
    for (const engine::Ref<engine::Object>* part : {&Label, &Resume, &Restart, &Option, &Home}) {
        if (engine::Object* o = part->Get()) opening_.Step(*o, TweenProperty::Scale, 1, kPop);
    }
    if (opening_.StepCount() == 0) {
        // An empty chain has no last step to carry the callback, so it is called directly.
        Opened();
        return;
    }
    opening_.Then(engine::AnswerTo(*this, &PausePanelHandler::Opened));
    opening_.Start(Tweens(), *this, /*realTime=*/true);
}

void PausePanelHandler::Opened() {
    if (engine::Object* resume = Resume.Get()) {
        // Runs outside opening_, so stopping that chain does not end it; ClosePause kills it by
        // object.
        Tweens().Scale(*resume, 0.9f, kPop).SetRealTime().SetLoops(-1, engine::LoopType::Yoyo);
    }
    MonetizationManager* ads = screen::Ads();
    if (!ads) return;
    const GameData* progress = screen::Progress();
    if (progress && progress->PauseAd) ads->ShowInterstitialMediation();
    ads->ShowBigBannerAd();
}

void PausePanelHandler::ClosePause() {
    if (engine::Object* resume = Resume.Get()) Tweens().Kill(*resume);
    // What is left of the opening never runs: no late pop-in and no ads over a closing panel.
    opening_.Stop();
    closing_.Clear();
    for (const engine::Ref<engine::Object>* part : {&Resume, &Restart, &Option, &Home, &Label}) {
        if (engine::Object* o = part->Get()) closing_.Step(*o, TweenProperty::Scale, 0, kPop);
    }
    // The panel empties last, after its contents are gone. With all five parts present, Closed
    // comes after 5 x 0.2 + 0.3 = 1.3 seconds.
    if (engine::Object* panel = Panel.Get()) closing_.Step(*panel, TweenProperty::FillAmount, 0, kFill);
    if (closing_.StepCount() == 0) {
        // Must run even with nothing to animate, as it restores the time scale and the controls.
        Closed();
        return;
    }
    closing_.Then(engine::AnswerTo(*this, &PausePanelHandler::Closed));
    closing_.Start(Tweens(), *this, /*realTime=*/true);
}

void PausePanelHandler::Closed() {
    GetEngine().SetTimeScale(1);
    UIManager* ui = UIManager::instance.Get();
    if (ui) screen::SetActive(ui->PausePanel.Get(), false);
    // Controls that were off before the pause stay off. With no UIManager to ask, they are
    // switched on.
    screen::SetControlsEnabled(!ui || ui->ControlsBeforePause());
    if (ui) screen::SetActive(ui->PauseBtn.Get(), true);
}

}  // namespace game
