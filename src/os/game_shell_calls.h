// Calls into the running game that the lower layers make but that only the game's shell can carry
// out: it installs them at start-up. Until then each answers "not available" (false, null or no
// effect) and says so on the console.
#pragma once

#include <functional>

#include "ground/types.h"

class cIKWString;
class cIKWWin;
class cKWPersistResourceKey;

namespace platform {

struct GameShellCalls {
    std::function<bool(const cIKWString& path, int32 a, int32 b, uint32 width, uint32 height)> takeSnapshot;
    std::function<void(uint32 n, bool inTime)> gameDelay;
    std::function<void(bool pause, bool drawing, bool animation, bool simulationClock, bool clock24)>
        gamePause;
    std::function<cIKWWin*(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id)>
        createWindowFromScript;
};

// Installs the shell's implementations; empty members stay "not available". Main thread.
void SetGameShellCalls(GameShellCalls calls);

// Nanoseconds of the monotonic clock this thread has spent in VX9GameDelay (a delay inside a delay
// counts once): time its callers waited on purpose, which a script's time limit does not charge.
uint64 GameDelayNanoseconds();

} // namespace platform

// Renders the current view into a width × height image and writes it to the file at path.
bool VX9TakeSnapshot(const cIKWString& path, int32 a, int32 b, uint32 width, uint32 height);
// Runs the game modally for n milliseconds (inTime) or n painted frames.
void VX9GameDelay(uint32 n, bool inTime);
// Pauses or resumes the parts of the game whose flags are set.
void VX9GamePause(bool pause, bool drawing, bool animation, bool simulationClock, bool clock24);
// Builds the window tree of a UI script resource under the parent; one reference for the caller.
cIKWWin* VX9CreateWindowFromScript(const cKWPersistResourceKey& key, cIKWWin* parent, uint32 id);
