// A clock for the window toolkit that stands still until the test moves it: fades, double clicks
// and repeats are then exact. Installing one replaces the toolkit's clock until it goes away.
#pragma once

#include "ui/base/host/win_clock.h"

namespace uitest {

class FakeClock {
public:
    explicit FakeClock(uint32 start = 1000) {
        Now() = start;
        nKWWinHost::SetClock(&Read);
    }
    ~FakeClock() { nKWWinHost::SetClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Advance(uint32 ms) { Now() += ms; }
    void Set(uint32 ms) { Now() = ms; }
    uint32 Get() const { return Now(); }

private:
    static uint32& Now() {
        static uint32 now = 0;
        return now;
    }
    static uint32 Read() { return Now(); }
};

} // namespace uitest
