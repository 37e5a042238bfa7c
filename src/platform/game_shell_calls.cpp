#include "platform/game_shell_calls.h"

#include <utility>

#include "platform/desktop/alerts.h"

namespace platform {
namespace {

GameShellCalls gCalls;

void NotAvailable(const char* what) {
    MacDebug::MessageToConsole("%s is not available", what);
}

} // namespace

void SetGameShellCalls(GameShellCalls calls) {
    gCalls = std::move(calls);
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
