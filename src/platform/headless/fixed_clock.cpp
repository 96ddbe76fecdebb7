/*
 * Sets the default start to a whole day, hence midnight UTC.
 */
#include "platform/headless/fixed_clock.hpp"

namespace platform {

FixedClock::TimePoint FixedClock::DefaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 1};
}

}  // namespace platform
