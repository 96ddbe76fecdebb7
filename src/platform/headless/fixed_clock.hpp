#pragma once

#include <chrono>

#include "host/services.hpp"

namespace platform {

// A wall clock that moves only when told to.
class FixedClock final : public host::UtcClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // 2026-01-01T00:00:00Z.
    static TimePoint DefaultStart();

    FixedClock() : now_(DefaultStart()) {}
    explicit FixedClock(TimePoint now) : now_(now) {}

    TimePoint Now() const override { return now_; }
    void Set(TimePoint now) { now_ = now; }
    void Advance(std::chrono::system_clock::duration step) { now_ += step; }

private:
    TimePoint now_;
};

}  // namespace platform
