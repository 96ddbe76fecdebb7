#include "gameplay/game_timer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.hpp"
#include "engine/tween.hpp"
#include "gameplay/level_context.hpp"
#include "gameplay/level_events.hpp"
#include "gameplay/levels.hpp"

namespace game {

engine::Ref<GameTimer> GameTimer::instance;

namespace {

// At least two digits, the sign in front: -1 reads "-01".
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 0 ? "-%02d" : "%02d", std::abs(value));
    return text;
}

}  // namespace

void GameTimer::Describe(engine::ClassBuilder<GameTimer>& c) {
    c.Field("finalcountdown", &GameTimer::finalcountdown)
        .Field("TimerUI", &GameTimer::TimerUI)
        .Field("ClockTick", &GameTimer::ClockTick)
        .Field("Needle", &GameTimer::Needle)
        .Operation("UpdateTimer", &GameTimer::UpdateTimer);
}

void GameTimer::Start() {
    const LevelContext level = LevelContext::Current();
    if (!level.Manager()) Log().Warning("GameTimer: no GameManager; timing level 0");
    if (const Levels* current = level.Level()) {
        finalcountdown = current->Time;
    } else {
        // Counting down the default would end a level the layout never timed.
        finalcountdown = 0;
        Log().Error("GameTimer: no level " + std::to_string(level.Mission()) + " to take the time of");
    }

    if (!TimerUI) Log().Error("GameTimer: no TimerUI label to show the time on");
    // Each incremental loop adds another half turn: one full turn every 40 seconds, frozen while paused.
    if (engine::Object* needle = Needle.Get()) {
        Tweens().Rotate(*needle, {0, 0, 180}, 20).SetLoops(-1, engine::LoopType::Incremental);
    } else {
        Log().Warning("GameTimer: no Needle to turn on the clock");
    }
}

void GameTimer::Update() {
    if (finalcountdown > 0 && !ClockTick) {
        ClockTick = true;
        StartRoutine(Wait());
    }
}

engine::Routine GameTimer::Wait() {
    finalcountdown -= 1;
    UpdateTimer();
    co_await engine::WaitSeconds{1};
    if (finalcountdown > 0) {
        ClockTick = false;
        co_return;
    }
    // ClockTick stays set: nothing ticks again until a time reward clears it.
    finalcountdown = 0;
    Log().Info("Level Failed///////////////");
    LevelEvents::OnRewardPanelPopUp.Invoke();
}

void GameTimer::UpdateTimer() {
    if (engine::Text* label = TimerUI.Get()) label->Value = FormatTime(finalcountdown);
}

std::string GameTimer::FormatTime(float seconds) {
    // The last tick of a half-second count goes below zero before the time-out sets it to 0: show 00:00
    // rather than "-01:-01".
    seconds = std::max(seconds, 0.0f);
    const int minutes = static_cast<int>(std::floor(seconds / 60));
    const int rest = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
    return TwoDigits(minutes) + ":" + TwoDigits(rest);
}

}  // namespace game
