// A test that replaces the monotonic clock and then stops at a failed ASSERT leaves the clock
// replaced for every later test of the program, unless the replacement is undone by a guard.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "at_scope_end.h"
#include "os/clock.h"

namespace {

constexpr uint64 kStopped = 42;
uint64 StoppedClock() {
    return kStopped;
}

// The restore as the body's last line: a failed ASSERT returns before it.
void ReplacesTheClockThenFails() {
    platform::SetMonotonicClock(&StoppedClock);
    ASSERT_TRUE(false) << "deliberate";
    platform::SetMonotonicClock(nullptr);
}

void ReplacesTheClockUnderAGuardThenFails() {
    platform::SetMonotonicClock(&StoppedClock);
    const AtScopeEnd realClock([] { platform::SetMonotonicClock(nullptr); });
    ASSERT_TRUE(false) << "deliberate";
}

TEST(ClockLeftSet, AGuardPutsTheRealClockBackWhenAnAssertStopsTheTest) {
    EXPECT_FATAL_FAILURE(ReplacesTheClockThenFails(), "deliberate");
    const bool leaked = platform::MonotonicNanoseconds() == kStopped;
    platform::SetMonotonicClock(nullptr);
    EXPECT_TRUE(leaked) << "without the guard the stopped clock stays";

    EXPECT_FATAL_FAILURE(ReplacesTheClockUnderAGuardThenFails(), "deliberate");
    const uint64 first = platform::MonotonicNanoseconds();
    EXPECT_NE(first, kStopped) << "the guard put the real clock back";
    platform::SetMonotonicClock(nullptr); // so that a failure here leaves no stopped clock either
    MacTools::Sleep(1);
    EXPECT_GT(platform::MonotonicNanoseconds(), first) << "the real clock runs";
}

} // namespace
