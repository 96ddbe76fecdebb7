#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/tween_chain.hpp"

namespace game {

// The opening and closing of the whole shop panel: its background fills, then the title, the two tabs and
// Back pop in one after another; closing takes them away in reverse and gives the menu back.
//
// Opening an open shop, or closing a closed one, does nothing (a double tap acts once); closing while it
// opens turns it round from where it is.
class ShopPanelHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ShopPanelHandler)
public:
    static void Describe(engine::ClassBuilder<ShopPanelHandler>& c);
    void OnDisable() override;

    void OpenShop();
    void CloseShop();

    enum class State { Closed, Opening, Open, Closing };
    State CurrentState() const { return state_; }

    engine::Ref<engine::Object> MiniPanel;
    engine::Ref<engine::Object> Label;
    engine::Ref<engine::Object> GlassesBtn;
    engine::Ref<engine::Object> CapBtn;
    engine::Ref<engine::Object> Back;

private:
    void Opened();
    void Closed();
    void Halt();

    engine::TweenChain chain_;
    State state_ = State::Closed;
};

}  // namespace game
