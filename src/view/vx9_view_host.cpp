// The installed application answers and the view's clock.
#include "view/vx9_view_host.h"

#include "os/clock.h"

namespace {

cIVX9ViewHost* gHost = nullptr;

uint64 PlatformClock() {
    return platform::MonotonicMicroseconds();
}

tVX9ViewClock gClock = &PlatformClock;

} // namespace

void VX9SetViewHost(cIVX9ViewHost* host) {
    gHost = host;
}

cIVX9ViewHost* VX9GetViewHost() {
    return gHost;
}

void VX9SetViewClock(tVX9ViewClock clock) {
    gClock = clock != nullptr ? clock : &PlatformClock;
}

uint64 VX9ViewClockMicroseconds() {
    return gClock();
}
