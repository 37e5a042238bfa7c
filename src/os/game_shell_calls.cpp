#include "os/game_shell_calls.h"

#include <utility>

#include "os/alerts.h"
#include "os/clock.h"

namespace platform {
namespace {

GameShellCalls gCalls;

thread_local uint64 tDelayed = 0;
thread_local int tDelayDepth = 0;

// Adds the time of the outermost delay of this thread to tDelayed.
class cDelayTime {
public:
    cDelayTime() : mFrom(tDelayDepth++ == 0 ? platform::MonotonicNanoseconds() : 0) {}
    ~cDelayTime() {
        if (--tDelayDepth == 0)
            tDelayed += platform::MonotonicNanoseconds() - mFrom;
    }
    cDelayTime(const cDelayTime&) = delete;
    cDelayTime& operator=(const cDelayTime&) = delete;

private:
    uint64 mFrom;
};

void NotAvailable(const char* what) {
    MacDebug::MessageToConsole("%s is not available", what);
}

} // namespace

void SetGameShellCalls(GameShellCalls calls) {
    gCalls = std::move(calls);
}

uint64 GameDelayNanoseconds() {
    return tDelayed;
}

} // namespace platform

using platform::gCalls;

bool VX9TakeSnapshot(const cIKWString& path, int32 a, int32 b, uint32 width, uint32 height) {
    if (!gCalls.takeSnapshot) {
        platform::NotAvailable("Taking a snapshot");
        return false;
    }
    return gCalls.takeSnapshot(path, a, b, width, height);
}

void VX9GameDelay(uint32 n, bool inTime) {
    if (!gCalls.gameDelay) {
        platform::NotAvailable("Running the game for a delay");
        return;
    }
    const platform::cDelayTime delay;
    gCalls.gameDelay(n, inTime);
}

void VX9GamePause(bool pause, bool drawing, bool animation, bool simulationClock, bool clock24) {
    if (!gCalls.gamePause) {
        platform::NotAvailable("Pausing the game");
        return;
    }
    gCalls.gamePause(pause, drawing, animation, simulationClock, clock24);
}

cIKWWin* VX9CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id) {
    if (!gCalls.createWindowFromScript) {
        platform::NotAvailable("Creating a window from a script");
        return nullptr;
    }
    return gCalls.createWindowFromScript(key, parent, id);
}
