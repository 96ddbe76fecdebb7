#pragma once

#include <string>

#include "engine/behaviour.hpp"
#include "engine/components/text.hpp"
#include "engine/field_codec.hpp"
#include "engine/object.hpp"
#include "engine/routine.hpp"

namespace game {

// The level's countdown: one tick per second of scaled time, shown as mm:ss, with a decorative needle.
// Switched on by the level flow when play begins; the in-level UI switches it off at the end and writes
// `finalcountdown` and `ClockTick` to give time back.
class GameTimer final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(GameTimer)
public:
    static void Describe(engine::ClassBuilder<GameTimer>& c);
    void Awake() override { instance = this; }
    void Start() override;
    void Update() override;

    void UpdateTimer();
    // "mm:ss" of a count in seconds, both parts floored.
    static std::string FormatTime(float seconds);

    static engine::Ref<GameTimer> instance;

    float finalcountdown = 180;  // seconds left; the level's time from the first frame on
    engine::Ref<engine::Text> TimerUI;
    bool ClockTick = false;  // a tick is under way; cleared to let the next one start
    engine::Ref<engine::Object> Needle;

private:
    engine::Routine Wait();
};

}  // namespace game
