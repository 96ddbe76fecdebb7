/*
 * Runs the shop panel's opening and closing as a small state machine over one tween chain.
 * OpenShop and CloseShop fill the chain with a step for each part that is set, and the end of the
 * chain calls Opened or Closed, which settle the state and pass control on to the ads or the main
 * menu. Both directions share the chain, so a close during opening, or an open during closing,
 * calls Halt before the chain is filled again.
 */
#include "shop/shop_panel_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "engine/logger.hpp"
#include "engine/tween.hpp"
#include "front_end/main_menu_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "shop/shop_system.hpp"
#include "state/game_data.hpp"

namespace game {

namespace {
using engine::TweenProperty;
// Seconds per step: with all five parts set, a full opening takes 5 x 0.3 = 1.5 s.
constexpr float kStep = 0.3f;
}  // namespace

void ShopPanelHandler::Describe(engine::ClassBuilder<ShopPanelHandler>& c) {
    c.Field("MiniPanel", &ShopPanelHandler::MiniPanel)
        .Field("Label", &ShopPanelHandler::Label)
        .Field("GlassesBtn", &ShopPanelHandler::GlassesBtn)
        .Field("CapBtn", &ShopPanelHandler::CapBtn)
        .Field("Back", &ShopPanelHandler::Back)
        .Operation("OpenShop", &ShopPanelHandler::OpenShop)
        .Operation("CloseShop", &ShopPanelHandler::CloseShop);
}

// A hidden panel's chain is gone with it; the next open starts afresh.
void ShopPanelHandler::OnDisable() {
    chain_.Stop();
    // Left at Open, the state would make the next OpenShop return at once.
    state_ = State::Closed;
}

void ShopPanelHandler::Halt() {
    chain_.Stop();
    // The parts' own tweens are killed along with the chain, so none from the old direction pulls
    // against the new one.
    for (const engine::Ref<engine::Object>* part : {&MiniPanel, &Label, &GlassesBtn, &CapBtn, &Back}) {
        if (engine::Object* o = part->Get()) Tweens().Kill(*o);
    }
}

void ShopPanelHandler::OpenShop() {
    if (state_ == State::Opening || state_ == State::Open) return;
    if (state_ == State::Closing) Halt();
    state_ = State::Opening;
    screen::SetActive(SelectedHeroPreview(*this), true);
    chain_.Clear();
    if (engine::Object* o = MiniPanel.Get()) chain_.Step(*o, TweenProperty::FillAmount, 1, kStep);
    for (const engine::Ref<engine::Object>* part : {&Label, &GlassesBtn, &CapBtn, &Back}) {
        if (engine::Object* o = part->Get()) chain_.Step(*o, TweenProperty::Scale, 1, kStep);
    }
    // With no part set there is nothing to wait for, so the end handler runs directly and the
    // state does not stay at Opening.
    if (chain_.StepCount() == 0) {
        Opened();
        return;
    }
    chain_.Then(engine::AnswerTo(*this, &ShopPanelHandler::Opened));
    chain_.Start(Tweens(), *this);
}

void ShopPanelHandler::Opened() {
    state_ = State::Open;
    const GameData* record = screen::Progress();
    MonetizationManager* ads = screen::Ads();
    if (ads && record && record->MenuAd) ads->ShowGoogleInterstitialMediation();
}

void ShopPanelHandler::CloseShop() {
    if (state_ == State::Closing || state_ == State::Closed) return;
    if (state_ == State::Opening) Halt();
    state_ = State::Closing;
    screen::PlayClip(*this, &AudioClipsSource::GenericButtonClip);
    chain_.Clear();
    for (const engine::Ref<engine::Object>* part : {&Back, &GlassesBtn, &CapBtn, &Label}) {
        if (engine::Object* o = part->Get()) chain_.Step(*o, TweenProperty::Scale, 0, kStep);
    }
    if (engine::Object* o = MiniPanel.Get()) chain_.Step(*o, TweenProperty::FillAmount, 0, kStep);
    if (chain_.StepCount() == 0) {
        Closed();
        return;
    }
    chain_.Then(engine::AnswerTo(*this, &ShopPanelHandler::Closed));
    chain_.Start(Tweens(), *this);
}

void ShopPanelHandler::Closed() {
    state_ = State::Closed;
    screen::SetActive(SelectedHeroPreview(*this), false);
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    // Without a menu there is no ShopPanel to hide, so the handler switches off its own object;
    // the menu buttons and the banner are then not brought back.
    if (!menu) {
        Log().Error("ShopPanelHandler: no MainMenuHandler to give the menu back to");
        Owner().SetActive(false);
        return;
    }
    screen::SetActive(menu->ShopPanel.Get(), false);
    menu->OpenMenuBtns();
    if (MonetizationManager* ads = screen::Ads()) ads->ShowBigBannerAd();
}

}  // namespace game
