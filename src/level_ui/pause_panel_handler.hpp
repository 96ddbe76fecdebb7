#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/tween_chain.hpp"

namespace game {

// The pause panel: it opens on real time over the frozen game and, once open, asks for the pause-time ads;
// closing it plays the opening backwards and only then unfreezes the game and gives the controls back.
class PausePanelHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PausePanelHandler)
public:
    static void Describe(engine::ClassBuilder<PausePanelHandler>& c);

    void OpenPause();
    void ClosePause();

    engine::Ref<engine::Object> Resume;
    engine::Ref<engine::Object> Restart;
    engine::Ref<engine::Object> Home;
    engine::Ref<engine::Object> Option;
    engine::Ref<engine::Object> Label;
    engine::Ref<engine::Object> Panel;

private:
    void Opened();
    void Closed();

    engine::TweenChain opening_;
    engine::TweenChain closing_;
};

}  // namespace game
