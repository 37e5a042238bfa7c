#include "ui/base/host/win_clock.h"

#include "os/clock.h"

namespace {

uint32 PlatformMilliseconds() {
    return uint32(platform::MonotonicMilliseconds());
}

nKWWinHost::tClock gWinClock = &PlatformMilliseconds;

} // namespace

namespace nKWWinHost {

uint32 NowMilliseconds() {
    return gWinClock();
}

void SetClock(tClock clock) {
    gWinClock = clock != nullptr ? clock : &PlatformMilliseconds;
}

} // namespace nKWWinHost
