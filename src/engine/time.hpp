#pragma once

#include <cstdint>

namespace engine {

// The clocks of the current frame, sampled once when the frame begins.
struct Time {
    float DeltaTime = 0;          // scaled seconds of this frame
    float UnscaledDeltaTime = 0;  // real seconds of this frame
    float TimeScale = 1;          // 0 freezes scaled time, physics, scaled routines and scaled tweens
    double Time = 0;              // scaled seconds since start-up
    double UnscaledTime = 0;      // real seconds since start-up, as counted by frames
    double RealtimeSinceStartup = 0;
    std::int64_t FrameCount = 0;
    float FixedDeltaTime = 0.02f;    // physics step
    float MaximumDeltaTime = 1.0f / 3;  // a long stall never becomes one huge step
};

}  // namespace engine
