#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween_chain.hpp"

namespace game {

// The character selection: the hero cards pop in, the chosen hero and its highlight show, a pick is stored
// at once in the game manager and the progress record, Next goes on to the level selection and Back to
// the main menu, each with its ads.
class PlayerSelection final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(PlayerSelection)
public:
    static void Describe(engine::ClassBuilder<PlayerSelection>& c);
    void Start() override;

    void SelectPlayer(int a);
    void Next();
    void Home();

    engine::Ref<engine::Object> TransPanel;
    float TransPanelTime = 0.5f;
    engine::Ref<engine::Object> Fg;
    engine::Ref<engine::Object> ZemkoPlayer;
    engine::Ref<engine::Object> TavikPlayer;
    engine::Ref<engine::Object> NextBtn;
    engine::Ref<engine::Object> Back;
    std::vector<engine::Ref<engine::Object>> Glow;
    std::vector<engine::Ref<engine::Object>> Players;

private:
    void ActiveGlow();
    void ActivePlayer();
    void Opened();
    void Reopened();
    void HeroesShown();
    // A stored pick with no hero (a stale or corrupt save) becomes hero 0, so a level always has a hero.
    void CheckSelection();
    bool SlidePanel(float x, void (PlayerSelection::*done)());
    bool BeginLeaving();
    void NextChosen();
    void HomeChosen();
    engine::Routine StayIfNotLeft();

    engine::TweenChain opening_;
    bool opened_ = false;
    bool leaving_ = false;
};

}  // namespace game
