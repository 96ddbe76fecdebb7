#pragma once

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"

namespace game {

// The shop's caps tab panel: its children pop in or out, and once they have, the menu's Capsbtn takes
// taps again (closing also hides the panel). A new open or close stops the one under way.
class CapsPanelHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(CapsPanelHandler)
public:
    static void Describe(engine::ClassBuilder<CapsPanelHandler>& c);
    void OnDisable() override;

    void OpenCapsPanel();
    void CloseCapsPanel();

    // The panel is moving: its tab waits for the end.
    bool Moving() const { return moving_; }

private:
    void Opened();
    void Closed();

    bool moving_ = false;
};

}  // namespace game
