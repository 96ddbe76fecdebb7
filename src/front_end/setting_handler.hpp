#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/components/slider.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"
#include "engine/tween_chain.hpp"

namespace game {

struct GameData;

// The settings panel of the main menu and of the paused game: music and effects volumes and the graphics
// quality, written straight into the progress record. Everything it animates runs on real time, so it
// moves over the frozen game too.
//
// Opening an open panel, or closing a closed one, does nothing (a double tap acts once); closing while it
// opens, or opening while it closes, turns it round from where it is.
class settingHandler final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(settingHandler)
public:
    static void Describe(engine::ClassBuilder<settingHandler>& c);
    void OnDisable() override;

    void OnsettingOpen();
    void OnsettingClose();
    void SetQuality(int QualityNo);
    void SetMusic();
    void SetSounds();

    enum class State { Closed, Opening, Open, Closing };
    State CurrentState() const { return state_; }

    engine::Ref<engine::Object> FG;
    engine::Ref<engine::Object> Back;
    engine::Ref<engine::Object> Sound;
    engine::Ref<engine::Object> Music;
    engine::Ref<engine::Object> Quality;
    std::vector<engine::Ref<engine::Object>> QualityBtns;  // element i stands for quality level i
    engine::Ref<engine::Slider> MusicSlider;
    engine::Ref<engine::Slider> SoundSlider;

private:
    void InitSetting();
    void StartAppear();
    engine::Routine AppearQualityBtns();
    engine::Routine HideSetting();
    void Closed();
    void TintQualityBtn(std::size_t index, int chosen);
    // Stops what is under way: the chain, the routine and the panel's tweens.
    void Halt();

    engine::TweenChain chain_;
    engine::RoutineId routine_{};
    State state_ = State::Closed;
};

}  // namespace game
