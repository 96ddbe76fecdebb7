/*
 * Runs the quit dialog as a four-state machine: OpenQuit() and CloseQuit() each fill the same
 * tween chain, and Opened() or Closed() settles the state when that chain ends. Because the chain
 * is shared, a call that reverses a running animation goes through Halt() before it refills it.
 * Closed() gives the screen back to MainMenuHandler.
 */
#include "front_end/quit_menu_handler.hpp"

#include "ads/monetization_manager.hpp"
#include "engine/logger.hpp"
#include "engine/tween.hpp"
#include "front_end/main_menu_handler.hpp"
#include "level_ui/screen_support.hpp"
#include "state/game_data.hpp"

namespace game {

namespace {
using engine::TweenProperty;
constexpr float kPop = 0.2f;
constexpr float kFill = 0.3f;
constexpr float kEmpty = 0.2f;
}  // namespace

void QuitMenuHandler::Describe(engine::ClassBuilder<QuitMenuHandler>& c) {
    c.Field("Text", &QuitMenuHandler::Text)
        .Field("Yes", &QuitMenuHandler::Yes)
        .Field("No", &QuitMenuHandler::No)
        .Field("FG", &QuitMenuHandler::FG)
        .Operation("OpenQuit", &QuitMenuHandler::OpenQuit)
        .Operation("CloseQuit", &QuitMenuHandler::CloseQuit);
}

void QuitMenuHandler::OnDisable() {
    // Closed() sets the state before it hides the panel, so a hide that comes from there ends
    // here; a hide in another state stops the chain.
    if (state_ == State::Closed) return;
    chain_.Stop();
    state_ = State::Closed;
}

void QuitMenuHandler::Halt() {
    chain_.Stop();
    for (const engine::Ref<engine::Object>* part : {&FG, &Text, &Yes, &No}) {
        if (engine::Object* o = part->Get()) Tweens().Kill(*o);
    }
    // The owner is included because CloseQuit() runs its last fill on it when no QuitPanel is
    // found.
    Tweens().Kill(Owner());
}

void QuitMenuHandler::OpenQuit() {
    if (state_ == State::Opening || state_ == State::Open) return;
    if (state_ == State::Closing) Halt();
    state_ = State::Opening;
    chain_.Clear();
    if (engine::Object* fg = FG.Get()) chain_.Step(*fg, TweenProperty::FillAmount, 1, kFill);
    for (const engine::Ref<engine::Object>* part : {&Text, &Yes, &No}) {
        if (engine::Object* o = part->Get()) chain_.Step(*o, TweenProperty::Scale, 1, kPop);
    }
    // With none of the parts assigned there is no step to wait for, so the dialog counts as open
    // at once.
    if (chain_.StepCount() == 0) {
        Opened();
        return;
    }
    chain_.Then(engine::AnswerTo(*this, &QuitMenuHandler::Opened));
    chain_.Start(Tweens(), *this);
}

void QuitMenuHandler::Opened() {
    state_ = State::Open;
    const GameData* record = screen::Progress();
    MonetizationManager* ads = screen::Ads();
    if (ads && record && record->MenuAd) ads->ShowGoogleInterstitialMediation();
}

void QuitMenuHandler::CloseQuit() {
    if (state_ == State::Closing || state_ == State::Closed) return;
    if (state_ == State::Opening) Halt();
    state_ = State::Closing;
    chain_.Clear();
    // The reverse of the order in which OpenQuit() brings them in.
    for (const engine::Ref<engine::Object>* part : {&No, &Yes, &Text}) {
        if (engine::Object* o = part->Get()) chain_.Step(*o, TweenProperty::Scale, 0, kPop);
    }
    // The closing empties the dialog's own image (the menu's QuitPanel), not FG.
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    // The owner stands in for a missing QuitPanel, so the chain gets at least this one step and
    // needs no StepCount() check as in OpenQuit().
    engine::Object* dialog = menu && menu->QuitPanel ? menu->QuitPanel.Get() : &Owner();
    chain_.Step(*dialog, TweenProperty::FillAmount, 0, kEmpty)
        .Then(engine::AnswerTo(*this, &QuitMenuHandler::Closed));
    chain_.Start(Tweens(), *this);
}

void QuitMenuHandler::Closed() {
    state_ = State::Closed;
    MainMenuHandler* menu = MainMenuHandler::Instance.Get();
    if (!menu) {
        Log().Error("QuitMenuHandler: no MainMenuHandler to give the menu back to");
        Owner().SetActive(false);
        return;
    }
    menu->OpenMenuBtns();
    screen::SetActive(menu->QuitPanel.Get(), false);
}

}  // namespace game
