#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/tween_chain.hpp"

namespace game {

// The main menu's quit question: pops in over the taken-apart menu, and on No pops out and gives the menu
// back (the menu itself answers Yes). A second open or close while one runs does nothing.
class QuitMenuHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(QuitMenuHandler)
public:
    static void Describe(engine::ClassBuilder<QuitMenuHandler>& c);
    void OnDisable() override;

    void OpenQuit();
    void CloseQuit();

    enum class State { Closed, Opening, Open, Closing };
    State CurrentState() const { return state_; }

    engine::Ref<engine::Object> Text;
    engine::Ref<engine::Object> Yes;
    engine::Ref<engine::Object> No;
    engine::Ref<engine::Object> FG;

private:
    void Opened();
    void Closed();
    void Halt();

    engine::TweenChain chain_;
    State state_ = State::Closed;
};

}  // namespace game
