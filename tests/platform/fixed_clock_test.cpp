/*
 * Checks a clock that moves only when told to: its default start, steps of mixed units through
 * Advance, and jumps through Set, which may also go back in time. Most comparisons are in whole
 * Unix seconds.
 */
#include "platform/headless/fixed_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using platform::FixedClock;

long long UnixSeconds(FixedClock::TimePoint time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

TEST(FixedClock, StartsOnNewYear2026Utc) {
    FixedClock clock;
    EXPECT_EQ(UnixSeconds(clock.Now()), 1767225600);
    EXPECT_EQ(clock.Now(), FixedClock::DefaultStart());
}

TEST(FixedClock, StandsStillUntilAdvancedOrSet) {
    FixedClock clock;
    const auto start = clock.Now();
    EXPECT_EQ(clock.Now(), start);
    clock.Advance(23h + 59min + 59s);
    // 86399 s is one second short of a day, so the 1 s step after it lands exactly on midnight.
    EXPECT_EQ(UnixSeconds(clock.Now()), 1767225600 + 86399);
    clock.Advance(1s);
    EXPECT_EQ(UnixSeconds(clock.Now()), 1767225600 + 86400);
    clock.Advance(250ms);
    EXPECT_EQ(clock.Now() - start, 86400250ms);

    clock.Set(FixedClock::TimePoint{} + 10s);
    EXPECT_EQ(UnixSeconds(clock.Now()), 10);
    EXPECT_EQ(UnixSeconds(FixedClock(FixedClock::TimePoint{} + 5s).Now()), 5);
}

}  // namespace
